#include "speechchannel.h"

#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace riderar {

namespace {

constexpr char unixSocketPrefix[] = "unix_socket:";

QByteArray languageCode(SpeechLanguage language)
{
    return language == SpeechLanguage::Chinese ? QByteArrayLiteral("zh") : QByteArrayLiteral("en");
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

SpeechChannel::SpeechChannel(QObject *parent) : QObject(parent) {}

SpeechChannel::~SpeechChannel()
{
    disconnectFromServer();
}

QString SpeechChannel::socketPath()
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

bool SpeechChannel::ensureConnected()
{
    if (m_socket >= 0)
        return true;
    if (m_failed)
        return false;
    const QByteArray path = socketPath().toLocal8Bit();
    sockaddr_un address{};
    if (path.isEmpty() || std::size_t(path.size()) >= sizeof address.sun_path) {
        m_failed = true;
        return false;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 ||
        ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        if (fd >= 0)
            ::close(fd);
        m_failed = true; // no server: the screen reader is not speaking through one
        return false;
    }
    // Connected while blocking, which a local socket does at once; written to without.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    m_socket = fd;
    m_replies = new QSocketNotifier(qintptr(fd), QSocketNotifier::Read, this);
    connect(m_replies, &QSocketNotifier::activated, this, &SpeechChannel::readReplies);
    // The client's name is how the server's settings tell it apart; message priority keeps its
    // pieces in order and lets them wait while the screen reader's own are said.
    // Messages are SSML, so that a character can be marked as one to name: a module without
    // SSML gets the text with the markup taken out.
    send(QByteArrayLiteral("SET SELF CLIENT_NAME user:riderar-typing:practice\r\n"
                           "SET SELF PRIORITY MESSAGE\r\n"
                           "SET SELF SSML_MODE on\r\n"));
    return m_socket >= 0;
}

void SpeechChannel::setLanguage(SpeechLanguage language)
{
    const QByteArray code = languageCode(language);
    if (code == m_language)
        return;
    m_language = code;
    send("SET SELF LANGUAGE " + code + "\r\n");
}

void SpeechChannel::say(const QString &text, SpeechLanguage language)
{
    if (text.trimmed().isEmpty() || !ensureConnected())
        return;
    setLanguage(language);
    send("SPEAK\r\n" + messageBody(QStringLiteral("<speak>") + text.toHtmlEscaped() +
                                   QStringLiteral("</speak>")));
}

void SpeechChannel::sayCharacter(QChar character, SpeechLanguage language)
{
    if (character.isSpace() || character.isNull() || !ensureConnected())
        return;
    setLanguage(language);
    // Named as a character, as the server names a typed key: "a" is the letter, not the word.
    send("SPEAK\r\n" +
         messageBody(QStringLiteral("<speak><say-as interpret-as=\"characters\">") +
                     QString(character).toHtmlEscaped() + QStringLiteral("</say-as></speak>")));
}

void SpeechChannel::cancel()
{
    if (m_socket >= 0)
        send(QByteArrayLiteral("CANCEL SELF\r\n"));
}

void SpeechChannel::send(const QByteArray &commands)
{
    // The server reads commands as they come; a message too large for the socket's buffer
    // would be cut, and is dropped with the connection rather than said in part.
    const ssize_t written =
        ::send(m_socket, commands.constData(), std::size_t(commands.size()), MSG_NOSIGNAL);
    if (written != commands.size())
        disconnectFromServer();
}

void SpeechChannel::readReplies()
{
    // Replies only say that each command was taken; they are read so that the server never
    // waits on a full socket.
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::recv(m_socket, buffer, sizeof buffer, MSG_DONTWAIT);
        if (got > 0)
            continue;
        if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
            disconnectFromServer(); // the server has gone; a new one is tried at the next word
        return;
    }
}

void SpeechChannel::disconnectFromServer()
{
    if (m_replies) {
        // Possibly from within its own signal.
        m_replies->setEnabled(false);
        m_replies->deleteLater();
        m_replies = nullptr;
    }
    if (m_socket >= 0)
        ::close(m_socket);
    m_socket = -1;
    m_language.clear();
}

} // namespace riderar
