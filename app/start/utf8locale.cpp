#include "utf8locale.h"

#include <array>
#include <clocale>
#include <cstdlib>
#include <langinfo.h>
#include <string>
#include <strings.h>

namespace riderar {

namespace {

bool characterTypeIsUtf8()
{
    const char *codeset = nl_langinfo(CODESET);
    return strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "utf8") == 0;
}

// The locale's name without its encoding or variant, as "de_DE" from "de_DE.ISO-8859-1@euro".
std::string withoutEncoding(std::string name)
{
    name = name.substr(0, name.find('.'));
    return name.substr(0, name.find('@'));
}

// LC_ALL overrides every category, the character type included: spread it over the categories
// it stands for, so that the character type alone can be set apart from it.
void spreadLcAll()
{
    const char *all = std::getenv("LC_ALL");
    if (all == nullptr || *all == '\0')
        return;
    const std::string locale = all;
    for (const char *category :
         {"LC_COLLATE", "LC_MESSAGES", "LC_MONETARY", "LC_NUMERIC", "LC_TIME", "LC_ADDRESS",
          "LC_IDENTIFICATION", "LC_MEASUREMENT", "LC_NAME", "LC_PAPER", "LC_TELEPHONE"}) {
        setenv(category, locale.c_str(), 1);
    }
    unsetenv("LC_ALL");
}

} // namespace

void chooseUtf8CharacterType()
{
    std::setlocale(LC_ALL, "");
    if (characterTypeIsUtf8())
        return;
    const char *current = std::setlocale(LC_CTYPE, nullptr);
    // The candidates in the order Qt tries them.
    const std::array<std::string, 3> candidates{withoutEncoding(current ? current : "C") + ".UTF-8",
                                                "C.UTF-8", "C.utf8"};
    for (const std::string &candidate : candidates) {
        if (std::setlocale(LC_CTYPE, candidate.c_str()) == nullptr)
            continue;
        // Qt applies the environment again, so that is where the choice must stand.
        spreadLcAll();
        setenv("LC_CTYPE", candidate.c_str(), 1);
        std::setlocale(LC_ALL, "");
        return;
    }
}

} // namespace riderar
