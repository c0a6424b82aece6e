#include "desktoplanguage.h"

#include <QByteArray>
#include <QList>
#include <QtGlobal>

namespace riderar {

bool desktopIsChinese()
{
    for (const char *name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QByteArray value = qgetenv(name);
        // LANGUAGE may list several, the first counts.
        if (!value.isEmpty())
            return value.split(':').constFirst().startsWith("zh");
    }
    return false;
}

} // namespace riderar
