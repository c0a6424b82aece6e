#include "echolabel.h"

#include <QEvent>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace riderar {

namespace {

// Characters laid out at a time: more than a line of ordinary text holds, so that most lines
// end inside the part laid out.
constexpr qsizetype partLength = 256;
// Characters searched at a time for the end of a word too long for a line, and how far a
// search reads back and ahead of where it is sure, for the context of a break.
constexpr qsizetype scanLength = 1024;
constexpr qsizetype scanContext = 64;
constexpr qsizetype scanLookahead = 4;

constexpr char16_t carriageReturn = u'\r';
constexpr char16_t lineFeed = u'\n';

} // namespace

/// Lines laid out from a part of the echo: the first `lines` of them show.
struct EchoLabel::Part
{
    QTextLayout layout;
    int lines = 0;
};

EchoLabel::EchoLabel(QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setWordWrap(true);
}

EchoLabel::~EchoLabel() = default;

QString labelLines(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QChar(carriageReturn), QChar(lineFeed));
    return text;
}

QString EchoLabel::onScreen(TextView echo)
{
    return labelLines(QString::fromUtf16(echo.data(), static_cast<qsizetype>(echo.size())));
}

void EchoLabel::setEcho(Text echo)
{
    const auto size = static_cast<qsizetype>(echo.size());
    // Whether the new echo begins with the old one's first `length` characters.
    const auto keeps = [&echo, this](qsizetype length) {
        const auto n = static_cast<std::size_t>(length);
        return n <= echo.size() && n <= m_echo.size() &&
               std::memcmp(echo.data(), m_echo.data(), n * sizeof(char16_t)) == 0;
    };
    const qsizetype wordKnown = std::min(m_wordClear, size - scanLookahead);
    if (m_wordStart < 0 || wordKnown <= m_wordStart || !keeps(wordKnown + scanLookahead))
        m_wordStart = m_wordClear = -1;
    else
        m_wordClear = wordKnown;
    if (m_settled > 0 && keeps(m_settled)) {
        m_echo = std::move(echo); // the lines that show stay as they are
        return;
    }
    const bool openWordKept = m_openWord >= 0 && m_wordStart == m_openWord && keeps(m_openWordRead);
    m_echo = std::move(echo);
    // A word running on to the echo's end shows as far as the label goes, however long.
    if (openWordKept && endOfLongWord(m_openWord) == size)
        return;
    relayout();
    update();
}

void EchoLabel::relayout()
{
    m_parts.clear();
    m_settled = 0;
    m_read = 0;
    m_openWord = -1;
    const auto size = static_cast<qsizetype>(m_echo.size());
    // The first line of a label's text sits at the top, each further one a leading below the
    // last, on a whole pixel.
    qreal y = -QFontMetricsF(font()).leading();
    qsizetype at = 0;
    m_shownEnd = 0;
    while (at < size && m_settled == 0)
        at = layOutLinesFrom(at, y);
    // What shows, for a screen reader: the text of the lines laid out.
    setText(onScreen(TextView(m_echo).substr(0, static_cast<std::size_t>(m_shownEnd))));
}

qsizetype EchoLabel::layOutLinesFrom(qsizetype from, qreal &y)
{
    const auto size = static_cast<qsizetype>(m_echo.size());
    const qreal width = std::max<qreal>(0, contentsRect().width());
    const qreal leading = QFontMetricsF(font()).leading();
    for (qsizetype length = partLength;; length *= 2) {
        qsizetype end = std::min(size, from + length);
        // A CR LF stays whole: cut apart it would be two line breaks.
        if (end < size && m_echo[static_cast<std::size_t>(end - 1)] == carriageReturn &&
            m_echo[static_cast<std::size_t>(end)] == lineFeed)
            ++end;
        m_read = std::max(m_read, end);

        // The part as a label lays it out: every line break a line separator, and where each
        // character of it came from in the echo.
        QString text;
        std::vector<qsizetype> origin;
        text.reserve(end - from);
        origin.reserve(static_cast<std::size_t>(end - from) + 1);
        for (qsizetype i = from; i < end; ++i) {
            const char16_t c = m_echo[static_cast<std::size_t>(i)];
            if (c == lineFeed && i > from &&
                m_echo[static_cast<std::size_t>(i - 1)] == carriageReturn)
                continue;
            origin.push_back(i);
            text.append(c == carriageReturn || c == lineFeed ? QChar::LineSeparator : QChar(c));
        }
        origin.push_back(end);

        auto part = std::make_unique<Part>();
        part->layout.setText(text);
        part->layout.setFont(font());
        QTextOption option(Qt::AlignLeft);
        option.setWrapMode(QTextOption::WordWrap);
        option.setTextDirection(Qt::LeftToRight);
        part->layout.setTextOption(option);

        qreal lineY = y;
        qsizetype next = from;
        bool longer = false; // one line holds the whole part: lay out a longer one
        part->layout.beginLayout();
        for (;;) {
            QTextLine line = part->layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(width);
            const qreal top = std::ceil(lineY + leading);
            if (isBelowTheLabel(top)) {
                m_settled = m_read; // the lines above are decided by what was read
                break;
            }
            const qsizetype lineEnd =
                origin[static_cast<std::size_t>(line.textStart() + line.textLength())];
            const bool endsInBreak =
                line.textLength() > 0 &&
                text.at(line.textStart() + line.textLength() - 1) == QChar::LineSeparator;
            const bool cutShort = lineEnd == end && end < size && !endsInBreak;
            if (cutShort) {
                // A line that the part's end may have cut short is laid out again from its
                // start, with the text after it; a word wider than the label already overflows
                // and is shown as far as it goes, the rest of the word after it hidden.
                if (part->lines > 0 || line.naturalTextWidth() <= width) {
                    longer = part->lines == 0;
                    break;
                }
                line.setPosition(QPointF(0, top));
                lineY = top + line.ascent() + line.descent();
                ++part->lines;
                m_shownEnd = end;
                next = endOfLongWord(from);
                if (next == size) {
                    m_openWord = from;
                    m_openWordRead = end;
                }
                break;
            }
            line.setPosition(QPointF(0, top));
            lineY = top + line.ascent() + line.descent();
            ++part->lines;
            m_shownEnd = next = lineEnd;
        }
        part->layout.endLayout();
        if (longer)
            continue;
        y = lineY;
        if (part->lines > 0)
            m_parts.push_back(std::move(part));
        return m_settled > 0 ? next : std::max(next, from + 1);
    }
}

qsizetype EchoLabel::endOfLongWord(qsizetype from)
{
    const auto size = static_cast<qsizetype>(m_echo.size());
    qsizetype clear = m_wordStart == from && m_wordClear > from ? m_wordClear : from + 1;
    while (clear < size) {
        const qsizetype windowStart = std::max(from, clear - scanContext);
        const qsizetype windowEnd = std::min(size, clear + scanLength);
        m_read = std::max(m_read, windowEnd);
        QTextBoundaryFinder finder(QTextBoundaryFinder::Line,
                                   reinterpret_cast<const QChar *>(m_echo.data() + windowStart),
                                   windowEnd - windowStart);
        finder.setPosition(clear - 1 - windowStart);
        const qsizetype found = finder.toNextBoundary();
        // Near the window's end a break may depend on characters after it.
        const qsizetype sure = windowEnd == size ? windowEnd : windowEnd - scanLookahead;
        if (found >= 0 && windowStart + found <= sure && windowStart + found < size) {
            clear = windowStart + found;
            break;
        }
        clear = std::max(clear, sure);
        if (windowEnd == size)
            clear = size;
    }
    m_wordStart = from;
    m_wordClear = std::min(clear, size - scanLookahead);
    return clear;
}

bool EchoLabel::isBelowTheLabel(qreal lineTop) const
{
    return lineTop >= contentsRect().height();
}

void EchoLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    drawFrame(&painter);
    const QRect area = contentsRect();
    painter.setClipRect(area);
    painter.setPen(QPen(palette().brush(foregroundRole()), painter.pen().widthF()));
    for (const auto &part : m_parts) {
        for (int i = 0; i < part->lines; ++i)
            part->layout.lineAt(i).draw(&painter, area.topLeft());
    }
}

void EchoLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    relayout();
}

void EchoLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        relayout();
}

} // namespace riderar
