#include "flatbutton.h"

#include "focusmark.h"

#include <qdrawutil.h>
#include <QPainter>
#include <QStyle>

namespace riderar {

namespace {
constexpr int focusInset = 3; // the bevel's two pixels and one of the face

bool drawsOnWholePixels(const QPainter &painter)
{
    return qFuzzyCompare(painter.device()->devicePixelRatio(), 1.0) &&
           painter.transform().isIdentity();
}

// The toolkit's two-pixel button bevel (qDrawWinButton) as nine filled rectangles, which cover
// the same pixels: its four polylines go through the general line rasteriser, which costs
// several times as much, seventy-five times over for the first frame. Where a pixel is not one
// unit, or the button is too small for the inner bevel, the toolkit draws it.
void drawBevel(QPainter &painter, const QRect &rect, const QPalette &palette, bool sunken,
               const QBrush &fill)
{
    if (!drawsOnWholePixels(painter) || rect.width() <= 4 || rect.height() <= 4) {
        qDrawWinButton(&painter, rect, palette, sunken, &fill);
        return;
    }
    const QColor outerTopLeft = sunken ? palette.shadow().color() : palette.light().color();
    const QColor outerBottomRight = sunken ? palette.light().color() : palette.shadow().color();
    const QColor innerTopLeft = sunken ? palette.dark().color() : palette.button().color();
    const QColor innerBottomRight = sunken ? palette.button().color() : palette.dark().color();
    const int x = rect.x();
    const int y = rect.y();
    const int w = rect.width();
    const int h = rect.height();
    painter.fillRect(x, y, 1, h - 1, outerTopLeft);
    painter.fillRect(x, y, w - 1, 1, outerTopLeft);
    painter.fillRect(x, y + h - 1, w, 1, outerBottomRight);
    painter.fillRect(x + w - 1, y, 1, h, outerBottomRight);
    painter.fillRect(x + 1, y + 1, 1, h - 3, innerTopLeft);
    painter.fillRect(x + 1, y + 1, w - 3, 1, innerTopLeft);
    painter.fillRect(x + 1, y + h - 2, w - 2, 1, innerBottomRight);
    painter.fillRect(x + w - 2, y + 1, 1, h - 2, innerBottomRight);
    painter.fillRect(QRect(x + 2, y + 2, w - 4, h - 4), fill);
}
} // namespace

void paintFlatButton(QAbstractButton &button, const QColor &fill)
{
    QPainter painter(&button);
    const bool sunken = button.isDown();
    const QBrush brush(fill);
    const QRect rect = button.rect();
    drawBevel(painter, rect, button.palette(), sunken, brush);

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
