/*
 * Paints key buttons and command buttons alike: a filled bevel, the caption centred with its
 * access key underlined, and a focus ring inside the bevel. Both button types route their painting
 * through paintFlatButton with their fill; a key button's fill may be unset, and a change of it
 * repaints the button.
 */
#include "flatbutton.h"

#include "bevels.h"
#include "focusmark.h"

#include <QPainter>
#include <QStyle>

namespace riderar {

namespace {
constexpr int focusInset = 3; // the bevel's two pixels and one of the face
} // namespace

void paintFlatButton(QAbstractButton &button, const QColor &fill)
{
    QPainter painter(&button);
    const bool sunken = button.isDown();
    const QBrush brush(fill);
    const QRect rect = button.rect();
    drawButtonBevel(painter, rect, button.palette(), sunken, brush);

    // The caption keeps off the bevel's two pixels; pressed, it shifts one pixel down and right,
    // so that it seems to sink.
    QRect textArea = rect.adjusted(2, 2, -2, -2);
    if (sunken)
        textArea.translate(1, 1);
    button.style()->drawItemText(&painter, textArea, Qt::AlignCenter | Qt::TextShowMnemonic,
                                 button.palette(), button.isEnabled(), button.text(),
                                 QPalette::ButtonText);

    // The focus shows however it came, by a click, Tab or an access key, just inside the bevel.
    if (button.hasFocus())
        drawFocusRing(painter, rect.adjusted(focusInset, focusInset, -focusInset, -focusInset),
                      fill);
}

FlatButton::FlatButton(const QString &caption, QWidget *parent) : QAbstractButton(parent)
{
    setText(caption);
}

void FlatButton::setBackColour(std::optional<QColor> colour)
{
    // Setting the colour it already has, or unset again, repaints nothing.
    if (colour == m_back)
        return;
    m_back = colour;
    update();
}

QColor FlatButton::fillColour() const
{
    // Unset, the fill follows the palette, so a palette change shows at the next paint.
    return m_back.value_or(palette().color(QPalette::Button));
}

void FlatButton::paintEvent(QPaintEvent *)
{
    paintFlatButton(*this, fillColour());
}

CommandButton::CommandButton(const QString &caption, const QColor &back, QWidget *parent)
    : QPushButton(caption, parent), m_back(back)
{
    setAutoDefault(false);
    setDefault(false);
}

void CommandButton::paintEvent(QPaintEvent *)
{
    paintFlatButton(*this, m_back);
}

} // namespace riderar
