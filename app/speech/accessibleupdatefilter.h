#pragma once

// While the window speaks the next character itself, what the toolkit would tell a screen
// reader about each keystroke is mostly noise, and each event makes the screen reader ask
// back across the accessibility bus. This filter sits between the widgets and the toolkit's
// AT-SPI bridge while it is enabled:
// - what the program itself changes in the passage box while it handles a keystroke or starts
//   a passage (its text, caret and selection) is not announced: a screen reader would read
//   the selection moving on as "h unselected, e selected", after every keystroke, where the
//   window says the next character itself. The text, caret and selection stay readable as
//   set, and the learner's own moves in the box (arrow keys, the mouse) are announced as ever;
// - name and description changes of controls other than the focused one are held back: the
//   scores and the echo rename themselves at every keystroke, and a screen reader ignores
//   such changes anywhere but on the focus, yet asks about each one.
// Everything else passes as it comes.

#include <QObject>

class QAccessibleEvent;

namespace riderar {

class AccessibleUpdateFilter : public QObject
{
    Q_OBJECT

public:
    /// A filter for \a passageBox, whose child it becomes.
    explicit AccessibleUpdateFilter(QObject *passageBox);
    ~AccessibleUpdateFilter() override;

    void setEnabled(bool enabled);
    bool isEnabled() const { return m_enabled; }

    /// Runs \a change, a change the program makes to the passage box, unannounced.
    template <typename Change> void quietly(Change &&change)
    {
        ++m_quiet;
        change();
        --m_quiet;
    }

private:
    static void handle(QAccessibleEvent *event);
    static void forward(QAccessibleEvent *event);
    static AccessibleUpdateFilter *filterOf(QObject *object);

    bool m_enabled = false;
    int m_quiet = 0;
};

} // namespace riderar
