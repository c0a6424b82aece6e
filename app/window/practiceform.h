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
class OptionButton;
class PassageAnnouncer;
class PassageBox;
class PictureBox;
class SpeechOutput;
struct ControlSpec;

class PracticeForm : public QWidget, public PracticeControls
{
    Q_OBJECT

public:
    /// Speaks through the screen reader's speech server while a screen reader runs.
    explicit PracticeForm(QWidget *parent = nullptr);
    /// Speaks through \a output instead, which outlives the window: the window tests press the
    /// spoken keys with a recording fake.
    explicit PracticeForm(SpeechOutput &output, QWidget *parent = nullptr);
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

    PracticeForm(SpeechOutput *output, QWidget *parent);

    void buildFrames();
    void buildControls(TabStops &tabStops);
    /// The control of a row of the layout's table; null for the timer, which is no widget.
    QWidget *buildControl(const ControlSpec &row, QWidget *parent);
    PassageBox *buildPassageBox(const ControlSpec &row, QWidget *parent) const;
    EchoLabel *buildEcho(QWidget *parent) const;
    static QTimer *buildMinuteTimer(const ControlSpec &row, QWidget *parent);
    OptionButton *buildLevelOption(const ControlSpec &row, QWidget *parent);
    static CommandButton *buildCommandButton(const ControlSpec &row, QWidget *parent);
    QLabel *buildLabel(const ControlSpec &row, QWidget *parent);
    PictureBox *buildPicture(const ControlSpec &row, QWidget *parent) const;
    void buildKeyboard(TabStops &tabStops);
    static void setTabOrder(TabStops tabStops);
    void connectEvents();
    /// The speech through \a output, or the screen reader's where none is given, and the keys
    /// that say something on their own.
    void prepareSpeech(SpeechOutput *output);
    /// The spoken keys and the quiet passage box while a screen reader runs, not otherwise.
    void followSpeaking(bool speaking);
    /// Runs the handler of a keystroke of \a code, and has the speech say what it did.
    template <typename Handler> void runKeystroke(int code, Handler &&handler);
    /// Where the practice stands, for what is said.
    PracticeMoment moment() const;
    /// Where the practice stands and the scores, for a spoken key.
    PracticeSpeech::Asked asked() const;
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
    std::vector<QShortcut *> m_spokenKeys;
};

} // namespace riderar
