#pragma once

// SpeechChannel is one connection to the speech server the screen reader already speaks through
// (speech-dispatcher), talking its text protocol (SSIP) over the server's Unix socket. Nothing
// on it ever waits: it connects, writes and reads without blocking, never waits for a reply,
// and a server that does not take what it is sent, or answers with more than it was asked, is
// dropped and tried again a second later. So the window answers every key at its usual speed
// whatever the server does, and speech comes back by itself when the server does. It never
// starts a server: where none runs, nothing is said.

#include "speechvoice.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

class QSocketNotifier;

namespace riderar {

/// The language a piece of speech is in, so that the server picks a voice that can say it.
enum class SpeechLanguage
{
    Chinese,
    English
};

/// When the server says a message, against the screen reader's own speech: an important one
/// at once, cutting short what the screen reader is saying, which waits behind it; an ordinary
/// one after what the screen reader has to say.
enum class SpeechPriority
{
    Important,
    Message
};

class SpeechChannel : public QObject
{
    Q_OBJECT

public:
    /// How long the channel waits after a failed or dropped connection before it tries again.
    static constexpr int retryMs = 1000;
    /// What may wait unsent before the server counts as not reading: far more than a keystroke's
    /// words, far less than a socket's buffer.
    static constexpr qsizetype unsentLimit = 32 * 1024;
    /// What the server may send back beyond a short reply to each command before it counts as
    /// broken.
    static constexpr qsizetype replyAllowance = 4096;

    /// A channel to the server listening at \a socketPath, named \a component among this
    /// program's connections in the server's settings.
    SpeechChannel(QString socketPath, QByteArray component, QObject *parent = nullptr);
    ~SpeechChannel() override;

    /// Where the server listens: $SPEECHD_ADDRESS when it names a Unix socket, otherwise
    /// $XDG_RUNTIME_DIR/speech-dispatcher/speechd.sock. Empty when neither can be told.
    static QString defaultSocketPath();

    /// Connected and speaking while a screen reader runs; closed, and not tried again, while none
    /// does.
    void setActive(bool active);
    bool isActive() const { return m_active; }
    /// The learner's voice: applied to this connection now and after every reconnection.
    void setVoice(const SpeechVoice &voice);

    /// Queues \a text after what this channel has queued. A raised pitch marks a capital letter,
    /// as the screen reader says one.
    void say(const QString &text, SpeechLanguage language, SpeechPriority priority,
             bool raisedPitch = false);
    /// Drops what this channel has queued or is saying; other clients' speech goes on.
    void cancel();
    /// Drops what this channel has queued unless the server has begun to say it, which then
    /// goes on to its end. The server tells the channel when it begins and ends a message.
    void cancelUnlessSaying();
    /// Whether the server is saying a message of this channel's.
    bool isSaying() const { return m_saying; }
    /// Whether a message sent has yet to be taken into the server's queue: until it has, a
    /// message sent on another connection may be queued before it.
    bool hasUnqueued() const { return m_unqueued > 0; }

    bool isConnected() const { return m_socket >= 0 && !m_connecting; }
    /// Connections tried since the channel was made.
    int connectionAttempts() const { return m_attempts; }

Q_SIGNALS:
    void connectedChanged(bool connected);

private:
    bool tryToConnect();
    void finishConnecting();
    void established();
    void queueCommand(const QByteArray &command);
    void setting(QByteArray &current, const QByteArray &name, const QByteArray &value);
    void applyVoice();
    void flush();
    void readReplies();
    void takeReplyLine(const QByteArray &line);
    void drop();
    void scheduleRetry();
    void setNotifiers();

    QString m_socketPath;
    QByteArray m_component;
    bool m_active = false;
    SpeechVoice m_voice;

    int m_socket = -1;
    bool m_connecting = false;
    QSocketNotifier *m_readable = nullptr;
    QSocketNotifier *m_writable = nullptr;
    QTimer m_retry;
    QTimer m_connectTimeout;
    QElapsedTimer m_sinceAttempt;
    int m_attempts = 0;

    QByteArray m_unsent;
    qsizetype m_replyBudget = 0;
    QByteArray m_replyLine; ///< a reply line read in part
    bool m_saying = false;
    int m_unqueued = 0; ///< messages sent that the server has not said it queued
    // The settings the server holds for this connection, so that each is sent only as it changes.
    QByteArray m_language;
    QByteArray m_priority;
    QByteArray m_pitch;
};

} // namespace riderar
