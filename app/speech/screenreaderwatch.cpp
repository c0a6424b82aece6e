/*
 * Keeps two separate signs that a screen reader runs and reports their union through
 * runningChanged: the launcher's ScreenReaderEnabled property on the session bus, read once and
 * then followed through PropertiesChanged, and a search of the accessibility bus's applications
 * for one with a screen reader's name. Each search is a numbered round: the registry's list of
 * applications is asked for, then every application's Name in parallel, and answers from an older
 * round are dropped. A match has its process ID fetched before it counts as found, and a service
 * watcher ends the find when it leaves the bus, which starts a new round. update() is the only
 * place either sign changes and the signal fires.
 */
#include "screenreaderwatch.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QList>
#include <QVariantMap>

#include <utility>

namespace riderar {

namespace {

// The session bus's accessibility launcher, whose GetAddress gives the accessibility bus and whose
// status object holds the flag.
const QString launcherService = QStringLiteral("org.a11y.Bus");
const QString launcherPath = QStringLiteral("/org/a11y/bus");
const QString statusInterface = QStringLiteral("org.a11y.Status");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString screenReaderProperty = QStringLiteral("ScreenReaderEnabled");
const QString registryService = QStringLiteral("org.a11y.atspi.Registry");
const QString rootPath = QStringLiteral("/org/a11y/atspi/accessible/root");
const QString accessibleInterface = QStringLiteral("org.a11y.atspi.Accessible");
const QString connectionName = QStringLiteral("riderar-screen-reader-watch");

// One entry of the registry's GetChildren reply, a structure of bus name and object path.
struct Application
{
    QString service;
    QDBusObjectPath path;
};

const QDBusArgument &operator>>(const QDBusArgument &argument, Application &application)
{
    argument.beginStructure();
    argument >> application.service >> application.path;
    argument.endStructure();
    return argument;
}

// A Properties.Get call; its answer is a variant, which is why the replies are read as
// QDBusVariant.
QDBusMessage propertyGet(const QString &service, const QString &path, const QString &interface,
                         const QString &property)
{
    QDBusMessage get =
        QDBusMessage::createMethodCall(service, path, propertiesInterface, QStringLiteral("Get"));
    get << interface << property;
    return get;
}

} // namespace

// Where accessibility is already on, watching starts now; otherwise it waits for
// accessibilityActiveChanged().
ScreenReaderWatch::ScreenReaderWatch(QObject *parent) : QObject(parent)
{
    QAccessible::installActivationObserver(this);
    if (QAccessible::isActive())
        startWatching();
}

ScreenReaderWatch::~ScreenReaderWatch()
{
    QAccessible::removeActivationObserver(this);
    if (m_accessibilityBus.isConnected())
        QDBusConnection::disconnectFromBus(connectionName);
}

bool ScreenReaderWatch::isScreenReaderName(const QString &name)
{
    return name.compare(QLatin1String("orca"), Qt::CaseInsensitive) == 0;
}

// Accessibility turning off does not stop the watch; turning on again is harmless, since
// startWatching() returns when already watching.
void ScreenReaderWatch::accessibilityActiveChanged(bool active)
{
    if (active)
        startWatching();
}

// The watcher is a child of this object, so a reply that arrives after the watch is gone runs no
// handler; each watcher deletes itself after its handler.
template <typename Handler>
void ScreenReaderWatch::whenAnswered(const QDBusPendingCall &call, Handler &&handler)
{
    auto *watcher = new QDBusPendingCallWatcher(call, this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [handler = std::forward<Handler>(handler)](QDBusPendingCallWatcher *answered) {
                handler(*answered);
                answered->deleteLater();
            });
}

void ScreenReaderWatch::startWatching()
{
    if (m_watching)
        return;
    QDBusConnection session = QDBusConnection::sessionBus();
    if (!session.isConnected())
        return;
    // Set only once the session bus is reachable, so a later activation can try again.
    m_watching = true;
    // Both the first answer and later changes replace only the flag and keep m_found as it is.
    session.connect(launcherService, launcherPath, propertiesInterface,
                    QStringLiteral("PropertiesChanged"), this,
                    SLOT(takeStatusChanged(QDBusMessage)));
    whenAnswered(session.asyncCall(propertyGet(launcherService, launcherPath, statusInterface,
                                               screenReaderProperty)),
                 [this](const QDBusPendingCall &call) {
                     const QDBusPendingReply<QDBusVariant> reply = call;
                     if (!reply.isError())
                         update(reply.value().variant().toBool(), m_found);
                 });
    // Without an address or a connection to that bus, only the flag tells whether a screen reader
    // runs.
    whenAnswered(session.asyncCall(QDBusMessage::createMethodCall(
                     launcherService, launcherPath, launcherService, QStringLiteral("GetAddress"))),
                 [this](const QDBusPendingCall &call) {
                     const QDBusPendingReply<QString> reply = call;
                     if (!reply.isError())
                         connectToAccessibilityBus(reply.value());
                 });
}

void ScreenReaderWatch::connectToAccessibilityBus(const QString &address)
{
    m_accessibilityBus = QDBusConnection::connectToBus(address, connectionName);
    if (!m_accessibilityBus.isConnected())
        return;
    // The registry tells of every application that comes onto the bus; one that leaves is seen
    // by its name leaving the bus.
    m_accessibilityBus.connect(QString(), rootPath, QStringLiteral("org.a11y.atspi.Event.Object"),
                               QStringLiteral("ChildrenChanged"), this,
                               SLOT(takeChildrenChanged(QDBusMessage)));
    lookForScreenReader();
}

void ScreenReaderWatch::lookForScreenReader()
{
    // Numbers this round; the answers below compare it with m_round and are dropped once a newer
    // round or a departure has raised it.
    const int round = ++m_round;
    whenAnswered(
        m_accessibilityBus.asyncCall(QDBusMessage::createMethodCall(
            registryService, rootPath, accessibleInterface, QStringLiteral("GetChildren"))),
        [this, round](const QDBusPendingCall &call) {
            const QDBusMessage reply = call.reply();
            if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty() ||
                round != m_round)
                return;
            QList<Application> applications;
            const auto list = reply.arguments().constFirst().value<QDBusArgument>();
            list.beginArray();
            while (!list.atEnd()) {
                Application application;
                list >> application;
                applications.append(application);
            }
            list.endArray();
            // The Name answers still owed before the round can conclude that no screen reader
            // runs.
            m_pending = int(applications.size());
            m_foundInRound = false;
            // With no applications no Name answer will come, so the round ends here as not found.
            if (applications.isEmpty()) {
                forgetScreenReader();
                update(m_flagged, false);
            }
            // A failing Name query counts as an empty name, so it still brings the count down.
            for (const Application &application : applications) {
                whenAnswered(
                    m_accessibilityBus.asyncCall(
                        propertyGet(application.service, application.path.path(),
                                    accessibleInterface, QStringLiteral("Name"))),
                    [this, round, service = application.service](const QDBusPendingCall &answered) {
                        const QDBusPendingReply<QDBusVariant> name = answered;
                        takeApplicationName(name.isError() ? QString()
                                                           : name.value().variant().toString(),
                                            service, round);
                    });
            }
        });
}

void ScreenReaderWatch::takeApplicationName(const QString &name, const QString &service, int round)
{
    if (round != m_round)
        return;
    // The first match ends the round without counting down; later answers of that round count down
    // but cannot clear the find, as m_foundInRound is set. With three applications and none
    // matching, the count goes 3, 2, 1, 0 and the last answer forgets the screen reader.
    if (!m_foundInRound && isScreenReaderName(name)) {
        m_foundInRound = true;
        found(service);
        return;
    }
    if (--m_pending == 0 && !m_foundInRound) {
        forgetScreenReader();
        update(m_flagged, false);
    }
}

void ScreenReaderWatch::found(const QString &service)
{
    // The screen reader's process tells where its settings are; it is known before the screen
    // reader counts as found, so that the first words are said with them. Its leaving the bus,
    // when it quits or dies, is seen at once.
    if (service != m_screenReaderService) {
        m_screenReaderService = service;
        delete m_leaving;
        m_leaving = new QDBusServiceWatcher(service, m_accessibilityBus,
                                            QDBusServiceWatcher::WatchForUnregistration, this);
        connect(m_leaving, &QDBusServiceWatcher::serviceUnregistered, this,
                &ScreenReaderWatch::screenReaderLeft);
    }
    // The bus daemon knows which process owns each connection; the answer gives the process whose
    // arguments point at the screen reader's preferences.
    QDBusMessage ask = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixProcessID"));
    ask << service;
    whenAnswered(m_accessibilityBus.asyncCall(ask), [this, service](const QDBusPendingCall &call) {
        // Dropped when another service has been found, or the screen reader forgotten, since the
        // question was asked.
        if (service != m_screenReaderService)
            return;
        const QDBusPendingReply<uint> process = call;
        // A failed question still counts the screen reader as found, with process 0.
        m_screenReaderProcess = process.isError() ? 0 : process.value();
        update(m_flagged, true);
    });
}

void ScreenReaderWatch::forgetScreenReader()
{
    m_screenReaderService.clear();
    m_screenReaderProcess = 0;
    if (m_leaving) {
        m_leaving->deleteLater(); // possibly from within its own signal
        m_leaving = nullptr;
    }
}

void ScreenReaderWatch::screenReaderLeft()
{
    forgetScreenReader();
    ++m_round; // answers still coming are about the one that left
    update(m_flagged, false);
    lookForScreenReader(); // another may still run
}

// PropertiesChanged carries the interface name, then a map of changed properties; any other
// interface or property is ignored.
void ScreenReaderWatch::takeStatusChanged(const QDBusMessage &message)
{
    const QList<QVariant> arguments = message.arguments();
    if (arguments.size() < 2 || arguments.at(0).toString() != statusInterface)
        return;
    const QVariantMap changed = qdbus_cast<QVariantMap>(arguments.at(1));
    const auto found = changed.constFind(screenReaderProperty);
    if (found != changed.constEnd())
        update(found->toBool(), m_found);
}

void ScreenReaderWatch::takeChildrenChanged(const QDBusMessage &message)
{
    // Only the desktop's own children, the applications, matter here.
    if (message.service().isEmpty() || message.path() != rootPath)
        return;
    // A new round each time, which drops the answers of any round still under way.
    lookForScreenReader();
}

// Signals only when the union changes: with the flag set, a find coming or going says nothing.
void ScreenReaderWatch::update(bool flagged, bool found)
{
    const bool was = isRunning();
    m_flagged = flagged;
    m_found = found;
    if (isRunning() != was)
        Q_EMIT runningChanged(isRunning());
}

} // namespace riderar
