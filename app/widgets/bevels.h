#pragma once

#include <QBrush>
#include <QPainter>
#include <QPalette>
#include <QRect>

namespace riderar {

// The toolkit draws its bevels and shaded frames (qdrawutil.h) as polylines through the
// general line rasteriser. Where a pixel is one unit, the functions below draw the same pixels
// as filled rectangles, at a fraction of the cost, for the ninety controls of the first frame;
// elsewhere they leave the drawing to the toolkit.

/// qDrawWinButton: the two-pixel bevel of a button, filled with \a fill.
void drawButtonBevel(QPainter &painter, const QRect &rect, const QPalette &palette, bool sunken,
                     const QBrush &fill);

/// qDrawShadeRect with a line width of one and no mid line, unfilled.
void drawShadeRect(QPainter &painter, const QRect &rect, const QPalette &palette, bool sunken);

} // namespace riderar
