#pragma once

#include "text.h"

#include <QPlainTextEdit>
#include <QRect>
#include <QTextBlock>
#include <QTextLayout>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QInputMethodEvent;
class QKeyEvent;
class QMouseEvent;

namespace riderar {

/// The character codes a key event types, in order: printable characters, Enter (13), Backspace
/// (8), Escape (27) and other control characters. Keys that type nothing on a PC keyboard give
/// none: arrows, function keys, modifiers alone, Delete, Tab, and Alt or Meta combinations,
/// which belong to the window's access keys.
std::vector<std::int16_t> typedCodes(const QKeyEvent &event);

/// The character codes of text that arrives whole: a character composed from a dead key or a
/// compose sequence, or what an input method commits. Each character is one keystroke.
std::vector<std::int16_t> characterCodes(const QString &text);

/// Text1, the passage box: read-only, borderless, word-wrapped, without scroll bars, showing its
/// selection only while it has the focus. It reports every typed character and keeps the text
/// exactly as set. Positions count a line break (CR LF) as two characters, as the passage does,
/// while the document underneath holds one paragraph break for it.
///
/// A selection of one character, the next one to type, shows as a navy block with the character
/// in white, never narrower than a thin letter, so that a space or an "l" reads as clearly as an
/// "m". A selected line break shows the same block after the line's end, with a return sign.
class PassageBox : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit PassageBox(QWidget *parent);

    const Text &passage() const { return m_passage; }
    void setPassage(const Text &text);
    /// How many passages have been set: a new one is told by it changing.
    int passagesShown() const { return m_passagesShown; }
    /// What a screen reader finds in the box while no passage is shown: how to start one.
    const QString &waitingText() const { return m_waitingText; }
    void setWaitingText(const QString &text) { m_waitingText = text; }

    /// An insertion point at passage position p, or at the end if p lies beyond it.
    void setSelStart(int p);
    /// Selects n characters from the current selection start, or the rest of the text.
    void setSelLength(int n);
    /// The current selection in passage positions.
    int selStart() const;
    int selLength() const;

    /// The document position that a passage position maps to, and back.
    int documentPosition(int passagePos) const;
    int passagePosition(int documentPos) const;

    /// The block that marks the selected character or line break, in the viewport's pixels;
    /// empty while none shows.
    struct Highlight
    {
        QRect block;
        bool lineEnd = false;
        int documentPos = 0; ///< where the selected character or line break is
    };
    std::optional<Highlight> highlight() const;

    /// Where a screen reader finds the caret, in document positions: at the start of the
    /// selection the program made, the character to type next, until the learner moves the
    /// caret themselves, and then where they moved it.
    int accessibleCaret() const;
    /// The mark is the program's: the learner has not moved the caret since it was placed.
    bool markedByProgram() const { return m_placedByProgram; }
    /// Whether the selection is one the learner made, with the mouse or the keyboard, rather
    /// than the program's mark of the next character.
    bool hasLearnersSelection() const;

    using QPlainTextEdit::inputMethodQuery;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

Q_SIGNALS:
    /// A character typed while the box has the focus.
    void keyPressed(std::int16_t code);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void emitCodes(const std::vector<std::int16_t> &codes);
    /// The highlight the selection calls for, whether or not the box has the focus.
    std::optional<Highlight> selectionHighlight() const;
    /// Where a document position lies: its paragraph, line, the paragraph's top-left corner in
    /// the viewport, and the position's x there.
    struct Place
    {
        QTextBlock block;
        int inBlock = 0;
        QTextLine line;
        QPointF origin;
        qreal x = 0;
    };
    Place placeOf(int documentPos) const;
    QRect characterBlock(int documentPos) const;
    QRect lineEndBlock(int documentPos) const;
    /// Widens a block narrower than the least width about its centre, within the viewport.
    QRect atLeastMinimumWidth(const QRectF &block) const;
    void undrawCaret(QPainter &painter) const;
    void drawReturnSign(QPainter &painter, const QRect &block, const QFont &font) const;
    void paintHighlight(QPainter &painter, const Highlight &highlight) const;
    /// Repaints where the highlight was and is, and hides the caret while a block shows.
    void refreshHighlight();
    void placeCursor(const QTextCursor &cursor);

    Text m_passage;
    /// The selection start last set, in passage positions, and where it put the cursor: a
    /// position between CR and LF has no document position of its own.
    int m_selStart = 0;
    int m_selStartInDocument = 0;
    /// Passage positions of the carriage returns that pair with a following line feed: the
    /// document holds one paragraph break for the two.
    std::vector<int> m_pairedReturns;
    /// The document position of a selected line break: selecting a CR, or a CR and its LF,
    /// leaves an insertion point at the line's end in the document, which must still show.
    std::optional<int> m_lineEndAt;
    bool m_placingCursor = false;
    bool m_placedByProgram = true; ///< the caret and selection are where the program put them
    int m_passagesShown = 0;
    QString m_waitingText;
    QRect m_shownBlock;
    // A press on the selection, held back until its release: passed on at once, it would let
    // a move start a drag of the selected text.
    std::unique_ptr<QMouseEvent> m_heldPress;
};

} // namespace riderar
