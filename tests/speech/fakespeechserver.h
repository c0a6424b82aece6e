#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <vector>

class QSocketNotifier;

namespace riderar::testing {

/// A speech server on a Unix socket in the test's own thread, which answers as the real one
/// does or misbehaves in one of the ways a server can.
class FakeSpeechServer : public QObject
{
    Q_OBJECT

public:
    enum class Behaviour
    {
        Answer,          ///< takes every command and answers it, as speech-dispatcher does
        NeverAccept,     ///< listens, with the smallest queue, and never takes a connection
        NeverRead,       ///< takes connections and never reads them
        Flood,           ///< takes connections and sends without end
        CloseMidMessage, ///< closes a connection as soon as a message has begun to arrive
    };

    FakeSpeechServer(QString path, Behaviour behaviour, QObject *parent = nullptr);
    ~FakeSpeechServer() override;

    /// Closes every connection and the socket, and removes the socket's file.
    void stop();

    int connectionsTaken() const { return m_taken; }
    int connectionsOpen() const;
    /// Everything received, on every connection, in order.
    const QByteArray &received() const { return m_received; }
    /// The text of each message received whole.
    const QList<QString> &messages() const { return m_messages; }
    /// Sends a line to every open connection, as the server sends its events.
    void sendToAll(const QByteArray &line);
    /// Bytes a flooding server has sent.
    qint64 sent() const { return m_sent; }

private:
    struct Client
    {
        int socket = -1;
        QSocketNotifier *readable = nullptr;
        QSocketNotifier *writable = nullptr;
        QByteArray line; ///< a command or a message line read in part
        bool inMessage = false;
        QByteArray message;
    };

    void accept();
    void read(Client &client);
    void flood(Client &client);
    void take(Client &client, const QByteArray &line);
    void close(Client &client);

    QString m_path;
    Behaviour m_behaviour;
    int m_listener = -1;
    QSocketNotifier *m_incoming = nullptr;
    std::vector<std::unique_ptr<Client>> m_clients;
    int m_taken = 0;
    QByteArray m_received;
    QList<QString> m_messages;
    qint64 m_sent = 0;
};

} // namespace riderar::testing
