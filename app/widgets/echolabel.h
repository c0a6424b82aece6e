#pragma once

#include "text.h"

#include <QLabel>

#include <unordered_map>
#include <utility>
#include <vector>

namespace riderar {

/// The echo of what was typed: a top-aligned, word-wrapped plain-text label, in which CR LF
/// and a lone CR start a new line. It keeps the whole echo, which a key held on a character
/// without a key button grows without end, but lays out and paints only the lines that show,
/// as a label with the whole text would show them. A keystroke that changes nothing in those
/// lines costs no layout at all, so a keystroke costs the same however long the echo is.
class EchoLabel : public QLabel
{
    Q_OBJECT

public:
    explicit EchoLabel(QWidget *parent = nullptr);
    ~EchoLabel() override;

    /// The whole echo, exactly as last set.
    const Text &echo() const { return m_echo; }
    void setEcho(Text echo);

    /// The echo as a plain label shows it: each CR LF or lone CR a line feed.
    static QString onScreen(TextView echo);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct Shown;

    void relayout();
    /// What to hand the label's painting for the echo's characters [from, to) to show as the
    /// whole would: a start of it that ends well past the lines that show.
    QString shownOf(qsizetype from, qsizetype to, bool &fits);
    /// Cuts the line at `lineStart`, wider than the label, short after `end`; false where
    /// the rest is still to be laid out from `tail` on.
    bool cutShort(qsizetype lineStart, qsizetype end, qsizetype to,
                  std::vector<std::pair<qsizetype, qsizetype>> &kept, std::vector<qsizetype> &joins,
                  qsizetype &tail);
    void findDirection();
    /// How far a label's layout of the echo's characters [from, to) reads past `end` for the
    /// lines that show, which end at `visibleEnd`: for the height of their runs of text, and for
    /// the order of their characters by direction. At most `end` where nothing past it counts.
    qsizetype runsReach(qsizetype visibleEnd, qsizetype end, qsizetype to);
    qsizetype orderReach(qsizetype from, qsizetype visibleEnd, qsizetype to, const QString &shown);
    /// The start of a text to paint, `shown`, ending at `end` of the echo's characters
    /// [from, to), made to take the script it takes in the whole.
    QString withLeadingScript(QString shown, qsizetype end, qsizetype to);
    /// Whether a character of the echo in [from, to) has a script of its own.
    bool hasScript(qsizetype from, qsizetype to) const;
    /// Whether the echo's characters [from, to) are all in the run of text of the first.
    bool inOneRun(qsizetype from, qsizetype to) const;
    /// The character at `at`, moving `at` to the low half of a pair that ends before `to`.
    char32_t characterAt(qsizetype &at, qsizetype to) const;
    /// Whether every character of the echo in [from, to) leaves a line of the label's own font
    /// as tall as it is.
    bool ownFontHas(qsizetype from, qsizetype to) const;
    /// Whether, in a right-to-left echo, the characters [from, to) keep its order and none is
    /// a space: the end of a line wider than the label then shows nowhere, as spaces at the end
    /// of a line would not.
    bool staysRightToLeft(qsizetype from, qsizetype to) const;
    bool keepsLineHeight(char32_t c) const;
    /// The first place after `from` where a line may break, or the echo's end.
    qsizetype nextBreak(qsizetype from);
    /// Whether what the last layout found still holds for the new echo past what it compared:
    /// no new U+009C, no closing bracket where brackets were left unpaired, and the open run
    /// (if any) still in the fonts it had.
    bool holdsPastSettled(qsizetype terminatorsFrom, qsizetype runFrom);
    int textFlags() const;
    QRect textRect() const;

    Text m_echo;
    QString m_shown;          // the start of the echo that is painted, in the label's form
    qsizetype m_shownEnd = 0; // where the text of the lines that show ends in the echo
    bool m_rightToLeft = false;
    qsizetype m_directionRead = 0; // how far findDirection read
    int m_directionState = 0;
    /// Every echo that begins with m_echo's first m_settled characters shows the same;
    /// 0 where what shows may still change as the echo grows.
    qsizetype m_settled = 0;
    qsizetype m_read = 0; // how far the last layout read into the echo
    /// A line that overflows the label runs from m_openWord to the echo's end, read up to
    /// m_openWordRead; no line may break after m_wordStart and before m_wordClear.
    qsizetype m_openWord = -1;
    qsizetype m_openWordRead = 0;
    qsizetype m_openWordFont = 0; // how far the open word is known to be in the label's font
    qsizetype m_wordStart = -1;
    qsizetype m_wordClear = -1;
    /// No character of the echo has a script of its own: the first one typed sets the script
    /// of all that shows.
    bool m_scriptOpen = false;
    /// The run of text that reaches into the lines that show runs on to the echo's end, all of it
    /// in the label's font and of m_openRunScript, checked up to m_openRunChecked: what shows
    /// stays while the characters after that keep the line height, or until one ends the run.
    /// -1 where no such run is open.
    qsizetype m_openRunChecked = -1;
    qsizetype m_openRunLimit = 0; // where Qt would start another run of it
    QChar::Script m_openRunScript = QChar::Script_Common;
    /// The order of what shows was settled with brackets that nothing closed: a closing bracket
    /// typed after them may pair with one.
    bool m_bracketsUnpaired = false;
    /// How far the echo is known to hold no U+009C that the last layout did not see.
    qsizetype m_terminatorsChecked = 0;
    /// Characters measured for keepsLineHeight, with the answer, for the label's font.
    mutable std::unordered_map<char32_t, bool> m_keepsLineHeight;
};

} // namespace riderar
