#pragma once

// PracticeForm is the program's one window. It builds every control from the layout tables,
// owns the one PracticeState and hands each event of its controls to the PracticeEngine. The
// engine acts back on the controls only through the PracticeControls operations below, so the
// same engine runs against a scripted fake in the tests.

#include "practicecontrols.h"
#include "practiceengine.h"
#include "practicespeech.h"
#include "practicestate.h"

#include <QWidget>

#include <array>
#include <utility>
#include <vector>

class QButtonGroup;
class QCloseEvent;
class QLabel;
class QShortcut;
class QShowEvent;
class QTimer;

namespace riderar {

class AccessibleUpdateFilter;
class CommandButton;
class EchoLabel;
class FlatButton;
class PassageAnnouncer;
class PassageBox;

class PracticeForm : public QWidget, public PracticeControls
{
    Q_OBJECT

public:
    explicit PracticeForm(QWidget *parent = nullptr);
    ~PracticeForm() override;

    const PracticeState &state() const { return m_state; }
    const PracticeEngine &engine() const { return m_engine; }

    // PracticeControls
    const Text &echo() const override;
    void setEcho(Text caption) override;
    Text passageText() const override;
    void setPassageText(const Text &text) override;
    void focusPassage() override;
    void setPassageSelStart(std::int16_t p) override;
    void setPassageSelLength(std::int16_t n) override;
    void setMinuteTimerOn(bool on) override;
    void setScoreCaption(ScoreDisplay display, const Text &caption) override;
    bool setKeyColour(std::int16_t index, KeyColour colour) override;
    float secondsSinceMidnight() override;
    void processPendingEvents() override;
    void showMessageBox(const Text &prompt, const Text &title, int style) override;

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    /// The controls that take the focus, each with its place in the Tab order.
    using TabStops = std::vector<std::pair<int, QWidget *>>;

    void buildFrames();
    void buildControls(TabStops &tabStops);
    void buildKeyboard(TabStops &tabStops);
    static void setTabOrder(TabStops tabStops);
    void connectEvents();
    void prepareSpeech();
    /// Runs a keystroke's handler and then, while a screen reader runs, says what comes next.
    /// Runs the handler of a keystroke of \a code, and has the speech say what it did.
    template <typename Handler> void runKeystroke(int code, Handler &&handler);
    /// Where the practice stands, for what is said.
    PracticeMoment moment() const;
    void sayScores();
    QWidget *container(std::string_view name);

    PracticeState m_state;
    PracticeEngine m_engine{m_state, *this};
    bool m_activated = false;
    /// The words the window adds for a screen reader are Chinese, or else English.
    const bool m_chineseWords;
    bool m_activationRequested = false;

    PassageBox *m_passageBox = nullptr;
    EchoLabel *m_echo = nullptr;
    QTimer *m_minuteTimer = nullptr;
    std::array<QLabel *, scoreDisplayCount> m_scoreLabels{};
    std::array<FlatButton *, 127> m_keys{}; // Keys by index; empty where no button has it
    QButtonGroup *m_keysGroup = nullptr;
    QButtonGroup *m_levelGroup = nullptr;
    CommandButton *m_startButton = nullptr;
    CommandButton *m_resetButton = nullptr;
    CommandButton *m_exitButton = nullptr;
    PracticeSpeech *m_speech = nullptr;
    AccessibleUpdateFilter *m_quietUpdates = nullptr;
    PassageAnnouncer *m_passageAnnouncer = nullptr;
    QShortcut *m_scoresKey = nullptr;
    QShortcut *m_whereKey = nullptr;
};

} // namespace riderar
