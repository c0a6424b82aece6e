#pragma once

// PracticeSpeech is what the practice window says to a learner who cannot see it. While a
// screen reader runs, it speaks through the screen reader's own speech server, after the
// screen reader's echo of the typed key: the next character to type, first; a short cue
// before it after a wrong key; the line end by name; a new passage with its first line; the
// reset of the scores; and the five scores when asked. Its own words follow the desktop's
// language, Chinese or English, and each piece of speech carries its language, so that the
// passage's characters are said in English and Chinese words in Chinese. While no screen
// reader runs, it says nothing and costs nothing.

#include <QObject>
#include <QString>
#include <QTimer>

#include <vector>

namespace riderar {

class ScreenReaderWatch;
class SpeechChannel;

class PracticeSpeech : public QObject
{
    Q_OBJECT

public:
    /// The five scores in the order the window shows them, as their displays show them.
    struct Scores
    {
        QString wordsPerMinute, correctWords, correctedWords, typedWords, accuracy;
    };

    explicit PracticeSpeech(QObject *parent = nullptr);
    ~PracticeSpeech() override;

    /// A screen reader runs and this speaks.
    bool isSpeaking() const;

    /// Whether the desktop's language, as a screen reader takes it from the locale, is
    /// Chinese: LANGUAGE, LC_ALL, LC_MESSAGES and LANG in gettext's order.
    static bool desktopIsChinese();

    /// How long after a keystroke its words are handed to the speech server. A screen reader
    /// that reads keys from the X server itself (Orca 48) echoes the key only after the window
    /// has handled it; the words wait for that echo, and since they would be queued behind it
    /// anyway, the learner hears them no later.
    static constexpr int echoWaitMs = 150;

    /// A new keystroke: what is still waiting or being said for the one before is dropped.
    void interrupt();
    /// \a next is the next character to type, a CR for a line end; nothing is said for a null
    /// one. \a wrong puts the cue for a wrong key before it.
    void sayNext(QChar next, bool wrong);
    void sayPassageStart(const QString &firstLine, QChar first);
    void sayScoresReset();
    void sayScores(const Scores &scores);

    /// How the next character is named: the character itself for a letter or a digit (the
    /// speech server names it), otherwise its name in the desktop's language. Empty for a null.
    static QString nameOf(QChar character, bool chinese);

Q_SIGNALS:
    void speakingChanged(bool speaking);

private:
    struct Words
    {
        QString text;
        bool chinese = false;
        bool character = false; ///< one character, to be named
    };

    void setScreenReaderRunning(bool running);
    void sayName(QChar character);
    void sayOwn(const QString &chinese, const QString &english);
    void queue(Words words);
    void handOver();

    ScreenReaderWatch *m_watch = nullptr;
    SpeechChannel *m_channel = nullptr;
    bool m_chinese = false;
    std::vector<Words> m_waiting;
    QTimer m_echoWait;
};

} // namespace riderar
