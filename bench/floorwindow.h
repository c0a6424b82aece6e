#pragma once

// What both floors share: a top-level window of the practice window's client size, cut at its
// first paint when bench/measure.py asks for it.

#include "firstpaintexit.h"
#include "formlayout.h"
#include "twips.h"

#include <QApplication>
#include <QString>
#include <QWidget>

namespace riderar {

/// Shows \a window as a floor named \a title and runs the event loop until it closes.
inline int runFloor(QWidget &window, const QString &title)
{
    window.setWindowTitle(title);
    window.setFixedSize(twipsToPixels(formClientWidthTwips), twipsToPixels(formClientHeightTwips));
    FirstPaintExit::installOn(&window);
    window.show();
    return QApplication::exec();
}

} // namespace riderar
