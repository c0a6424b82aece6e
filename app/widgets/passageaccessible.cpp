#include "passageaccessible.h"

#include "passagebox.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace riderar {

namespace {

QAccessibleInterface *passageInterface(const QString &, QObject *object)
{
    if (auto *box = qobject_cast<PassageBox *>(object))
        return new PassageAccessible(box);
    return nullptr;
}

} // namespace

PassageAccessible::PassageAccessible(PassageBox *box)
    : QAccessibleWidget(box, QAccessible::EditableText)
{}

void PassageAccessible::install(PassageBox *box)
{
    QAccessible::installFactory(passageInterface); // once: the toolkit keeps no duplicates
    // While accessibility is on, the toolkit may have made the box's interface already, as a
    // plain text box's, while the box was still being made; it is made again, as this one.
    QAccessibleInterface *made = QAccessible::queryAccessibleInterface(box);
    if (made && !dynamic_cast<PassageAccessible *>(made))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

PassageBox *PassageAccessible::box() const
{
    return static_cast<PassageBox *>(widget());
}

QString PassageAccessible::shownText() const
{
    // Before the first passage the box is empty on the screen; a screen reader, which would
    // find nothing in it to read or show, finds how to start instead.
    if (box()->passagesShown() == 0 && box()->document()->isEmpty())
        return box()->waitingText();
    return box()->toPlainText();
}

QAccessible::State PassageAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.readOnly = true;
    state.editable = false;
    state.multiLine = true;
    state.selectableText = true;
    return state;
}

QString PassageAccessible::text(QAccessible::Text t) const
{
    if (t == QAccessible::Value)
        return shownText();
    return QAccessibleWidget::text(t);
}

void *PassageAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
}

void PassageAccessible::selection(int selectionIndex, int *startOffset, int *endOffset) const
{
    *startOffset = *endOffset = 0;
    if (selectionIndex != 0 || !box()->hasLearnersSelection())
        return;
    const QTextCursor cursor = box()->textCursor();
    *startOffset = cursor.selectionStart();
    *endOffset = cursor.selectionEnd();
}

int PassageAccessible::selectionCount() const
{
    return box()->hasLearnersSelection() ? 1 : 0;
}

// The passage is read-only and the program's mark is its own: a screen reader may move the
// caret, as the arrow keys do, but makes no selection.
void PassageAccessible::addSelection(int, int) {}
void PassageAccessible::removeSelection(int) {}
void PassageAccessible::setSelection(int, int, int) {}

int PassageAccessible::cursorPosition() const
{
    if (auto *announcer =
            box()->findChild<PassageAnnouncer *>(QString(), Qt::FindDirectChildrenOnly))
        return announcer->caret();
    return box()->accessibleCaret();
}

void PassageAccessible::setCursorPosition(int position)
{
    QTextCursor cursor = box()->textCursor();
    cursor.setPosition(std::clamp(position, 0, characterCount()));
    box()->setTextCursor(cursor);
}

QString PassageAccessible::text(int startOffset, int endOffset) const
{
    const QString shown = shownText();
    const int start = std::clamp(startOffset, 0, int(shown.size()));
    const int end =
        endOffset < 0 ? int(shown.size()) : std::clamp(endOffset, start, int(shown.size()));
    return shown.mid(start, end - start);
}

int PassageAccessible::characterCount() const
{
    return int(shownText().size());
}

QRect PassageAccessible::characterRect(int offset) const
{
    PassageBox *passageBox = box();
    QTextCursor cursor(passageBox->document());
    cursor.setPosition(std::clamp(offset, 0, characterCount()));
    QRect place = passageBox->cursorRect(cursor);
    const QString shown = shownText();
    const QChar character = offset >= 0 && offset < shown.size() ? shown.at(offset) : QChar(u' ');
    place.setWidth(std::max(1, passageBox->fontMetrics().horizontalAdvance(character)));
    return QRect(passageBox->viewport()->mapToGlobal(place.topLeft()), place.size());
}

int PassageAccessible::offsetAtPoint(const QPoint &point) const
{
    PassageBox *passageBox = box();
    const QPoint inside = passageBox->viewport()->mapFromGlobal(point);
    if (!passageBox->viewport()->rect().contains(inside))
        return -1;
    return passageBox->cursorForPosition(inside).position();
}

std::pair<int, int> PassageAccessible::typingPiece(const QString &text, int offset)
{
    const int size = int(text.size());
    offset = std::clamp(offset, 0, size);
    const int lineStart = offset > 0 ? int(text.lastIndexOf(u'\n', offset - 1)) + 1 : 0;
    int lineEnd = int(text.indexOf(u'\n', offset));
    if (lineEnd < 0)
        lineEnd = size;
    // Pieces from the line's start, each as many whole words as fit; a piece ends before a
    // space, which begins the next, so that a cursor after a piece's last character means the
    // line end, where Enter is due, and nothing else. A word longer than a piece is cut.
    int start = lineStart;
    while (lineEnd - start > brailleLineCells) {
        int end = int(text.lastIndexOf(u' ', start + brailleLineCells));
        if (end <= start)
            end = start + brailleLineCells;
        if (offset < end)
            return {start, end};
        start = end;
    }
    return {start, lineEnd};
}

QString PassageAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                        int *startOffset, int *endOffset) const
{
    if (boundaryType != QAccessible::LineBoundary)
        return QAccessibleTextInterface::textAtOffset(offset, boundaryType, startOffset, endOffset);
    auto *announcer = box()->findChild<PassageAnnouncer *>(QString(), Qt::FindDirectChildrenOnly);
    if (announcer && announcer->message()) {
        *startOffset = announcer->messageStart();
        *endOffset = *startOffset + int(announcer->message()->size());
        return *announcer->message();
    }
    if (!box()->markedByProgram() || box()->passagesShown() == 0)
        return QAccessibleTextInterface::textAtOffset(offset, boundaryType, startOffset, endOffset);
    const QString shown = shownText();
    const auto [start, end] = typingPiece(shown, offset);
    *startOffset = start;
    *endOffset = end;
    return shown.mid(start, end - start);
}

// The whole passage always shows: there is nothing to scroll to.
void PassageAccessible::scrollToSubstring(int, int) {}

QString PassageAccessible::attributes(int, int *startOffset, int *endOffset) const
{
    *startOffset = 0;
    *endOffset = characterCount();
    return {};
}

PassageAnnouncer::PassageAnnouncer(PassageBox *box) : QObject(box), m_box(box)
{
    m_unpark.setSingleShot(true);
    connect(&m_unpark, &QTimer::timeout, this, &PassageAnnouncer::unpark);
    m_flashEnd.setSingleShot(true);
    connect(&m_flashEnd, &QTimer::timeout, this, &PassageAnnouncer::endFlash);
}

int PassageAnnouncer::lineStartOf(int documentPos) const
{
    return m_box->document()->findBlock(documentPos).position();
}

void PassageAnnouncer::markMoved(bool newPassage)
{
    // A key ends a message, as it ends the screen reader's own.
    m_flashEnd.stop();
    m_message.reset();
    m_unpark.stop();
    m_parked.reset();
    const QTextBlock second = m_box->document()->firstBlock().next();
    if (newPassage && m_announcedLineStart == 0 && second.isValid()) {
        m_parked = second.position();
        m_unpark.start(parkedMs);
    }
    announce();
}

int PassageAnnouncer::caret()
{
    if (m_message)
        return m_messageStart;
    if (!m_parked)
        return m_box->accessibleCaret();
    // Read there: the caret comes back once the screen reader has done with this event.
    if (m_unpark.remainingTime() > readMs)
        m_unpark.start(readMs);
    return *m_parked;
}

void PassageAnnouncer::unpark()
{
    m_parked.reset();
    announce();
}

void PassageAnnouncer::flash(const QString &text, int ms)
{
    m_message = text;
    // Below any offset of the text, and another for each message.
    m_messageStart = m_messageStart <= -1000 ? -2 : m_messageStart - 1;
    if (ms >= 0)
        m_flashEnd.start(ms);
    else
        m_flashEnd.stop();
    announce();
}

void PassageAnnouncer::endFlash()
{
    if (!m_message)
        return;
    m_message.reset();
    announce();
}

void PassageAnnouncer::announce()
{
    // A message is a line of its own, its caret at its start, where no caret of the text can
    // be: the screen reader reads it afresh, and the line again when it ends.
    if (m_message) {
        QAccessibleTextCursorEvent event(m_box, m_messageStart);
        QAccessible::updateAccessibility(&event);
        return;
    }
    const int at = m_parked ? *m_parked : m_box->accessibleCaret();
    m_announcedLineStart = lineStartOf(at);
    QAccessibleTextCursorEvent event(m_box, at);
    QAccessible::updateAccessibility(&event);
}

} // namespace riderar
