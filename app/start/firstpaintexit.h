#pragma once

// bench/measure.py counts a program's instructions from its start to its first painted frame
// with callgrind. Run with RIDERAR_EXIT_AFTER_FIRST_PAINT set, the program ends as soon as the
// first paint of its window has been processed, so that the count holds start-up alone and
// neither the event loop's waiting nor the tear-down. The two floors of bench/ share it, so
// that all three are cut at the same point.

#include <QEvent>
#include <QObject>
#include <QTimer>

#include <cstdlib>

namespace riderar {

class FirstPaintExit : public QObject
{
public:
    /// Watches \a window when the environment asks for it; otherwise does nothing.
    static void installOn(QObject *window)
    {
        if (qEnvironmentVariableIsSet("RIDERAR_EXIT_AFTER_FIRST_PAINT"))
            window->installEventFilter(new FirstPaintExit(window));
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The window's paint comes first in the frame; the zero timer fires once the whole
        // frame, children included, is painted and flushed.
        if (event->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            QTimer::singleShot(0, [] { std::_Exit(0); });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    explicit FirstPaintExit(QObject *parent) : QObject(parent) {}
    bool m_seen = false;
};

} // namespace riderar
