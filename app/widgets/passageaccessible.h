#pragma once

// What a screen reader and a braille display get of the passage box. The box marks the next
// character to type by selecting it; as a selection, a screen reader would read each move of
// the mark aloud ("h unselected, e selected") and a braille display would keep its cursor where
// it was. So the program's mark is given to them as the caret, on the next character, and no
// selection: the braille display's cursor follows it, and the screen reader, which reads a caret
// move aloud only where the learner moved it, stays quiet while the learner types. The text is
// the passage as shown; a selection the learner makes is given as it is.
//
// A braille display shows the line at the caret after the box's name, a few dozen cells at a
// time, and a screen reader pans it to keep the cursor in view: along a whole passage line that
// would move the text under the learner's fingers at every key, with nothing of what follows
// the cursor in view. So while the learner types, the line at the caret is given in pieces
// that end before a space and fit a small display with the name (brailleLineCells), each of
// which stays still while the learner types through it, with the rest of the word always in
// view. Where the learner moves the caret, lines are whole, as in any text box.

#include <QAccessibleWidget>
#include <QObject>
#include <QTimer>

#include <optional>
#include <utility>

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
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                         int *endOffset) const override;

    /// The most cells of a piece of a line, with the box's name before it and the screen
    /// reader's marks after it on a display of 32 cells, the smallest in common use.
    static constexpr int brailleLineCells = 18;
    /// The piece of the line through \a offset in \a text that a braille display shows while
    /// the learner types: [start, end), ending before a space or at the line's end.
    static std::pair<int, int> typingPiece(const QString &text, int offset);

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
    /// Shows \a text on a braille display in place of the line for \a ms milliseconds, or
    /// until the next key where \a ms is negative; a key the learner types ends it sooner.
    void flash(const QString &text, int ms);
    /// The message a braille display shows now, if any, and where its line starts, which is
    /// also the caret while it shows: an offset before the text, and a new one for each
    /// message, so that the screen reader takes it for a line it has not shown.
    const std::optional<QString> &message() const { return m_message; }
    int messageStart() const { return m_messageStart; }
    /// The caret a screen reader finds: the box's, but while the caret is parked for a new
    /// passage or a message shows.
    int caret();

private:
    void announce();
    void unpark();
    void endFlash();
    int lineStartOf(int documentPos) const;

    PassageBox *m_box;
    std::optional<int> m_parked;
    int m_announcedLineStart = 0; ///< the line of the last caret announced, where it starts
    QTimer m_unpark;
    std::optional<QString> m_message;
    int m_messageStart = -1;
    QTimer m_flashEnd;
};

} // namespace riderar
