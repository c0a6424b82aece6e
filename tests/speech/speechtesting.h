#pragma once

#include "qtprinters.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QString>

#include <functional>

namespace riderar::testing {

/// Runs the event loop until \a done, or for \a ms at most; whether it came about.
inline bool waitFor(const std::function<bool()> &done, int ms = 3000)
{
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    }
    return true;
}

/// Runs the event loop for \a ms.
inline void runFor(int ms)
{
    waitFor([] { return false; }, ms);
}

} // namespace riderar::testing
