#pragma once

namespace riderar {

/// Whether the desktop's language, as a screen reader takes it from the locale, is Chinese: the
/// first of LANGUAGE, LC_ALL, LC_MESSAGES and LANG that is set, in gettext's order, names zh.
/// The words the program adds for a screen reader follow it: Chinese, or else English.
bool desktopIsChinese();

} // namespace riderar
