#include "sessionbus.h"

#include "regularfile.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QtGlobal>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace riderar {

namespace {

// All the start may spend on finding a session bus that answers.
constexpr int busBudgetMs = 1000;
// A record that dbus-launch writes is a few hundred bytes.
constexpr qint64 recordLimit = 4096;

/// Where a bus listens: a socket in the file system or in Linux's abstract namespace.
struct UnixBus
{
    QByteArray path;
    bool abstract = false;
};

// The first address of a list ("a;b") where it is a Unix socket by path or abstract name;
// nothing for any other transport (autolaunch:, unixexec:, tcp:, launchd:, ...), which would
// start a program, run a command or reach out to the network.
std::optional<UnixBus> unixBus(const QByteArray &addresses)
{
    const QByteArray first = addresses.split(';').constFirst().trimmed();
    if (!first.startsWith("unix:"))
        return std::nullopt;
    for (const QByteArray &part : first.mid(5).split(',')) {
        const qsizetype equals = part.indexOf('=');
        if (equals < 0)
            continue;
        const QByteArray key = part.left(equals);
        // Its value with the %xx escapes undone.
        const QByteArray value = QByteArray::fromPercentEncoding(part.mid(equals + 1));
        if (value.isEmpty() || value.contains('\0'))
            continue;
        if (key == "path")
            return UnixBus{value, false};
        if (key == "abstract")
            return UnixBus{value, true};
    }
    return std::nullopt;
}

// Whether process \a pid is a D-Bus daemon that runs as this user.
bool isOwnBusDaemon(pid_t pid)
{
    const auto comm = readRegularFile(QStringLiteral("/proc/%1/comm").arg(pid), 256);
    struct stat process
    {};
    return comm && comm->trimmed() == "dbus-daemon" &&
           ::stat(QStringLiteral("/proc/%1").arg(pid).toLatin1().constData(), &process) == 0 &&
           process.st_uid == ::getuid();
}

// Waits, within the budget, for a line from the socket; empty if none came.
QByteArray readLine(int fd, const QDeadlineTimer &budget)
{
    QByteArray line;
    while (!line.endsWith("\r\n") && line.size() < 512) {
        pollfd readable{fd, POLLIN, 0};
        const qint64 left = budget.remainingTime();
        if (left <= 0 || ::poll(&readable, 1, int(left)) <= 0)
            return {};
        char buffer[256];
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (got <= 0)
            return {};
        line.append(buffer, got);
    }
    return line;
}

/// Whether a bus of this user answers at \a bus within the budget: whoever opened the socket
/// runs as this user (a desktop's bus may have been handed its socket by the service manager,
/// and a daemon that forks opened it before it did, so the process is not asked for), and the
/// bus takes this user in the protocol's first exchange.
bool answers(const UnixBus &bus, const QDeadlineTimer &budget)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::size_t offset = bus.abstract ? 1 : 0; // an abstract name starts with a NUL
    if (std::size_t(bus.path.size()) + offset >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path + offset, bus.path.constData(), std::size_t(bus.path.size()));
    const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + offset +
                                  std::size_t(bus.path.size()) + (bus.abstract ? 0 : 1));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    bool ok = false;
    ucred peer{};
    socklen_t peerLength = sizeof peer;
    // A local socket connects at once or not at all (a full queue refuses with EAGAIN).
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), length) == 0 &&
        ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &peerLength) == 0 &&
        peer.uid == ::getuid()) {
        // The first exchange of the protocol: a NUL, then "AUTH EXTERNAL" with the user's id in
        // hexadecimal digits of its decimal form; a bus that takes it says "OK".
        const QByteArray hello = QByteArray(1, '\0') + "AUTH EXTERNAL " +
                                 QByteArray::number(::getuid()).toHex() + "\r\n";
        ok = ::send(fd, hello.constData(), std::size_t(hello.size()), MSG_NOSIGNAL) ==
                 hello.size() &&
             readLine(fd, budget).startsWith("OK ");
    }
    ::close(fd);
    return ok;
}

// The number of a local X display, "0" for ":0" or ":0.1"; empty for any other.
QByteArray localDisplayNumber()
{
    const QByteArray display = qgetenv("DISPLAY");
    if (!display.startsWith(':'))
        return {};
    return display.mid(1).split('.').first();
}

QByteArray machineId()
{
    for (const char *path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        const auto id = readRegularFile(QString::fromLatin1(path), 256);
        if (id && !id->trimmed().isEmpty())
            return id->trimmed();
    }
    return {};
}

struct Record
{
    QByteArray address;
    pid_t pid = 0;
};

// The bus that dbus-launch started for this display and recorded under HOME, as it wrote it:
// the address in shell quotes or not, and the daemon's process.
std::optional<Record> recordedBus()
{
    const QByteArray id = machineId();
    const QByteArray number = localDisplayNumber();
    if (id.isEmpty() || number.isEmpty() || number.contains('/'))
        return std::nullopt;
    const auto content = readRegularFile(QDir::homePath() + QStringLiteral("/.dbus/session-bus/") +
                                             QString::fromLatin1(id + '-' + number),
                                         recordLimit);
    if (!content)
        return std::nullopt;
    Record record;
    for (const QByteArray &raw : content->split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith("DBUS_SESSION_BUS_ADDRESS=")) {
            record.address = line.mid(line.indexOf('=') + 1);
            if (record.address.size() >= 2 && record.address.startsWith('\'') &&
                record.address.endsWith('\''))
                record.address = record.address.mid(1, record.address.size() - 2);
        } else if (line.startsWith("DBUS_SESSION_BUS_PID=")) {
            bool number = false;
            const qlonglong pid = line.mid(line.indexOf('=') + 1).toLongLong(&number);
            if (number && pid > 1 && pid <= INT_MAX)
                record.pid = pid_t(pid);
        }
    }
    if (record.address.isEmpty() || record.pid == 0)
        return std::nullopt;
    return record;
}

// The runtime folder's bus, where it is a socket of this user's.
std::optional<UnixBus> runtimeBus()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.startsWith('/'))
        return std::nullopt;
    const QByteArray path = runtime + "/bus";
    struct stat status
    {};
    if (::lstat(path.constData(), &status) != 0 || !S_ISSOCK(status.st_mode) ||
        status.st_uid != ::getuid())
        return std::nullopt;
    return UnixBus{path, false};
}

void disable()
{
    // An address of no known kind connects to nothing and starts nothing.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
}

} // namespace

void useOnlyARunningSessionBus()
{
    const QDeadlineTimer budget(busBudgetMs);
    const QByteArray set = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    if (!set.isEmpty()) {
        // The session's own bus, where it answers; a Unix socket of this user's, as a desktop
        // session sets it. Anything else would have the start wait on it, or start something.
        const std::optional<UnixBus> bus = unixBus(set);
        if (set != "disabled:" && !(bus && answers(*bus, budget))) {
            std::fprintf(stderr,
                         "riderar-typing: the session bus in DBUS_SESSION_BUS_ADDRESS does not "
                         "answer as this user's; going on without it\n");
            disable();
        }
        return;
    }
    if (const std::optional<UnixBus> bus = runtimeBus(); bus && answers(*bus, budget)) {
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + bus->path.toPercentEncoding("/", "~"));
        return;
    }
    // A record's bus counts while the daemon it names still runs as this user.
    if (const std::optional<Record> record = recordedBus(); record && isOwnBusDaemon(record->pid)) {
        const std::optional<UnixBus> bus = unixBus(record->address);
        if (bus && answers(*bus, budget)) {
            qputenv("DBUS_SESSION_BUS_ADDRESS", record->address);
            return;
        }
    }
    disable();
}

} // namespace riderar
