/*
 * Runs a Unix-socket server inside the test's event loop that stands in for the speech server. The
 * constructor binds and listens; a notifier on the listener calls accept, which wraps each
 * connection in a Client and, by behaviour, adds notifiers that call read or flood. read splits
 * bytes into lines for take, which answers commands and gathers each SPEAK message up to a lone
 * dot. close shuts a client's socket but keeps its Client in the list, so a socket of -1 marks it
 * closed.
 */
#include "fakespeechserver.h"

#include <QFile>
#include <QSocketNotifier>

#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace riderar::testing {

FakeSpeechServer::FakeSpeechServer(QString path, Behaviour behaviour, QObject *parent)
    : QObject(parent), m_path(std::move(path)), m_behaviour(behaviour)
{
    // Non-blocking, so accept4 and recv never stall the test's thread.
    m_listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path8 = QFile::encodeName(m_path);
    // The copy stops a byte short of sun_path's end, so the zeroed address keeps its terminator.
    std::memcpy(address.sun_path, path8.constData(),
                std::min(sizeof address.sun_path - 1, std::size_t(path8.size())));
    if (::bind(m_listener, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 ||
        ::listen(m_listener, behaviour == Behaviour::NeverAccept ? 0 : 16) != 0) {
        qFatal("the fake speech server cannot listen at %s", path8.constData());
    }
    // NeverAccept gets no notifier, so connections stay in the queue and are never taken.
    if (behaviour == Behaviour::NeverAccept)
        return;
    m_incoming = new QSocketNotifier(qintptr(m_listener), QSocketNotifier::Read, this);
    connect(m_incoming, &QSocketNotifier::activated, this, &FakeSpeechServer::accept);
}

FakeSpeechServer::~FakeSpeechServer()
{
    stop();
}

void FakeSpeechServer::stop()
{
    for (auto &client : m_clients)
        close(*client);
    if (m_incoming)
        m_incoming->setEnabled(false);
    if (m_listener >= 0) {
        ::close(m_listener);
        m_listener = -1;
        QFile::remove(m_path);
    }
}

int FakeSpeechServer::connectionsOpen() const
{
    // Open at both ends: the client may have closed one the server never reads.
    return int(std::count_if(m_clients.begin(), m_clients.end(), [](const auto &client) {
        if (client->socket < 0)
            return false;
        // With a timeout of 0, poll returns 0 only when the peer has not hung up and no error is
        // pending.
        pollfd hangUp{client->socket, POLLRDHUP, 0};
        return ::poll(&hangUp, 1, 0) == 0;
    }));
}

void FakeSpeechServer::accept()
{
    const int socket = ::accept4(m_listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (socket < 0)
        return;
    // Counts every accepted connection, including ones closed later.
    ++m_taken;
    auto client = std::make_unique<Client>();
    client->socket = socket;
    // The Client is heap-owned by m_clients and never erased, so this pointer stays valid as the
    // vector grows.
    Client *raw = client.get();
    // NeverRead gets no read notifier, so what the peer sends piles up unread.
    if (m_behaviour != Behaviour::NeverRead) {
        client->readable = new QSocketNotifier(qintptr(socket), QSocketNotifier::Read, this);
        connect(client->readable, &QSocketNotifier::activated, this, [this, raw] { read(*raw); });
    }
    if (m_behaviour == Behaviour::Flood) {
        client->writable = new QSocketNotifier(qintptr(socket), QSocketNotifier::Write, this);
        connect(client->writable, &QSocketNotifier::activated, this, [this, raw] { flood(*raw); });
    }
    m_clients.push_back(std::move(client));
}

void FakeSpeechServer::read(Client &client)
{
    char buffer[4096];
    const ssize_t got = ::recv(client.socket, buffer, sizeof buffer, MSG_DONTWAIT);
    if (got <= 0) {
        // 0 means the peer closed; an error other than EAGAIN or EINTR closes too.
        if (got == 0 || (errno != EAGAIN && errno != EINTR))
            close(client);
        return;
    }
    m_received.append(buffer, got);
    // The loop stops once take closes the client, so the rest is dropped; a line without its
    // newline stays in client.line for the next read.
    for (ssize_t i = 0; i < got && client.socket >= 0; ++i) {
        if (buffer[i] != '\n') {
            client.line += buffer[i];
            continue;
        }
        if (client.line.endsWith('\r'))
            client.line.chop(1);
        // Copied before clearing, as take receives a reference.
        const QByteArray line = client.line;
        client.line.clear();
        take(client, line);
    }
}

void FakeSpeechServer::take(Client &client, const QByteArray &line)
{
    auto answer = [&client](const char *reply) {
        (void)::send(client.socket, reply, std::strlen(reply), MSG_NOSIGNAL | MSG_DONTWAIT);
    };
    if (client.inMessage) {
        // CloseMidMessage closes on the first line after SPEAK.
        if (m_behaviour == Behaviour::CloseMidMessage) {
            close(client);
            return;
        }
        if (line == ".") {
            client.inMessage = false;
            m_messages.append(QString::fromUtf8(client.message));
            client.message.clear();
            answer("225-1\r\n225 OK MESSAGE QUEUED\r\n");
            return;
        }
        if (!client.message.isEmpty())
            client.message += '\n';
        // Lines are joined with newlines, and a leading doubled dot loses one dot, so "..x" is
        // kept as ".x".
        client.message += line.startsWith("..") ? line.mid(1) : line;
        return;
    }
    if (line.compare("SPEAK", Qt::CaseInsensitive) == 0) {
        client.inMessage = true;
        answer("230 OK RECEIVING DATA\r\n");
        return;
    }
    answer("200 OK\r\n");
}

void FakeSpeechServer::flood(Client &client)
{
    // 8192 copies of the 8-byte reply make 65536 bytes a try; send may take only part, and m_sent
    // adds what it took.
    static const QByteArray replies = QByteArray("200 OK\r\n").repeated(8192);
    const ssize_t written = ::send(client.socket, replies.constData(), std::size_t(replies.size()),
                                   MSG_NOSIGNAL | MSG_DONTWAIT);
    if (written > 0)
        m_sent += written;
    else if (errno != EAGAIN && errno != EINTR)
        close(client);
}

void FakeSpeechServer::sendToAll(const QByteArray &line)
{
    for (auto &client : m_clients) {
        if (client->socket >= 0)
            (void)::send(client->socket, line.constData(), std::size_t(line.size()),
                         MSG_NOSIGNAL | MSG_DONTWAIT);
    }
}

void FakeSpeechServer::close(Client &client)
{
    for (QSocketNotifier *notifier : {client.readable, client.writable}) {
        if (notifier) {
            notifier->setEnabled(false);
            // deleteLater, as close can run from within the notifier's own activated signal.
            notifier->deleteLater();
        }
    }
    client.readable = client.writable = nullptr;
    if (client.socket >= 0)
        ::close(client.socket);
    client.socket = -1;
}

} // namespace riderar::testing
