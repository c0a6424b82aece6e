#pragma once

// PracticeSpeech is what the practice window says to a learner who cannot see it, and when.
// The window hands it each keystroke, the start of a passage, the reset and the learner's
// requests; from where the practice stands before and after, it works out what is said:
// - after a correct key, the next character to type, said at once, over the screen reader's
//   echo of the key, and cut short by the next key, so that nothing is said for a place the
//   learner has typed past;
// - after a wrong key, or a key that passed characters without typing them, that it was wrong
//   and what was passed, then the next character; after Backspace, the character now due;
// - where a line ends, Enter;
// - a new passage with its first line; the reset;
// - on a key of its own (spokenKeys()): the scores (F2); where the learner is, the rest of the
//   word and the line (F3); the fingers for the next character (F4).
// What must be heard however fast the learner types (a wrong key, a line end) goes where no
// keystroke cuts it. The program's own words follow the desktop's language, Chinese or English;
// the passage's characters, their names and its lines are English, and each piece of speech
// carries its language. What is said of a wrong key, a new passage, the reset, the scores and
// where the learner is also goes to a braille display, as the screen reader's own messages do
// (flashed()), for a learner who reads rather than hears; with the screen reader's speech off
// nothing is said, and the display gets it all.

#include "keyarrival.h"
#include "phrase.h"
#include "practicecontrols.h"
#include "speechoutput.h"
#include "text.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace riderar {

/// Where the practice stands, as the window shows it.
struct PracticeMoment
{
    const Text *passage = nullptr; ///< the passage shown, with CR LF between its lines
    int position = 0;              ///< the next character to type in it
    float wrongCount = 0;          ///< wrong keystrokes scored so far
    int passageNumber = 0;         ///< how many passages have been shown, which tells a new one
};

class PracticeSpeech : public QObject
{
    Q_OBJECT

public:
    /// A score as its display shows it: the caption of its frame, its value, and how it is said
    /// in English, with %1 for the value.
    struct ShownScore
    {
        QString caption;
        QString value;
        std::u16string_view english;
        ScoreDisplay display = ScoreDisplay::WordsPerMin;
    };

    /// What the window shows when the learner asks with a key of its own: where the practice
    /// stands, and the scores in the order F2 says them.
    struct Asked
    {
        PracticeMoment now;
        QList<ShownScore> scores;
    };
    /// A key of its own that the learner presses anywhere in the window, and what it says.
    struct SpokenKey
    {
        int key; ///< a Qt::Key
        void (PracticeSpeech::*say)(const Asked &);
    };
    /// Every key that says something on its own, which the window makes its shortcuts from.
    static std::span<const SpokenKey> spokenKeys();

    /// Speaks through the screen reader's speech server while a screen reader runs.
    explicit PracticeSpeech(QObject *parent = nullptr);
    /// Speaks through \a output instead, as the tests do.
    explicit PracticeSpeech(SpeechOutput &output, QObject *parent = nullptr);
    ~PracticeSpeech() override;

    /// A screen reader runs, so what is said is heard.
    bool isSpeaking() const { return m_output->isActive(); }

    /// How the program names a character, in English: a letter or a digit is itself, and the
    /// speech server names it; space, punctuation and the line end (CR) by their names.
    static QString nameOf(QChar character);

    /// How long a keystroke's words wait before they go to the speech server, from when the key
    /// reached the program. The screen reader echoes the key as it lets the window have it
    /// (Orca 43, which the toolkit asks first), or a moment after (Orca 48, which reads keys
    /// from the X server); the server cuts that echo short for the program's important words
    /// only once it has begun to say it, and words that come first would be said before it.
    static constexpr int echoWaitMs = 25;
    /// How long they wait at least once the window has the key: a screen reader that held the
    /// key up has sent its echo by then, and the server begins it within a few milliseconds.
    static constexpr int echoWaitLeastMs = 10;
    /// How long a keystroke's words wait when its key reached the program \a sinceKey
    /// milliseconds ago; all of echoWaitMs where that is not known.
    static int echoWaitAfter(std::optional<qint64> sinceKey);
    /// How long a hint waits after a cue, so that the cue reaches the server first, and how
    /// often it looks again whether the server has queued the cue.
    static constexpr int cueLeadMs = 10;
    /// How long at most a hint waits for the server to queue the cue before it.
    static constexpr int cueQueuedWaitMs = 1000;

    /// The codes of the keys that are not characters, as the window hands them on.
    static constexpr char16_t backspaceKey = 8;
    static constexpr char16_t enterKey = 13;

    /// A keystroke of \a key (a character, Enter, Backspace, Escape, ...) is about to be
    /// handled: what is still being said for the one before, but for a wrong key or a line end,
    /// is cut short.
    void keystrokeBegins(const PracticeMoment &now, char16_t key);
    /// The keystroke brings up something that takes the focus (the warning) before it has been
    /// handled: what it did is said now, before the screen reader reads what came up.
    void keystrokeInterrupted(const PracticeMoment &now);
    /// A warning came up with these words: they are said where no key cuts them, after what
    /// the key that brought it did. False where nothing is said (no screen reader, or its
    /// speech off), so that the window leaves them to the screen reader.
    bool sayWarning(const QString &words, bool chinese);
    /// The keystroke has been handled, nested ones included: says what it made due.
    void keystrokeEnded(const PracticeMoment &now);
    /// A new passage, with its first line and its first character.
    void passageStarted(const PracticeMoment &now);
    void scoresReset();
    /// F2: the scores in the order given, in one message.
    void sayScores(const Asked &asked);
    /// How a score is said: in Chinese, its caption and its value, a unit in the caption ("%")
    /// after the value; in English, its own words.
    static QString wordsFor(const ShownScore &score, bool chinese);
    /// F3: where the learner is: the rest of the word being typed, spelt, or the next
    /// character, and then the line.
    void sayWhereYouAre(const Asked &asked);
    /// F4: the finger for the next character, with the one on Shift first where Shift is held.
    void sayFinger(const Asked &asked);
    /// How the fingers for \a character are said; empty where no key types it.
    static QString fingerWords(QChar character, bool chinese);

    /// What a key typed before any passage is shown brings: how to start one.
    static QString howToStart(bool chinese);

Q_SIGNALS:
    void speakingChanged(bool speaking);
    /// Words for a braille display: shown for \a ms milliseconds, or until the next key where
    /// \a ms is negative, then the passage line again.
    void flashed(const QString &text, int ms);

private:
    using Lane = SpeechOutput::Lane;

    struct Words
    {
        Lane lane;
        QString text;
        bool chinese = false;
        SpeechPriority priority = SpeechPriority::Important;
        bool raisedPitch = false;
    };

    void say(Lane lane, const QString &text, bool chinese, SpeechPriority priority,
             bool raisedPitch = false);
    /// Words of a keystroke, which wait for the screen reader's echo of it.
    void sayAfterEcho(Words words);
    void prepareEchoWait();
    void handOver();
    void dropWaiting();
    /// Sends the cues still waiting for the echo at once, and cuts every hint short.
    void sendCuesDropHints();
    void announce(const QString &text, bool chinese, bool raisedPitch = false);
    /// The program's own words, said and shown in the desktop's language.
    void announceOwn(const Phrase &phrase);
    void sayNext(const PracticeMoment &now);
    void sayMissed(const QList<QChar> &missed);
    /// What the keystroke passed without typing it, said as wrong; nothing after Backspace.
    void sayWhatWasMissed(const PracticeMoment &now, bool newPassage);
    /// What the keystroke passed without typing it, in passage order.
    QList<QChar> missedBy(const PracticeMoment &now, bool newPassage) const;
    void flash(const QString &text);
    /// Where a keystroke of \a key (0: none to judge) starts from, for what it did.
    void rememberStart(const PracticeMoment &now, char16_t key);
    /// The common start of everything asked for: nothing without a screen reader; the voice
    /// read again; what still waits for the keystroke before sent or dropped.
    bool beginAsked();

    SpeechOutput *m_output = nullptr;
    std::vector<Words> m_waiting;
    QTimer m_echoWait;
    KeyArrival m_keyArrival;
    QElapsedTimer m_cueSent; ///< since the last cue was sent
    bool m_chinese = false;
    // Read as a keystroke begins: the key, the passage and the place it starts from, and the
    // counts that tell what it did.
    char16_t m_key = 0;
    Text m_passageText;
    int m_positionBefore = 0;
    QChar m_due;
    float m_wrongBefore = 0;
    int m_passageBefore = 0;
};

} // namespace riderar
