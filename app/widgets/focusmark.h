#pragma once

#include <QColor>

class QAbstractButton;
class QImage;
class QPainter;
class QRect;

namespace riderar {

/// How wide a focus mark is, in the window's pixels; it grows with the display's scale.
inline constexpr int focusMarkWidth = 2;

/// Black or white, whichever stands out more against the background: at least 4.5 to 1 in
/// contrast, whatever the background.
QColor focusMarkColour(const QColor &background);

/// A ring focusMarkWidth wide along the inside of rect, on a flat background.
void drawFocusRing(QPainter &painter, const QRect &rect, const QColor &background);

/// The same ring over a picture: each of its pixels black or white by the pixel it covers, so
/// that the ring stands out on every part of the picture. The ring lies along the image's edges.
void markFocusOn(QImage &image);

/// Gives a button drawn by the style, such as a message box's, the same ring while it has the
/// focus, just inside its frame, over the style's own faint mark.
void ringFocusOf(QAbstractButton *button);

} // namespace riderar
