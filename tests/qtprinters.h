#pragma once

// How a failed comparison prints the Qt values the tests compare: as the values they hold, not as
// GoogleTest's dump of their bytes. Found by argument-dependent lookup, as Qt's types are in the
// global namespace.

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <ostream>

inline void PrintTo(const QSize &size, std::ostream *out)
{
    *out << "QSize(" << size.width() << " x " << size.height() << ")";
}

inline void PrintTo(const QPoint &point, std::ostream *out)
{
    *out << "QPoint(" << point.x() << ", " << point.y() << ")";
}

inline void PrintTo(const QRect &rect, std::ostream *out)
{
    *out << "QRect(" << rect.x() << ", " << rect.y() << ", " << rect.width() << " x "
         << rect.height() << ")";
}

inline void PrintTo(const QColor &colour, std::ostream *out)
{
    if (!colour.isValid()) {
        *out << "QColor(invalid)";
        return;
    }
    const QColor rgb = colour.toRgb();
    *out << "QColor(" << rgb.red() << ", " << rgb.green() << ", " << rgb.blue();
    if (rgb.alpha() != 255)
        *out << ", alpha " << rgb.alpha();
    *out << ")";
}

inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}
