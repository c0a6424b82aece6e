#include "optionbutton.h"

#include "focusmark.h"

#include <QStyleOptionButton>
#include <QStylePainter>

namespace riderar {

namespace {
constexpr int captionMargin = 3; // between the caption and its focus ring
} // namespace

OptionButton::OptionButton(const QString &caption, QWidget *parent) : QRadioButton(caption, parent)
{}

void OptionButton::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // The style's own mark is faint on the panel and left out after a click; ours replaces it.
    option.state &= ~QStyle::State_HasFocus;
    painter.drawControl(QStyle::CE_RadioButton, option);
    if (!hasFocus())
        return;
    // Around the caption, clear of the round indicator, and the button's full height.
    const QRect caption = style()->subElementRect(QStyle::SE_RadioButtonContents, &option, this);
    const int width = fontMetrics().horizontalAdvance(text());
    const QRect ring(caption.left() - captionMargin, 0, width + 2 * captionMargin, height());
    drawFocusRing(painter, ring.intersected(rect()), palette().color(backgroundRole()));
}

} // namespace riderar
