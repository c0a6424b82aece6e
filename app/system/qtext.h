#pragma once

// The program keeps its constant texts as string views, UTF-8 or UTF-16, and the engine its
// texts as std::u16string; Qt shows QStrings.

#include <QString>

#include <string_view>

namespace riderar {

inline QString qText(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

inline QString qText(std::u16string_view utf16)
{
    return QStringView(utf16).toString();
}

} // namespace riderar
