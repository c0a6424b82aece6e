#include "focusmark.h"

#include "luminance.h"

#include <QAbstractButton>
#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QRect>

namespace riderar {

namespace {

// Where black and white stand out from a colour equally well, each by about 4.58 to 1.
constexpr double evenContrastLuminance = 0.1791;

// Between a style-drawn button's edge and its ring: clear of the style's frame and bevel.
constexpr int styledButtonInset = 3;

// Paints the ring over a button once the button has painted itself.
class FocusRingAfterPaint : public QObject
{
public:
    explicit FocusRingAfterPaint(QAbstractButton *button) : QObject(button) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *button = qobject_cast<QAbstractButton *>(watched);
        if (button == nullptr || event->type() != QEvent::Paint)
            return false;
        // The button's own painting first; QObject's public entry dispatches to it.
        static_cast<QObject *>(button)->event(event);
        if (button->hasFocus()) {
            QPainter painter(button);
            const int inset = styledButtonInset;
            drawFocusRing(painter, button->rect().adjusted(inset, inset, -inset, -inset),
                          button->palette().color(QPalette::Button));
        }
        return true;
    }
};

} // namespace

QColor focusMarkColour(const QColor &background)
{
    const double luminance =
        relativeLuminance(background.red(), background.green(), background.blue());
    return luminance > evenContrastLuminance ? QColor(Qt::black) : QColor(Qt::white);
}

void drawFocusRing(QPainter &painter, const QRect &rect, const QColor &background)
{
    const QColor colour = focusMarkColour(background);
    const int w = focusMarkWidth;
    painter.fillRect(rect.x(), rect.y(), rect.width(), w, colour);
    painter.fillRect(rect.x(), rect.bottom() - w + 1, rect.width(), w, colour);
    painter.fillRect(rect.x(), rect.y() + w, w, rect.height() - 2 * w, colour);
    painter.fillRect(rect.right() - w + 1, rect.y() + w, w, rect.height() - 2 * w, colour);
}

void ringFocusOf(QAbstractButton *button)
{
    button->installEventFilter(new FocusRingAfterPaint(button));
}

void markFocusOn(QImage &image)
{
    const int w = qRound(focusMarkWidth * image.devicePixelRatio());
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const bool onRing = x < w || y < w || x >= image.width() - w || y >= image.height() - w;
            if (onRing)
                image.setPixelColor(x, y, focusMarkColour(image.pixelColor(x, y)));
        }
    }
}

} // namespace riderar
