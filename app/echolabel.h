#pragma once

#include "text.h"

#include <QLabel>

#include <memory>
#include <vector>

class QTextLayout;

namespace riderar {

/// Text as a plain label shows it: a label breaks lines at LF only, so each CR LF and each lone
/// CR becomes one.
QString labelLines(QString text);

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
    struct Part;

    void relayout();
    /// Lays out the lines from the echo's character `from` on, each at y as a label places it;
    /// returns where the next line starts, or the echo's end once the lines fill the label.
    qsizetype layOutLinesFrom(qsizetype from, qreal &y);
    /// Where the line that starts at `from` and overflows the label's width ends: at the first
    /// place after `from` where a line may break, or at the echo's end.
    qsizetype endOfLongWord(qsizetype from);
    bool isBelowTheLabel(qreal lineTop) const;

    Text m_echo;
    std::vector<std::unique_ptr<Part>> m_parts; // the laid-out lines, top to bottom
    /// Every echo that begins with m_echo's first m_settled characters shows the same lines;
    /// 0 where the lines that show may still change as the echo grows.
    qsizetype m_settled = 0;
    qsizetype m_read = 0;     // how far the last layout read into the echo
    qsizetype m_shownEnd = 0; // where the text of the lines laid out ends in the echo
    /// A word that runs on past the label's width: no line may break after m_wordStart and
    /// before m_wordClear.
    qsizetype m_wordStart = -1;
    qsizetype m_wordClear = -1;
    /// The last line that shows is such a word, laid out from m_openWord to m_openWordRead,
    /// and it runs on to the echo's end.
    qsizetype m_openWord = -1;
    qsizetype m_openWordRead = 0;
};

} // namespace riderar
