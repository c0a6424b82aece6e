/*
 * Draws a two-pixel button bevel and a one-pixel etched frame with one fillRect per edge when
 * painting lands on whole device pixels; otherwise, or for rectangles too small to hold an
 * interior, Qt's qDrawWinButton and qDrawShadeRect draw them.
 */
#include "bevels.h"

#include <qdrawutil.h>
#include <QPaintDevice>

namespace riderar {

namespace {
// True only at device pixel ratio 1 with no transform, where a one-pixel fillRect covers exactly
// one row or column.
bool drawsOnWholePixels(const QPainter &painter)
{
    return qFuzzyCompare(painter.device()->devicePixelRatio(), 1.0) &&
           painter.transform().isIdentity();
}
} // namespace

void drawButtonBevel(QPainter &painter, const QRect &rect, const QPalette &palette, bool sunken,
                     const QBrush &fill)
{
    // At 4 pixels or fewer, the face (w - 4 by h - 4) would be empty or negative.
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
    // Top and left edges stop one pixel short so bottom and right, drawn full length, own the far
    // corners: for h = 6, left covers rows 0 to 4, bottom row 5.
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

void drawShadeRect(QPainter &painter, const QRect &rect, const QPalette &palette, bool sunken)
{
    if (!drawsOnWholePixels(painter) || rect.width() <= 4 || rect.height() <= 4) {
        qDrawShadeRect(&painter, rect, palette, sunken, 1);
        return;
    }
    const QColor outer = sunken ? palette.dark().color() : palette.light().color();
    const QColor inner = sunken ? palette.light().color() : palette.dark().color();
    const int x = rect.x();
    const int y = rect.y();
    const int w = rect.width();
    const int h = rect.height();
    // Outer colour traces the rectangle one pixel smaller at right and bottom, inner colour the
    // one shifted one pixel in, giving an etched line.
    painter.fillRect(x, y, w - 1, 1, outer);
    painter.fillRect(x, y + h - 2, w - 1, 1, outer);
    painter.fillRect(x, y + 1, 1, h - 3, outer);
    painter.fillRect(x + w - 2, y + 1, 1, h - 3, outer);
    painter.fillRect(x + 1, y + 1, w - 3, 1, inner);
    painter.fillRect(x + 1, y + 2, 1, h - 4, inner);
    painter.fillRect(x, y + h - 1, w, 1, inner);
    painter.fillRect(x + w - 1, y, 1, h - 1, inner);
}

} // namespace riderar
