#include "speechchannel.h"

#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace riderar {

namespace {

constexpr char unixSocketPrefix[] = "unix_socket:";
// How long a connection may take to be accepted before it is dropped. A local socket connects
// at once or not at all; this only bounds a connection some other kernel keeps pending.
constexpr int connectTimeoutMs = 1000;
// What one wake-up reads of the server's replies, so that a server that never stops answering
// cannot keep the window from its own events.
constexpr qsizetype readPerWakeUp = 16 * 1024;
// A short reply ("225-123", "225 OK MESSAGE QUEUED") to each command, and to a message the
// events of its beginning and its end ("701-123", "701-4", "701 BEGIN").
constexpr qsizetype replyPerCommand = 256;
// No reply line is longer than this; a longer one is not the server's.
constexpr qsizetype replyLineLimit = 1024;

QByteArray languageCode(SpeechLanguage language)
{
    return language == SpeechLanguage::Chinese ? QByteArrayLiteral("zh") : QByteArrayLiteral("en");
}

QByteArray priorityName(SpeechPriority priority)
{
    return priority == SpeechPriority::Important ? QByteArrayLiteral("IMPORTANT")
                                                 : QByteArrayLiteral("MESSAGE");
}

// A message's lines as the protocol carries them: CR LF after each, a line of one dot ending
// the message, and a dot doubled where a line starts with one.
QByteArray messageBody(const QString &text)
{
    QByteArray body;
    const QList<QByteArray> lines = text.toUtf8().replace('\r', ' ').split('\n');
    for (const QByteArray &line : lines) {
        if (line.startsWith('.'))
            body += '.';
        body += line + "\r\n";
    }
    return body + ".\r\n";
}

} // namespace

SpeechChannel::SpeechChannel(QString socketPath, QByteArray component, QObject *parent)
    : QObject(parent), m_socketPath(std::move(socketPath)), m_component(std::move(component))
{
    m_retry.setSingleShot(true);
    m_retry.setInterval(retryMs);
    connect(&m_retry, &QTimer::timeout, this, &SpeechChannel::tryToConnect);
    m_connectTimeout.setSingleShot(true);
    m_connectTimeout.setInterval(connectTimeoutMs);
    connect(&m_connectTimeout, &QTimer::timeout, this, &SpeechChannel::drop);
}

SpeechChannel::~SpeechChannel()
{
    m_active = false;
    drop();
}

QString SpeechChannel::defaultSocketPath()
{
    const QByteArray address = qgetenv("SPEECHD_ADDRESS");
    if (address.startsWith(unixSocketPrefix))
        return QString::fromLocal8Bit(address.mid(int(sizeof unixSocketPrefix) - 1));
    if (!address.isEmpty())
        return {}; // a TCP address: the screen reader's own server is not this machine's
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.startsWith('/'))
        return {};
    return QString::fromLocal8Bit(runtime) + QStringLiteral("/speech-dispatcher/speechd.sock");
}

void SpeechChannel::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    if (active) {
        m_sinceAttempt.invalidate(); // a screen reader that has just started is heard at once
        tryToConnect();
    } else {
        drop();
    }
}

void SpeechChannel::setVoice(const SpeechVoice &voice)
{
    if (voice == m_voice)
        return;
    m_voice = voice;
    if (isConnected())
        applyVoice();
}

bool SpeechChannel::tryToConnect()
{
    if (!m_active || m_socket >= 0)
        return isConnected();
    // At most one attempt a second, however often there is something to say.
    if (m_sinceAttempt.isValid() && m_sinceAttempt.elapsed() < retryMs) {
        scheduleRetry();
        return false;
    }
    m_sinceAttempt.start();
    ++m_attempts;
    const QByteArray path = m_socketPath.toLocal8Bit();
    sockaddr_un address{};
    if (path.isEmpty() || std::size_t(path.size()) >= sizeof address.sun_path) {
        scheduleRetry();
        return false;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        scheduleRetry();
        return false;
    }
    // Never waits: a server whose queue of connections is full refuses at once (EAGAIN), as
    // does a path that is no socket, or one no server listens on.
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0) {
        m_socket = fd;
        established();
        return isConnected();
    }
    if (errno == EINPROGRESS) {
        m_socket = fd;
        m_connecting = true;
        setNotifiers();
        m_connectTimeout.start();
        return false;
    }
    ::close(fd);
    scheduleRetry();
    return false;
}

void SpeechChannel::finishConnecting()
{
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(m_socket, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) {
        drop();
        return;
    }
    m_connecting = false;
    m_connectTimeout.stop();
    established();
}

void SpeechChannel::established()
{
    m_connecting = false;
    m_replyBudget = replyAllowance;
    setNotifiers();
    // The client's name is how the server's settings tell the program's connections apart. The
    // server tells when it begins and ends each message, so that one it has begun is let be.
    queueCommand("SET SELF CLIENT_NAME user:riderar-typing:" + m_component + "\r\n");
    queueCommand(QByteArrayLiteral("SET SELF NOTIFICATION BEGIN on\r\n"
                                   "SET SELF NOTIFICATION END on\r\n"
                                   "SET SELF NOTIFICATION CANCEL on\r\n"));
    applyVoice();
    Q_EMIT connectedChanged(true);
}

void SpeechChannel::applyVoice()
{
    if (!m_voice.outputModule.isEmpty())
        queueCommand("SET SELF OUTPUT_MODULE " + m_voice.outputModule + "\r\n");
    queueCommand("SET SELF RATE " + QByteArray::number(m_voice.rate) + "\r\n");
    queueCommand("SET SELF VOLUME " + QByteArray::number(m_voice.volume) + "\r\n");
    m_pitch.clear(); // set with the next message, raised or not
}

void SpeechChannel::setting(QByteArray &current, const QByteArray &name, const QByteArray &value)
{
    if (current == value)
        return;
    current = value;
    queueCommand("SET SELF " + name + ' ' + value + "\r\n");
}

void SpeechChannel::say(const QString &text, SpeechLanguage language, SpeechPriority priority,
                        bool raisedPitch)
{
    if (text.trimmed().isEmpty() || !tryToConnect())
        return;
    setting(m_language, QByteArrayLiteral("LANGUAGE"), languageCode(language));
    setting(m_priority, QByteArrayLiteral("PRIORITY"), priorityName(priority));
    setting(m_pitch, QByteArrayLiteral("PITCH"),
            QByteArray::number(raisedPitch ? m_voice.capitalPitch : m_voice.pitch));
    queueCommand("SPEAK\r\n" + messageBody(text));
    if (isConnected())
        ++m_unqueued;
}

void SpeechChannel::cancel()
{
    if (isConnected())
        queueCommand(QByteArrayLiteral("CANCEL SELF\r\n"));
}

void SpeechChannel::cancelUnlessSaying()
{
    if (!m_saying)
        cancel();
}

void SpeechChannel::queueCommand(const QByteArray &command)
{
    if (!isConnected())
        return;
    m_unsent += command;
    m_replyBudget += replyPerCommand;
    flush();
}

void SpeechChannel::flush()
{
    while (!m_unsent.isEmpty()) {
        const ssize_t written = ::send(m_socket, m_unsent.constData(), std::size_t(m_unsent.size()),
                                       MSG_NOSIGNAL | MSG_DONTWAIT);
        if (written > 0) {
            m_unsent.remove(0, written);
            continue;
        }
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        drop(); // the server has gone
        return;
    }
    // A server that does not read what it is sent will not say it in time either.
    if (m_unsent.size() > unsentLimit) {
        drop();
        return;
    }
    if (m_writable)
        m_writable->setEnabled(!m_unsent.isEmpty());
}

void SpeechChannel::readReplies()
{
    // Replies say that each command was taken, and events when a message begins and ends. No
    // more of them are read than the commands sent call for, so that a server that never stops
    // sending cannot keep the window from its own events.
    char buffer[4096];
    qsizetype read = 0;
    while (read < readPerWakeUp) {
        const ssize_t got = ::recv(m_socket, buffer, sizeof buffer, MSG_DONTWAIT);
        if (got > 0) {
            read += got;
            m_replyBudget -= got;
            if (m_replyBudget < 0) {
                drop(); // a server that answers what it was never asked
                return;
            }
            for (const char *c = buffer; c < buffer + got; ++c) {
                if (*c != '\n') {
                    if (m_replyLine.size() < replyLineLimit)
                        m_replyLine += *c;
                    continue;
                }
                takeReplyLine(m_replyLine);
                m_replyLine.clear();
            }
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
            drop(); // the server has gone
        return;
    }
}

void SpeechChannel::takeReplyLine(const QByteArray &line)
{
    // An event's last line: "701 BEGIN", "702 END", "703 CANCELED".
    if (line.startsWith("701 "))
        m_saying = true;
    else if (line.startsWith("702 ") || line.startsWith("703 "))
        m_saying = false;
    // A message taken into the queue: "225 OK MESSAGE QUEUED". A refusal ("3xx", "4xx",
    // "5xx") leaves no telling which command it answers; nothing more is waited for then.
    else if (line.startsWith("225 ") && m_unqueued > 0)
        --m_unqueued;
    else if (line.size() > 3 && line.at(3) == ' ' && line.at(0) >= '3' && line.at(0) <= '5')
        m_unqueued = 0;
}

void SpeechChannel::setNotifiers()
{
    if (!m_readable) {
        m_readable = new QSocketNotifier(qintptr(m_socket), QSocketNotifier::Read, this);
        connect(m_readable, &QSocketNotifier::activated, this, &SpeechChannel::readReplies);
        m_writable = new QSocketNotifier(qintptr(m_socket), QSocketNotifier::Write, this);
        connect(m_writable, &QSocketNotifier::activated, this, [this] {
            if (m_connecting)
                finishConnecting();
            else
                flush();
        });
    }
    m_readable->setEnabled(!m_connecting);
    m_writable->setEnabled(m_connecting || !m_unsent.isEmpty());
}

void SpeechChannel::drop()
{
    const bool wasConnected = isConnected();
    for (QSocketNotifier *notifier : {m_readable, m_writable}) {
        if (notifier) {
            // Possibly from within its own signal.
            notifier->setEnabled(false);
            notifier->deleteLater();
        }
    }
    m_readable = m_writable = nullptr;
    if (m_socket >= 0)
        ::close(m_socket);
    m_socket = -1;
    m_connecting = false;
    m_unqueued = 0;
    m_connectTimeout.stop();
    m_unsent.clear();
    m_replyLine.clear();
    m_saying = false;
    m_language.clear();
    m_priority.clear();
    m_pitch.clear();
    if (wasConnected)
        Q_EMIT connectedChanged(false);
    scheduleRetry();
}

void SpeechChannel::scheduleRetry()
{
    if (!m_active) {
        m_retry.stop();
        return;
    }
    if (!m_retry.isActive()) {
        const qint64 since = m_sinceAttempt.isValid() ? m_sinceAttempt.elapsed() : retryMs;
        m_retry.start(static_cast<int>(std::max<qint64>(0, retryMs - since)) + 1);
    }
}

} // namespace riderar
