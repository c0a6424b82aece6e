#pragma once

// ScreenReaderWatch tells whether a screen reader runs on the desktop. Desktops say so in
// different ways: GNOME sets the accessibility bus's ScreenReaderEnabled flag when its screen
// reader setting is on, while a screen reader started by hand, or on another desktop, only
// switches accessibility on and then shows on the accessibility bus as an application of its
// own. So this reads the flag and also looks among the applications on that bus for the Orca
// screen reader, again whenever one comes, and it notices at once when the one it found leaves
// the bus. It starts only once the toolkit's accessibility has been switched on, so that a
// desktop with no assistive technology pays nothing for it.

#include <QAccessible>
#include <QDBusConnection>
#include <QObject>
#include <QSet>
#include <QString>

class QDBusMessage;
class QDBusPendingCall;
class QDBusServiceWatcher;

namespace riderar {

class ScreenReaderWatch : public QObject, private QAccessible::ActivationObserver
{
    Q_OBJECT

public:
    explicit ScreenReaderWatch(QObject *parent = nullptr);
    ~ScreenReaderWatch() override;

    bool isRunning() const { return m_flagged || m_found; }
    /// The process of the screen reader found on the accessibility bus; 0 while none is known.
    qint64 screenReaderProcess() const { return m_screenReaderProcess; }

    /// Whether an application of this name on the accessibility bus is a screen reader.
    static bool isScreenReaderName(const QString &name);

Q_SIGNALS:
    void runningChanged(bool running);

private:
    void accessibilityActiveChanged(bool active) override;
    void startWatching();
    void connectToAccessibilityBus(const QString &address);
    void lookForScreenReader();
    void takeApplicationName(const QString &name, const QString &service, int round);
    void found(const QString &service);
    void screenReaderLeft();
    void forgetScreenReader();
    void update(bool flagged, bool found);
    template <typename Handler> void whenAnswered(const QDBusPendingCall &call, Handler &&handler);

private Q_SLOTS:
    void takeStatusChanged(const QDBusMessage &message);
    void takeChildrenChanged(const QDBusMessage &message);

private:
    QDBusConnection m_accessibilityBus{QString()};
    bool m_watching = false;
    bool m_flagged = false; ///< ScreenReaderEnabled
    bool m_found = false;   ///< a screen reader among the accessibility bus's applications
    int m_round = 0;        ///< the current look among the applications
    int m_pending = 0;      ///< its answers still to come
    bool m_foundInRound = false;
    QString m_screenReaderService; ///< its name on the accessibility bus, once found
    qint64 m_screenReaderProcess = 0;
    QDBusServiceWatcher *m_leaving = nullptr;
};

} // namespace riderar
