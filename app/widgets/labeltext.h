#pragma once

#include <QString>

namespace riderar {

/// Text as a plain label shows it: a label breaks lines at LF only, so each CR LF and each lone
/// CR becomes one. The echo and the warning box show their texts so.
QString labelLines(QString text);

} // namespace riderar
