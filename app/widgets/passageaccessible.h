#pragma once

// What a screen reader and a braille display get of the passage box. The box marks the next
// character to type by selecting it; as a selection, a screen reader would read each move of
// the mark aloud ("h unselected, e selected") and a braille display would keep its cursor where
// it was. So the program's mark is given to them as the caret, on the next character, and no
// selection: the braille display's cursor follows it, and the screen reader, which reads a caret
// move aloud only where the learner moved it, stays quiet while the learner types. The text is
// the passage as shown; a selection the learner makes is given as it is.

#include <QAccessibleWidget>
#include <QObject>
#include <QTimer>

#include <optional>

namespace riderar {

class PassageBox;

class PassageAccessible : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit PassageAccessible(PassageBox *box);

    /// Makes the toolkit give this interface for \a box, and for every passage box made after.
    static void install(PassageBox *box);

    QAccessible::State state() const override;
    QString text(QAccessible::Text t) const override;
    void *interface_cast(QAccessible::InterfaceType type) override;

    // QAccessibleTextInterface, in the document's positions
    void selection(int selectionIndex, int *startOffset, int *endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint &point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int *startOffset, int *endOffset) const override;

private:
    PassageBox *box() const;
    QString shownText() const;
};

/// Tells a screen reader that the program's mark in the passage box has moved, so that a braille
/// display shows the line with its cursor on the next character. A screen reader keeps the text
/// of the braille line it shows for as long as the caret stays on the same line. A new passage
/// begins where the old one's first line did, so after a start on the first line it would go
/// on showing the old text, or none: the caret is then first shown at the start of the second
/// line, until the screen reader has read it there, which makes it read the line afresh when
/// the caret comes back to the first.
class PassageAnnouncer : public QObject
{
    Q_OBJECT

public:
    /// How long the caret stays on the second line once the screen reader has read it there.
    static constexpr int readMs = 50;
    /// How long at most, should no screen reader read it.
    static constexpr int parkedMs = 1000;

    explicit PassageAnnouncer(PassageBox *box);

    void markMoved(bool newPassage);
    /// The caret a screen reader finds: the box's, but while the caret is parked for a new
    /// passage.
    int caret();

private:
    void announce();
    void unpark();
    int lineStartOf(int documentPos) const;

    PassageBox *m_box;
    std::optional<int> m_parked;
    int m_announcedLineStart = 0; ///< the line of the last caret announced, where it starts
    QTimer m_unpark;
};

} // namespace riderar
