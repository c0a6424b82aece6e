/*
 * Turns CR LF, then each lone CR, into LF; CR LF goes first, or it would become two.
 */
#include "labeltext.h"

namespace riderar {

QString labelLines(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QChar(u'\r'), QChar(u'\n'));
    return text;
}

} // namespace riderar
