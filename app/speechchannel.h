#pragma once

// SpeechChannel speaks through the speech server the screen reader already uses
// (speech-dispatcher), with the learner's own voice and rate. It talks the server's text
// protocol over its socket without waiting for replies, so a keystroke never blocks on speech,
// and it never starts a server: where none runs, nothing is said.

#include <QByteArray>
#include <QObject>
#include <QString>

class QSocketNotifier;

namespace riderar {

/// The language a piece of speech is in, so that the server picks a voice that can say it.
enum class SpeechLanguage
{
    Chinese,
    English
};

class SpeechChannel : public QObject
{
    Q_OBJECT

public:
    explicit SpeechChannel(QObject *parent = nullptr);
    ~SpeechChannel() override;

    /// Where the server listens: $SPEECHD_ADDRESS when it names a Unix socket, otherwise
    /// $XDG_RUNTIME_DIR/speech-dispatcher/speechd.sock. Empty when neither can be told.
    static QString socketPath();

    /// Queues \a text after whatever this channel is saying.
    void say(const QString &text, SpeechLanguage language);
    /// Queues one character, marked to be named as a character rather than read as a word.
    void sayCharacter(QChar character, SpeechLanguage language);
    /// Drops what this channel has queued or is saying; other clients' speech goes on.
    void cancel();

    bool isConnected() const { return m_socket >= 0; }

private:
    bool ensureConnected();
    void setLanguage(SpeechLanguage language);
    void send(const QByteArray &commands);
    void readReplies();
    void disconnectFromServer();

    int m_socket = -1;
    QSocketNotifier *m_replies = nullptr;
    QByteArray m_language;
    bool m_failed = false;
};

} // namespace riderar
