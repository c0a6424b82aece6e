#include "flatbutton.h"

#include "focusmark.h"

#include <qdrawutil.h>
#include <QPainter>
#include <QStyle>

namespace riderar {

namespace {
constexpr int focusInset = 3; // the bevel's two pixels and one of the face
} // namespace

FlatButton::FlatButton(const QString &caption, QWidget *parent) : QPushButton(caption, parent)
{
    setAutoDefault(false);
    setDefault(false);
}

void FlatButton::setBackColour(std::optional<QColor> colour)
{
    if (colour == m_back)
        return;
    m_back = colour;
    update();
}

QColor FlatButton::fillColour() const
{
    return m_back.value_or(palette().color(QPalette::Button));
}

void FlatButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const bool sunken = isDown();
    const QBrush fill(fillColour());
    qDrawWinButton(&painter, rect(), palette(), sunken, &fill);

    QRect textArea = rect().adjusted(2, 2, -2, -2);
    if (sunken)
        textArea.translate(1, 1);
    style()->drawItemText(&painter, textArea, Qt::AlignCenter | Qt::TextShowMnemonic, palette(),
                          isEnabled(), text(), QPalette::ButtonText);

    // The focus shows however it came, by a click, Tab or an access key, just inside the bevel.
    if (hasFocus())
        drawFocusRing(painter, rect().adjusted(focusInset, focusInset, -focusInset, -focusInset),
                      fillColour());
}

} // namespace riderar
