#include "echolabel.h"

#include "labeltext.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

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
// The most characters Qt puts in one run of text shaped together. A run is as tall as the
// tallest font any of its characters takes, and so is every line it reaches into.
constexpr qsizetype runLength = 4096;

constexpr char16_t carriageReturn = u'\r';
constexpr char16_t lineFeed = u'\n';

} // namespace

EchoLabel::EchoLabel(QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setWordWrap(true);
}

EchoLabel::~EchoLabel() = default;

QString EchoLabel::onScreen(TextView echo)
{
    return labelLines(QString::fromUtf16(echo.data(), static_cast<qsizetype>(echo.size())));
}

namespace {

// Whether a character opens or closes a pair of brackets, which take the direction of what they
// hold.
bool opensBracket(char32_t c)
{
    return QChar::category(c) == QChar::Punctuation_Open && QChar::hasMirrored(c);
}

bool closesBracket(char32_t c)
{
    return QChar::category(c) == QChar::Punctuation_Close;
}

// Whether a character takes part in ordering text by direction beyond being left-to-right.
bool ordersByDirection(char16_t c)
{
    switch (QChar::direction(c)) {
    case QChar::DirL:
    case QChar::DirEN:
    case QChar::DirES:
    case QChar::DirET:
    case QChar::DirCS:
    case QChar::DirNSM:
    case QChar::DirBN:
    case QChar::DirB:
    case QChar::DirS:
    case QChar::DirWS:
    case QChar::DirON:
        return QChar::isSurrogate(c);
    default:
        return true;
    }
}

// Whether a character, in a text whose direction is right-to-left, keeps to the order of that
// direction whatever follows it. In a line of such characters the start is at the right, and
// what is not laid out of a line wider than the label would show nowhere.
// - In the part of the line laid out: a right-to-left letter, a mark on one, or a space.
//   (Punctuation is left out: a solidus before Hebrew letters, for one, shows otherwise in a
//   line laid out in part.)
// - After it (`afterLaidOut`): a right-to-left letter, a mark, or a neutral that is neither a
//   space nor a bracket. It takes the direction of the text and goes to the line's left end,
//   where nothing shows; a space would end the line there and move what shows.
bool keepsRightToLeft(char16_t c, bool afterLaidOut)
{
    if (QChar::isSurrogate(c))
        return false;
    switch (QChar::direction(c)) {
    case QChar::DirR:
    case QChar::DirAL:
    case QChar::DirNSM:
        return true;
    case QChar::DirWS:
        return !afterLaidOut;
    case QChar::DirCS:
    case QChar::DirES:
    case QChar::DirET:
        return afterLaidOut;
    case QChar::DirON:
        return afterLaidOut && !opensBracket(c) && !(closesBracket(c) && QChar::hasMirrored(c));
    default:
        return false;
    }
}

} // namespace

/// Where the label's painting would put the lines of a text, as far as they show.
struct EchoLabel::Shown
{
    QString text;                // in the label's form
    std::vector<qsizetype> from; // where each character of it is in the echo
    qsizetype hiddenStart = -1;  // where the first line that does not show starts in text
    /// Where the line after it ends: on a screen of another scale, lines are taller or shorter
    /// by a fraction of a pixel, and that line may show at the bottom.
    qsizetype paintedEnd = -1;
    std::vector<qsizetype> lineStarts;
    qreal widest = 0;
    qreal height = 0;    // of the lines laid out
    qreal lastWidth = 0; // the last line laid out: its width and start
    qsizetype lastStart = 0;

    void append(const Text &echo, qsizetype begin, qsizetype end)
    {
        for (qsizetype i = begin; i < end; ++i) {
            const char16_t c = echo[static_cast<std::size_t>(i)];
            if (c == lineFeed && i > begin &&
                echo[static_cast<std::size_t>(i - 1)] == carriageReturn)
                continue;
            from.push_back(i);
            text.append(c == carriageReturn ? QChar(lineFeed) : QChar(c));
        }
    }

    /// Lays the text out as QPainter::drawText does for a label, line by line on whole pixels,
    /// until a line reaches the bottom of `area`, and one line more.
    void layOut(const QFont &font, const QTextOption &option, const QRect &area)
    {
        QString lines = text;
        lines.replace(QChar(lineFeed), QChar::LineSeparator);
        QTextLayout layout(lines, font);
        layout.setTextOption(option);
        const qreal leading = QFontMetricsF(font).leading();
        qreal height = -leading;
        layout.beginLayout();
        for (;;) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(area.width());
            height = std::ceil(height + leading);
            lineStarts.push_back(line.textStart());
            height += line.height();
            lastWidth = line.naturalTextWidth();
            widest = std::max(widest, lastWidth);
            lastStart = line.textStart();
            if (hiddenStart >= 0) {
                paintedEnd = line.textStart() + line.textLength();
                break;
            }
            if (height >= area.height())
                hiddenStart = line.textStart() + line.textLength();
        }
        layout.endLayout();
        if (hiddenStart >= 0 && paintedEnd < 0)
            paintedEnd = hiddenStart;
    }

    bool startsLine(qsizetype at) const
    {
        return std::find(lineStarts.begin(), lineStarts.end(), at) != lineStarts.end();
    }
};

void EchoLabel::setEcho(Text echo)
{
    const auto size = static_cast<qsizetype>(echo.size());
    // Whether the new echo begins with the old one's first `length` characters.
    const auto keepsFrom = [&echo, this](qsizetype length) {
        const auto n = static_cast<std::size_t>(length);
        return n <= echo.size() && n <= m_echo.size() &&
               std::memcmp(echo.data(), m_echo.data(), n * sizeof(char16_t)) == 0;
    };
    // One comparison of the longest start that matters answers for the shorter ones: a long
    // echo is compared once a keystroke, not once for each thing it keeps.
    const qsizetype longest =
        std::max({m_directionRead, m_wordClear + scanLookahead, m_openWordRead, m_settled,
                  m_terminatorsChecked, m_openRunChecked});
    const bool keepsLongest = keepsFrom(longest);
    const auto keeps = [&](qsizetype length) {
        return (keepsLongest && length <= longest) || keepsFrom(length);
    };
    const qsizetype wordKnown = std::min(m_wordClear, size - scanLookahead);
    if (m_wordStart < 0 || wordKnown <= m_wordStart || !keeps(wordKnown + scanLookahead))
        m_wordStart = m_wordClear = -1;
    else
        m_wordClear = wordKnown;
    const bool rightToLeft = m_rightToLeft;
    const bool directionKept = keeps(m_directionRead);
    const bool openWordKept = m_openWord >= 0 && m_wordStart == m_openWord && keeps(m_openWordRead);
    const bool settled = m_settled > 0 && keeps(m_settled);
    // Where the checks of what lies past the settled start may begin: past what the last echo
    // already passed, where the new one keeps it.
    const qsizetype terminatorsFrom = keeps(m_terminatorsChecked) ? m_terminatorsChecked : 0;
    const qsizetype runFrom =
        m_openRunChecked >= 0 && keeps(m_openRunChecked) ? m_openRunChecked : m_settled;
    m_echo = std::move(echo);
    const bool holds = holdsPastSettled(terminatorsFrom, runFrom);
    if (!directionKept)
        m_directionRead = m_directionState = 0;
    findDirection();
    if (m_rightToLeft == rightToLeft) {
        if (settled && holds)
            return; // what shows stays as it is
        // A line running on to the echo's end shows as far as the label goes, however long.
        if (holds && openWordKept && nextBreak(m_openWord) == size &&
            ownFontHas(std::min(m_openWordFont, size), size) &&
            (!m_rightToLeft || staysRightToLeft(std::min(m_openWordFont, size), size)) &&
            !(m_scriptOpen && hasScript(std::min(m_openWordFont, size), size))) {
            m_openWordFont = size;
            return;
        }
    }
    relayout();
    update();
}

void EchoLabel::findDirection()
{
    // The first letter that has a direction, outside isolates, sets the direction of the
    // whole text, as it does for a label; m_directionState counts open isolates, or is -1
    // or -2 once a letter decided.
    const auto size = static_cast<qsizetype>(m_echo.size());
    for (; m_directionState >= 0 && m_directionRead < size; ++m_directionRead) {
        char32_t c = m_echo[static_cast<std::size_t>(m_directionRead)];
        if (QChar::isHighSurrogate(c)) {
            if (m_directionRead + 1 == size)
                break; // the pair is not whole yet
            c = QChar::surrogateToUcs4(static_cast<char16_t>(c),
                                       m_echo[static_cast<std::size_t>(++m_directionRead)]);
        }
        switch (QChar::direction(c)) {
        case QChar::DirRLI:
        case QChar::DirLRI:
        case QChar::DirFSI:
            ++m_directionState;
            break;
        case QChar::DirPDI:
            m_directionState = std::max(0, m_directionState - 1);
            break;
        case QChar::DirL:
            if (m_directionState == 0)
                m_directionState = -1;
            break;
        case QChar::DirR:
        case QChar::DirAL:
            if (m_directionState == 0)
                m_directionState = -2;
            break;
        default:
            break;
        }
    }
    m_rightToLeft = m_directionState == -2;
}

int EchoLabel::textFlags() const
{
    const auto direction = m_rightToLeft ? Qt::RightToLeft : Qt::LeftToRight;
    int flags = static_cast<int>(QStyle::visualAlignment(direction, alignment()));
    if (wordWrap())
        flags |= Qt::TextWordWrap;
    return flags | (m_rightToLeft ? Qt::TextForceRightToLeft : Qt::TextForceLeftToRight);
}

QRect EchoLabel::textRect() const
{
    // Where a label puts its text: inside its margin and, on the side it aligns to, its indent.
    QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    int indent = this->indent();
    if (indent < 0 && frameWidth() > 0)
        indent = fontMetrics().horizontalAdvance(u'x') / 2 - margin();
    if (indent > 0) {
        const int align = textFlags();
        if (align & Qt::AlignLeft)
            area.setLeft(area.left() + indent);
        if (align & Qt::AlignRight)
            area.setRight(area.right() - indent);
        if (align & Qt::AlignTop)
            area.setTop(area.top() + indent);
        if (align & Qt::AlignBottom)
            area.setBottom(area.bottom() - indent);
    }
    return area;
}

void EchoLabel::relayout()
{
    m_settled = 0;
    m_read = 0;
    m_openWord = -1;
    m_scriptOpen = false;
    m_openRunChecked = -1;
    m_bracketsUnpaired = false;
    const auto size = static_cast<qsizetype>(m_echo.size());
    m_terminatorsChecked = size;
    // A label shows the first of the texts that U+009C separates that fits, else the last.
    m_shown.clear();
    qsizetype from = 0;
    for (;;) {
        const std::size_t separator = m_echo.find(u'\x9c', static_cast<std::size_t>(from));
        const qsizetype to = separator == Text::npos ? size : static_cast<qsizetype>(separator);
        bool fits = false;
        m_shown += shownOf(from, to, fits);
        if (to == size || fits)
            break;
        m_shown += QChar(u'\x9c');
        from = to + 1;
    }
    m_settled = m_read >= size ? 0 : std::min(size, m_read + scanLookahead);
    // What shows, for a screen reader: the text of the lines that show, a word cut short whole
    // but for one that runs on to the echo's end.
    setText(onScreen(TextView(m_echo).substr(0, static_cast<std::size_t>(m_shownEnd))));
}

QString EchoLabel::shownOf(qsizetype from, qsizetype to, bool &fits)
{
    const QRect area = textRect();
    QTextOption option(Qt::Alignment(textFlags() & Qt::AlignHorizontal_Mask));
    option.setWrapMode(wordWrap() ? QTextOption::WordWrap : QTextOption::ManualWrap);
    option.setTextDirection(m_rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    // How far past the label's right edge a line cut short must reach, so that what is cut
    // off would not have shown.
    const qreal farRight = width() - area.left() + 4 * fontMetrics().height();
    bool mayCut = true;
    std::vector<std::pair<qsizetype, qsizetype>> kept; // whole pieces of the echo, in order
    std::vector<qsizetype> joins;                      // where a kept piece meets the next
    qsizetype tail = from;
    for (qsizetype length = partLength;;) {
        qsizetype end = std::min(to, tail + length);
        // A CR LF or a surrogate pair stays whole.
        if (end < to && (QChar::isHighSurrogate(m_echo[static_cast<std::size_t>(end - 1)]) ||
                         m_echo[static_cast<std::size_t>(end - 1)] == carriageReturn))
            ++end;
        Shown shown;
        for (const auto &[begin, stop] : kept)
            shown.append(m_echo, begin, stop);
        shown.append(m_echo, tail, end);
        shown.layOut(font(), option, area);
        const auto textEnd = static_cast<qsizetype>(shown.text.size());
        const bool joinsHold = std::all_of(joins.begin(), joins.end(), [&](qsizetype join) {
            const auto at =
                std::lower_bound(shown.from.begin(), shown.from.end(), join) - shown.from.begin();
            return (shown.paintedEnd >= 0 && at >= shown.paintedEnd) || shown.startsLine(at);
        });
        if (!joinsHold) {
            // Cutting a line short moved a line break: lay out the whole line instead.
            mayCut = false;
            kept.clear();
            joins.clear();
            tail = from;
            continue;
        }
        // Where the label's painting might not take this text as fitting, it goes on to the
        // next: a text with no width, such as spaces alone, never fits, as a rectangle with no
        // width is inside none.
        fits =
            end == to && shown.hiddenStart < 0 && shown.widest > 0 && shown.widest <= area.width();
        if (end == to || (shown.paintedEnd >= 0 && shown.paintedEnd + scanContext <= textEnd)) {
            const auto inEcho = [&](qsizetype at) {
                return at >= 0 && at < textEnd ? shown.from[static_cast<std::size_t>(at)] : end;
            };
            m_shownEnd = inEcho(shown.hiddenStart);
            const qsizetype paintedEnd = inEcho(shown.paintedEnd);
            // The lines that show, and the one after, are settled by the text a little past
            // them; where this part reached the end only by doubling, the rest was not needed.
            const bool linesPast =
                shown.paintedEnd >= 0 && shown.paintedEnd + scanContext <= textEnd;
            m_read = std::max(m_read, linesPast ? inEcho(shown.paintedEnd + scanContext) : end);
            const qsizetype reach = std::max(runsReach(paintedEnd, end, to),
                                             orderReach(from, paintedEnd, to, shown.text));
            if (reach <= end)
                return withLeadingScript(shown.text, end, to);
            length = reach - tail;
            continue;
        }
        if (mayCut) {
            for (const QChar c : shown.text) {
                mayCut = mayCut && (m_rightToLeft ? keepsRightToLeft(c.unicode(), false)
                                                  : !ordersByDirection(c.unicode()));
            }
        }
        const qsizetype lineStart = shown.from[static_cast<std::size_t>(shown.lastStart)];
        if (mayCut && shown.lastWidth > farRight && lineStart >= tail) {
            const qsizetype before = tail;
            if (cutShort(lineStart, end, to, kept, joins, tail)) {
                m_read = std::max(m_read, end);
                m_shownEnd = end;
                return withLeadingScript(shown.text, end, to);
            }
            if (tail != before) {
                length = partLength;
                continue;
            }
        }
        length *= 2;
    }
}

bool EchoLabel::cutShort(qsizetype lineStart, qsizetype end, qsizetype to,
                         std::vector<std::pair<qsizetype, qsizetype>> &kept,
                         std::vector<qsizetype> &joins, qsizetype &tail)
{
    // A line wider than the label shows only its start: the rest of it, up to where the
    // next line starts, need not be laid out.
    qsizetype word = lineStart;
    while (word < end && QChar::isSpace(m_echo[static_cast<std::size_t>(word)]))
        ++word;
    const qsizetype next = nextBreak(word);
    // A character in another font, even where it does not show, makes its line taller.
    if (!ownFontHas(end, std::min(next, to)))
        return false;
    if (next >= to) {
        if (m_rightToLeft && !staysRightToLeft(end, to))
            return false;
        if (to == static_cast<qsizetype>(m_echo.size())) {
            m_openWord = word;
            m_openWordRead = end;
            m_openWordFont = to;
        }
        return true;
    }
    // What is left out is a whole number of runs of one script, so that the runs after it
    // begin where they begin in the whole echo.
    const qsizetype resume = end + (next - scanContext - end) / runLength * runLength;
    if (resume <= end || QChar::isLowSurrogate(m_echo[static_cast<std::size_t>(resume)]) ||
        !inOneRun(end - 1, resume))
        return false;
    for (qsizetype i = end; i < resume; ++i) {
        if (ordersByDirection(m_echo[static_cast<std::size_t>(i)]))
            return false;
    }
    kept.emplace_back(tail, end);
    joins.push_back(next);
    tail = resume;
    m_read = std::max(m_read, next + scanLookahead);
    return false;
}

namespace {

// A run of text ends before each line break and tab, as it does in Qt's layout.
bool endsRun(char32_t c)
{
    return c == carriageReturn || c == lineFeed || c == u'\t' || c == QChar::LineSeparator ||
           c == QChar::ParagraphSeparator;
}

// Whether the script of a character starts a run of its own where it follows another's:
// punctuation, spaces and marks go on in the run before them.
bool hasOwnScript(char32_t c)
{
    const auto category = QChar::category(c);
    return QChar::script(c) > QChar::Script_Common && category != QChar::Mark_NonSpacing &&
           category != QChar::Mark_SpacingCombining && category != QChar::Mark_Enclosing;
}

// Whether a character goes on in a run of text of `script`, which it sets where the run has
// none of its own yet.
bool goesOnInRun(char32_t c, QChar::Script &script)
{
    if (endsRun(c))
        return false;
    if (hasOwnScript(c)) {
        if (script != QChar::Script_Common && QChar::script(c) != script)
            return false;
        script = QChar::script(c);
    }
    return true;
}

} // namespace

char32_t EchoLabel::characterAt(qsizetype &at, qsizetype to) const
{
    char32_t c = m_echo[static_cast<std::size_t>(at)];
    if (QChar::isHighSurrogate(c) && at + 1 < to)
        c = QChar::surrogateToUcs4(static_cast<char16_t>(c),
                                   m_echo[static_cast<std::size_t>(++at)]);
    return c;
}

bool EchoLabel::inOneRun(qsizetype from, qsizetype to) const
{
    // Qt starts a run where a character of another script follows: from a character with a
    // script of its own on, all must have that script or none; without one, all none.
    qsizetype at = from;
    const char32_t first = characterAt(at, to);
    const QChar::Script script = hasOwnScript(first) ? QChar::script(first) : QChar::Script_Common;
    for (at = from; at < to; ++at) {
        const char32_t c = characterAt(at, to);
        if (endsRun(c) || (QChar::script(c) > QChar::Script_Common && QChar::script(c) != script))
            return false;
    }
    return true;
}

qsizetype EchoLabel::runsReach(qsizetype visibleEnd, qsizetype end, qsizetype to)
{
    // A run of text that reaches into the lines that show makes them as tall as the tallest font
    // of its characters, even those far past them: such a run is laid out whole. It ends at a
    // line break, where a character of another script starts one, or runLength after its start.
    const qsizetype limit = std::min(to, visibleEnd + runLength);
    QChar::Script script = QChar::Script_Common;
    qsizetype stop = visibleEnd;
    for (; stop < limit; ++stop) {
        qsizetype at = stop;
        if (!goesOnInRun(characterAt(at, limit), script))
            break;
        stop = at;
    }
    // (Not while half a pair ends the echo: the character is known once the other half comes.)
    if (stop >= limit && limit == to && to == static_cast<qsizetype>(m_echo.size()) &&
        !m_echo.empty() && !QChar::isHighSurrogate(m_echo.back())) {
        // The run goes on to the echo's end: laid out to there, what is typed after it keeps the
        // lines as they are while it keeps to the fonts the run has, as holdsPastSettled checks.
        if (end < to && !ownFontHas(end, to))
            return to;
        m_openRunChecked = to;
        m_openRunLimit = visibleEnd + runLength;
        m_openRunScript = script;
        return 0;
    }
    m_read = std::max(m_read, std::min(stop + 1, to));
    return end < stop && !ownFontHas(end, stop) ? stop : 0;
}

qsizetype EchoLabel::orderReach(qsizetype from, qsizetype visibleEnd, qsizetype to,
                                const QString &shown)
{
    if (!m_rightToLeft && std::none_of(shown.begin(), shown.end(),
                                       [](QChar c) { return ordersByDirection(c.unicode()); }))
        return 0; // left-to-right letters and neutrals stay in their order whatever follows
    // Neutral characters take the direction of the letters on both sides, a bracket pair and an
    // isolate that of what they hold: the order of what shows is settled by the first letter
    // with a direction after it, outside any isolate or bracket pair still open. A bracket that
    // nothing closes up to the echo's end pairs with nothing, and orders as any other neutral
    // until a closing bracket is typed (holdsPastSettled).
    std::vector<qsizetype> unpaired;
    for (const bool pairedOnly : {false, true}) {
        int isolates = 0;
        std::vector<std::pair<char32_t, qsizetype>> open; // the closer each awaits, and where
        for (qsizetype at = from; at < to; ++at) {
            const qsizetype start = at;
            const char32_t c = characterAt(at, to);
            const auto direction = QChar::direction(c);
            if (direction == QChar::DirLRI || direction == QChar::DirRLI ||
                direction == QChar::DirFSI)
                ++isolates;
            else if (direction == QChar::DirPDI)
                isolates = std::max(0, isolates - 1);
            else if ((direction == QChar::DirL || direction == QChar::DirR ||
                      direction == QChar::DirAL) &&
                     at >= visibleEnd && isolates == 0 && open.empty()) {
                m_read = std::max(m_read, at + 1);
                m_bracketsUnpaired = m_bracketsUnpaired || pairedOnly;
                return at + 1;
            }
            if (opensBracket(c)) {
                if (!pairedOnly || !std::binary_search(unpaired.begin(), unpaired.end(), start))
                    open.emplace_back(QChar::mirroredChar(c), start);
            } else if (closesBracket(c)) {
                const auto match = std::find_if(open.rbegin(), open.rend(),
                                                [c](const auto &o) { return o.first == c; });
                if (match != open.rend())
                    open.erase(std::prev(match.base()), open.end());
            }
        }
        if (open.empty() || to != static_cast<qsizetype>(m_echo.size()))
            break;
        for (const auto &[closer, at] : open)
            unpaired.push_back(at);
    }
    m_read = std::max(m_read, to);
    return to;
}

bool EchoLabel::hasScript(qsizetype from, qsizetype to) const
{
    for (qsizetype at = from; at < to; ++at) {
        if (QChar::script(characterAt(at, to)) > QChar::Script_Common)
            return true;
    }
    return false;
}

QString EchoLabel::withLeadingScript(QString shown, qsizetype end, qsizetype to)
{
    // Characters with no script of their own at the start of a text take the script of the
    // first character that has one, however far on, and that can change their font. A start
    // without one is painted with that character after it, on a line of its own that does not
    // show.
    if (std::any_of(shown.begin(), shown.end(),
                    [](QChar c) { return c.script() > QChar::Script_Common; }))
        return shown;
    for (qsizetype at = end; at < to; ++at) {
        qsizetype last = at;
        if (QChar::script(characterAt(last, to)) > QChar::Script_Common) {
            m_read = std::max(m_read, last + 1);
            return shown + QChar(lineFeed) + QString::fromUtf16(m_echo.data() + at, last + 1 - at);
        }
        at = last;
    }
    m_read = std::max(m_read, to);
    m_scriptOpen = to == static_cast<qsizetype>(m_echo.size());
    return shown;
}

bool EchoLabel::ownFontHas(qsizetype from, qsizetype to) const
{
    for (qsizetype at = from; at < to; ++at) {
        if (!keepsLineHeight(characterAt(at, to)))
            return false;
    }
    return true;
}

bool EchoLabel::staysRightToLeft(qsizetype from, qsizetype to) const
{
    for (qsizetype at = from; at < to; ++at) {
        if (!keepsRightToLeft(m_echo[static_cast<std::size_t>(at)], true))
            return false;
    }
    return true;
}

bool EchoLabel::keepsLineHeight(char32_t c) const
{
    // Qt may take another font for a character even where the label's own has it, as it does
    // for some emoji: the character must also leave a line of it alone no taller. Each is
    // measured once.
    if (c < 0x80)
        return true;
    const auto [known, added] = m_keepsLineHeight.try_emplace(c, false);
    if (added) {
        QTextLayout layout(QString::fromUcs4(&c, 1), font());
        layout.beginLayout();
        const QTextLine line = layout.createLine();
        layout.endLayout();
        const QFontMetricsF metrics(font());
        known->second = metrics.inFontUcs4(c) && line.ascent() <= metrics.ascent() &&
                        line.descent() <= metrics.descent() && line.leading() <= metrics.leading();
    }
    return known->second;
}

qsizetype EchoLabel::nextBreak(qsizetype from)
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
        qsizetype found = finder.toNextBoundary();
        found = found < 0 ? size : windowStart + found;
        // A line also ends after the spaces that follow a word, whatever comes next.
        for (qsizetype i = std::max(clear, from + 1); i < std::min(found, windowEnd); ++i) {
            if (QChar::isSpace(m_echo[static_cast<std::size_t>(i - 1)]) &&
                !QChar::isSpace(m_echo[static_cast<std::size_t>(i)])) {
                found = i;
                break;
            }
        }
        // Near the window's end a break may depend on characters after it.
        const qsizetype sure = windowEnd == size ? windowEnd : windowEnd - scanLookahead;
        if (found <= sure && found < size) {
            clear = found;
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

bool EchoLabel::holdsPastSettled(qsizetype terminatorsFrom, qsizetype runFrom)
{
    const auto size = static_cast<qsizetype>(m_echo.size());
    // A U+009C starts another text, which the label shows if the first does not fit; a closing
    // bracket may pair with one that nothing closed before.
    const auto changesWhatShows = [this](char16_t c) {
        return c == u'\x9c' || (m_bracketsUnpaired && closesBracket(c));
    };
    if (std::any_of(m_echo.begin() + std::min(terminatorsFrom, size), m_echo.end(),
                    changesWhatShows))
        return false;
    m_terminatorsChecked = size;
    if (m_openRunChecked < 0)
        return true;
    qsizetype at = std::max<qsizetype>(runFrom, 0);
    if (at > 0 && at <= size && QChar::isHighSurrogate(m_echo[static_cast<std::size_t>(at - 1)]))
        --at; // a pair is read whole
    for (; at < size; ++at) {
        if (at >= m_openRunLimit) {
            m_openRunChecked = -1; // Qt starts another run here
            return true;
        }
        const qsizetype start = at;
        const char32_t c = characterAt(at, size);
        if (QChar::isHighSurrogate(c) && at + 1 == size && start == at)
            return false; // half a pair: known once the other half comes
        if (!goesOnInRun(c, m_openRunScript)) {
            m_openRunChecked = -1; // what follows is in runs of its own
            return true;
        }
        if (!keepsLineHeight(c))
            return false;
    }
    m_openRunChecked = size;
    return true;
}

void EchoLabel::paintEvent(QPaintEvent *)
{
    // Painted as a label paints its text, with the direction the whole echo has.
    QPainter painter(this);
    drawFrame(&painter);
    QStyleOption option;
    option.initFrom(this);
    style()->drawItemText(&painter, textRect(), textFlags(), option.palette, isEnabled(), m_shown,
                          foregroundRole());
}

void EchoLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    relayout();
}

void EchoLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        m_keepsLineHeight.clear();
        relayout();
    }
}

} // namespace riderar
