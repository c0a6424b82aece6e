#include "sessionbus.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtGlobal>

#include <csignal>
#include <sys/stat.h>

namespace riderar {

namespace {

bool isSocket(const QByteArray &path)
{
    struct stat status
    {};
    return ::stat(path.constData(), &status) == 0 && S_ISSOCK(status.st_mode);
}

QByteArray machineId()
{
    for (const char *path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        QFile file(QString::fromLatin1(path));
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray id = file.readLine().trimmed();
            if (!id.isEmpty())
                return id;
        }
    }
    return {};
}

// The number of a local X display, "0" for ":0" or ":0.1"; empty for any other.
QByteArray localDisplayNumber()
{
    const QByteArray display = qgetenv("DISPLAY");
    if (!display.startsWith(':'))
        return {};
    return display.mid(1).split('.').first();
}

// A bus that dbus-launch started for this display and recorded, if its daemon still runs.
QByteArray recordedBusAddress()
{
    const QByteArray id = machineId();
    const QByteArray number = localDisplayNumber();
    if (id.isEmpty() || number.isEmpty())
        return {};
    QFile record(QDir::homePath() + QStringLiteral("/.dbus/session-bus/") +
                 QString::fromLatin1(id + '-' + number));
    if (!record.open(QIODevice::ReadOnly))
        return {};
    QByteArray address;
    qint64 pid = 0;
    while (!record.atEnd()) {
        const QByteArray line = record.readLine().trimmed();
        if (line.startsWith("DBUS_SESSION_BUS_ADDRESS=")) {
            address = line.mid(line.indexOf('=') + 1);
            if (address.size() >= 2 && address.startsWith('\'') && address.endsWith('\''))
                address = address.mid(1, address.size() - 2); // written in shell quotes
        } else if (line.startsWith("DBUS_SESSION_BUS_PID="))
            pid = line.mid(line.indexOf('=') + 1).toLongLong();
    }
    if (address.isEmpty() || pid <= 0 || ::kill(static_cast<pid_t>(pid), 0) != 0)
        return {};
    return address;
}

} // namespace

void useOnlyARunningSessionBus()
{
    if (!qgetenv("DBUS_SESSION_BUS_ADDRESS").isEmpty())
        return;
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && isSocket(runtime + "/bus"))
        return; // libdbus finds it there
    const QByteArray recorded = recordedBusAddress();
    // An address of no known kind connects to nothing and starts nothing.
    qputenv("DBUS_SESSION_BUS_ADDRESS",
            recorded.isEmpty() ? QByteArrayLiteral("disabled:") : recorded);
}

} // namespace riderar
