#include "passagebox.h"

#include <QFontMetricsF>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace riderar {

namespace {

constexpr char16_t carriageReturn = u'\r';
constexpr char16_t lineFeed = u'\n';
constexpr char16_t deleteCharacter = 0x7F;
constexpr char16_t replacementCharacter = 0xFFFD;

// The classic desktop selection: white on navy stands out from the light-yellow passage and
// keeps even the thin strokes of a letter well apart from the block.
constexpr QColor highlightBack(0, 0, 128);
constexpr QColor highlightText(255, 255, 255);
constexpr int minimumBlockWidth = 6;
constexpr int caretWidth = 2;
constexpr char16_t returnSign = u'\u21B5';

// The control code that Ctrl with this key types, where the platform left the text empty.
std::optional<std::int16_t> controlCodeFor(int key)
{
    if (key >= Qt::Key_At && key <= Qt::Key_Underscore)
        return static_cast<std::int16_t>(key - Qt::Key_At);
    return std::nullopt;
}

} // namespace

std::vector<std::int16_t> typedCodes(const QKeyEvent &event)
{
    const int key = event.key();
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Delete)
        return {};
    if (event.modifiers() & (Qt::AltModifier | Qt::MetaModifier))
        return {};

    const QString text = event.text();
    std::vector<std::int16_t> codes = characterCodes(text);
    if (codes.empty() && text.isEmpty() && (event.modifiers() & Qt::ControlModifier)) {
        if (const auto code = controlCodeFor(key))
            codes.push_back(*code);
    }
    return codes;
}

std::vector<std::int16_t> characterCodes(const QString &text)
{
    std::vector<std::int16_t> codes;
    codes.reserve(static_cast<std::size_t>(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        char16_t unit = text.at(i).unicode();
        if (unit == deleteCharacter)
            continue;
        if (QChar::isHighSurrogate(unit) && i + 1 < text.size() &&
            QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            // A character beyond 16 bits has no code of its own: it arrives as one keystroke
            // that matches nothing.
            unit = replacementCharacter;
            ++i;
        }
        codes.push_back(static_cast<std::int16_t>(unit));
    }
    return codes;
}

PassageBox::PassageBox(QWidget *parent) : QPlainTextEdit(parent)
{
    setReadOnly(true);
    // Keyboard selection keeps the caret visible and lets the arrow keys move it.
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WordWrap);
    setTabChangesFocus(true);
    setUndoRedoEnabled(false);
    setContextMenuPolicy(Qt::NoContextMenu);
    // The passage is read-only: nothing to drop into it.
    setAcceptDrops(false);
    viewport()->setAcceptDrops(false);
    document()->setDocumentMargin(1);
    setCursorWidth(caretWidth);
    QPalette colours = palette();
    colours.setColor(QPalette::Active, QPalette::Highlight, highlightBack);
    colours.setColor(QPalette::Active, QPalette::HighlightedText, highlightText);
    setPalette(colours);
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, [this] {
        // The user moved the caret: a selected line break is no longer selected.
        if (!m_placingCursor) {
            m_lineEndAt.reset();
            m_placedByProgram = false;
        }
        refreshHighlight();
    });
    connect(this, &QPlainTextEdit::selectionChanged, this, &PassageBox::refreshHighlight);
    // A read-only box takes no input method, and Qt would then drop what a dead key, a compose
    // sequence or an input method makes. The box takes their text as typed characters instead;
    // setReadOnly() resets this, so it comes after.
    setAttribute(Qt::WA_InputMethodEnabled, true);
}

void PassageBox::setPassage(const Text &text)
{
    m_passage = text;
    m_pairedReturns.clear();
    m_selStart = 0;
    m_selStartInDocument = 0;
    m_lineEndAt.reset();
    QString shown;
    shown.reserve(static_cast<qsizetype>(text.size()));
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == carriageReturn && i + 1 < text.size() && text[i + 1] == lineFeed) {
            m_pairedReturns.push_back(static_cast<int>(i));
            continue;
        }
        shown.append(c == carriageReturn ? QChar(lineFeed) : QChar(c));
    }
    setPlainText(shown);
    m_placedByProgram = true;
    ++m_passagesShown;
    refreshHighlight();
}

int PassageBox::documentPosition(int passagePos) const
{
    const int p = std::clamp(passagePos, 0, static_cast<int>(m_passage.size()));
    const auto before = std::lower_bound(m_pairedReturns.begin(), m_pairedReturns.end(), p);
    return p - static_cast<int>(before - m_pairedReturns.begin());
}

int PassageBox::passagePosition(int documentPos) const
{
    // The smallest passage position that maps to documentPos: before a CR LF, not between.
    int p = std::max(documentPos, 0);
    for (const int paired : m_pairedReturns) {
        if (paired >= p)
            break;
        ++p;
    }
    return std::min(p, static_cast<int>(m_passage.size()));
}

void PassageBox::setSelStart(int p)
{
    m_selStart = std::clamp(p, 0, static_cast<int>(m_passage.size()));
    m_selStartInDocument = documentPosition(m_selStart);
    m_lineEndAt.reset();
    QTextCursor cursor = textCursor();
    cursor.setPosition(m_selStartInDocument);
    placeCursor(cursor);
}

void PassageBox::setSelLength(int n)
{
    const int start = selStart();
    const int end = std::min(start + std::max(n, 0), static_cast<int>(m_passage.size()));
    const int documentStart = documentPosition(start);
    const int documentEnd = documentPosition(end);
    // A CR alone selected has no width in the document, where its line simply ends.
    if (end > start && documentEnd == documentStart)
        m_lineEndAt = documentStart;
    else
        m_lineEndAt.reset();
    QTextCursor cursor = textCursor();
    cursor.setPosition(documentStart);
    cursor.setPosition(documentEnd, QTextCursor::KeepAnchor);
    placeCursor(cursor);
}

void PassageBox::placeCursor(const QTextCursor &cursor)
{
    m_placingCursor = true;
    setTextCursor(cursor);
    m_placingCursor = false;
    m_placedByProgram = true;
    refreshHighlight();
}

int PassageBox::accessibleCaret() const
{
    const QTextCursor cursor = textCursor();
    return m_placedByProgram ? cursor.selectionStart() : cursor.position();
}

bool PassageBox::hasLearnersSelection() const
{
    return !m_placedByProgram && textCursor().hasSelection();
}

int PassageBox::selStart() const
{
    // Unless the user has moved the caret since, the start is the one last set.
    const int start = textCursor().selectionStart();
    return start == m_selStartInDocument ? m_selStart : passagePosition(start);
}

int PassageBox::selLength() const
{
    const QTextCursor cursor = textCursor();
    return cursor.hasSelection() ? passagePosition(cursor.selectionEnd()) - selStart() : 0;
}

void PassageBox::keyPressEvent(QKeyEvent *event)
{
    const std::vector<std::int16_t> codes = typedCodes(*event);
    if (codes.empty()) {
        // Caret movement and the like; the box is read-only, so nothing changes the text.
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    event->accept();
    emitCodes(codes);
}

QVariant PassageBox::inputMethodQuery(Qt::InputMethodQuery query) const
{
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImHints:
        // Every character counts as typed: nothing may be predicted, completed or capitalised.
        return static_cast<int>(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase |
                                Qt::ImhPreferLatin);
    default:
        return QPlainTextEdit::inputMethodQuery(query);
    }
}

void PassageBox::inputMethodEvent(QInputMethodEvent *event)
{
    // The passage never shows what is being composed; what is committed is typed.
    event->accept();
    emitCodes(characterCodes(event->commitString()));
}

std::optional<PassageBox::Highlight> PassageBox::highlight() const
{
    if (!hasFocus())
        return std::nullopt;
    return selectionHighlight();
}

std::optional<PassageBox::Highlight> PassageBox::selectionHighlight() const
{
    const QTextCursor cursor = textCursor();
    if (!cursor.hasSelection()) {
        if (m_lineEndAt && cursor.position() == *m_lineEndAt)
            return Highlight{lineEndBlock(*m_lineEndAt), true, *m_lineEndAt};
        return std::nullopt;
    }
    const int position = cursor.selectionStart();
    if (cursor.selectionEnd() != position + 1)
        return std::nullopt; // a longer selection, made with the mouse, shows as Qt draws it
    const QTextBlock block = document()->findBlock(position);
    // The one character selected may be the paragraph break: a CR LF selected whole.
    if (position == block.position() + block.length() - 1)
        return Highlight{lineEndBlock(position), true, position};
    return Highlight{characterBlock(position), false, position};
}

PassageBox::Place PassageBox::placeOf(int documentPos) const
{
    Place place;
    place.block = document()->findBlock(documentPos);
    place.inBlock = documentPos - place.block.position();
    place.line = place.block.layout()->lineForTextPosition(place.inBlock);
    place.origin = blockBoundingGeometry(place.block).translated(contentOffset()).topLeft();
    place.x = place.origin.x() + place.line.cursorToX(place.inBlock);
    return place;
}

QRect PassageBox::characterBlock(int documentPos) const
{
    const Place place = placeOf(documentPos);
    const qreal right = place.origin.x() + place.line.cursorToX(place.inBlock + 1);
    return atLeastMinimumWidth(
        QRectF(place.x, place.origin.y() + place.line.y(), right - place.x, place.line.height()));
}

QRect PassageBox::lineEndBlock(int documentPos) const
{
    const Place place = placeOf(documentPos);
    // Room for the return sign's ink with a pixel on either side, as far as the box has room
    // after the line; the block starts right after the line's last character.
    const qreal signWidth = fontMetrics().tightBoundingRect(QString(QChar(returnSign))).width() + 2;
    const qreal room = viewport()->width() - place.x;
    const qreal width = std::max<qreal>(minimumBlockWidth, std::min(signWidth, room));
    return atLeastMinimumWidth(
        QRectF(place.x, place.origin.y() + place.line.y(), width, place.line.height()));
}

QRect PassageBox::atLeastMinimumWidth(const QRectF &block) const
{
    int left = qRound(block.left());
    int right = qRound(block.right());
    if (right - left < minimumBlockWidth) {
        left = qRound(block.center().x() - minimumBlockWidth / 2.0);
        right = left + minimumBlockWidth;
    }
    // Inside the box: a block at either edge moves in rather than losing its width.
    const int shift = left < 0 ? -left : std::min(0, viewport()->width() - right);
    const int top = qRound(block.top());
    return {left + shift, top, right - left, qRound(block.bottom()) - top};
}

void PassageBox::paintEvent(QPaintEvent *event)
{
    QPlainTextEdit::paintEvent(event);
    const std::optional<Highlight> shown = highlight();
    if (!shown)
        return;
    QPainter painter(viewport());
    undrawCaret(painter);
    paintHighlight(painter, *shown);
}

void PassageBox::undrawCaret(QPainter &painter) const
{
    // Its width is 0 while the block shows, but at a fractional scale Qt still draws the caret
    // as a line one device pixel wide, inverting what lies under it. The same call inverts the
    // same pixels back. The caret is steady (the program's flash time is 0), so Qt drew it.
    const qreal scale = painter.device()->devicePixelRatioF();
    if (scale == std::trunc(scale) || cursorWidth() != 0)
        return;
    const Place caret = placeOf(textCursor().position());
    caret.block.layout()->drawCursor(&painter, caret.origin, caret.inBlock, 0);
}

void PassageBox::paintHighlight(QPainter &painter, const Highlight &shown) const
{
    // The block lies under the text: where it is wider than its character, the neighbours'
    // edges show in white on it too.
    painter.setClipRect(shown.block);
    painter.fillRect(shown.block, highlightBack);
    const Place place = placeOf(shown.documentPos);
    QTextCharFormat white;
    white.setForeground(highlightText);
    QTextCharFormat leftOut;
    leftOut.setForeground(Qt::transparent);
    place.block.layout()->draw(&painter, place.origin,
                               {{0, place.block.length(), white}, {place.inBlock, 1, leftOut}},
                               QRectF(shown.block));

    // The character itself with its stems on whole pixels, so that even the single stroke of
    // an "l" shows in full white rather than as two half-tones.
    QFont crisp = font();
    crisp.setHintingPreference(QFont::PreferFullHinting);
    painter.setFont(crisp);
    painter.setPen(highlightText);
    if (shown.lineEnd) {
        drawReturnSign(painter, shown.block, crisp);
    } else {
        painter.drawText(QPointF(place.x, place.origin.y() + place.line.y() + place.line.ascent()),
                         place.block.text().mid(place.inBlock, 1));
    }
}

void PassageBox::drawReturnSign(QPainter &painter, const QRect &block, const QFont &font) const
{
    // Drawn rather than taken from a font: a font's arrow has strokes of a pixel and a bit, which
    // fall across two pixel rows and columns as half-tones. Here every stroke is whole device
    // pixels wide and on whole device pixels, at every scale, so it is white on navy throughout.
    const qreal scale = painter.device()->devicePixelRatioF();
    const int stroke = std::max(1, static_cast<int>(std::lround(scale)));
    const QRectF glyph =
        QFontMetricsF(font, painter.device()).tightBoundingRect(QString(QChar(returnSign)));
    const int width = std::max(4 * stroke, static_cast<int>(std::lround(glyph.width() * scale)));
    const int height = std::max(3 * stroke, static_cast<int>(std::lround(glyph.height() * scale)));
    const QRect device(static_cast<int>(std::lround(block.center().x() * scale)) - width / 2,
                       static_cast<int>(std::lround((block.top() + block.height() / 2.0) * scale)) -
                           height / 2,
                       width, height);
    const int head = std::max(2 * stroke, height * 3 / 8); // the arrowhead's half height
    const int shaft = device.bottom() - head / 2 - stroke; // the horizontal stroke's top row
    painter.save();
    painter.resetTransform();
    painter.scale(1 / scale, 1 / scale);
    painter.setPen(Qt::NoPen);
    painter.setBrush(highlightText);
    painter.drawRect(device.right() - stroke + 1, device.top(), stroke,
                     shaft + stroke - device.top());
    painter.drawRect(device.left() + head, shaft, device.right() - device.left() - head, stroke);
    const QPointF tip(device.left(), shaft + stroke / 2.0);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.drawPolygon(
        QPolygonF({tip, QPointF(device.left() + head + 1, shaft + stroke / 2.0 - head),
                   QPointF(device.left() + head + 1, shaft + stroke / 2.0 + head)}));
    painter.restore();
}

void PassageBox::refreshHighlight()
{
    const std::optional<Highlight> now = selectionHighlight();
    const QRect block = now ? now->block : QRect();
    if (block != m_shownBlock) {
        viewport()->update(m_shownBlock);
        viewport()->update(block);
        m_shownBlock = block;
    }
    // The block marks the place; a caret beside it would only blur its edge.
    const int width = now ? 0 : caretWidth;
    if (cursorWidth() != width)
        setCursorWidth(width);
}

void PassageBox::focusInEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusInEvent(event);
    viewport()->update(m_shownBlock);
}

void PassageBox::focusOutEvent(QFocusEvent *event)
{
    // A press held back when a modal box opens, or the focus goes elsewhere, never gets its
    // release here: it is dropped, so that the next click acts where it lands.
    m_heldPress.reset();
    QPlainTextEdit::focusOutEvent(event);
    viewport()->update(m_shownBlock);
}

void PassageBox::mousePressEvent(QMouseEvent *event)
{
    m_heldPress.reset(); // one held back, whose release never came, is stale
    const QTextCursor cursor = textCursor();
    const int at = cursorForPosition(event->position().toPoint()).position();
    const bool onSelection =
        cursor.hasSelection() && at >= cursor.selectionStart() && at <= cursor.selectionEnd();
    if (event->button() != Qt::LeftButton ||
        !(onSelection || m_shownBlock.contains(event->position().toPoint()))) {
        QPlainTextEdit::mousePressEvent(event);
        return;
    }
    // Nothing in the passage can be dragged: a drag dropped elsewhere in the window would keep
    // the mouse and the keyboard until the next click in the box.
    m_heldPress.reset(event->clone());
    setFocus(Qt::MouseFocusReason);
    event->accept();
}

void PassageBox::mouseMoveEvent(QMouseEvent *event)
{
    if (m_heldPress) {
        event->accept();
        return;
    }
    QPlainTextEdit::mouseMoveEvent(event);
}

void PassageBox::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_heldPress) {
        QPlainTextEdit::mouseReleaseEvent(event);
        return;
    }
    // A click where it was pressed, as on any other place in the passage.
    const std::unique_ptr<QMouseEvent> press = std::move(m_heldPress);
    QPlainTextEdit::mousePressEvent(press.get());
    QMouseEvent release(QEvent::MouseButtonRelease, press->position(), press->scenePosition(),
                        press->globalPosition(), event->button(), event->buttons(),
                        event->modifiers());
    QPlainTextEdit::mouseReleaseEvent(&release);
}

void PassageBox::emitCodes(const std::vector<std::int16_t> &codes)
{
    for (const std::int16_t code : codes)
        Q_EMIT keyPressed(code);
}

} // namespace riderar
