#include "displayerrors.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace riderar {

namespace {

enum class Report
{
    Other,       // anything else: printed as Qt would
    Noise,       // tells the user nothing they could act on: dropped
    PlatformTry, // one platform failed to start; Qt may still try the next one
    NoPlatform,  // every platform failed: Qt aborts after this
    X11Lost,     // the X server went away; Qt exits after this
    WaylandLost, // the compositor went away; Qt exits after this
};

struct QtReport
{
    std::string_view opening;
    Report report;
};

// What Qt 6.4 to 6.8 and their xcb and Wayland platforms print when a display cannot be
// reached, and notices that are noise here.
// clang-format off
constexpr std::array qtReports{
    // Qt 6.5 and later add this to every failed start of the xcb platform, display or not; the
    // package depends on the library it names.
    QtReport{"From 6.5.0, xcb-cursor0 or libxcb-cursor0 is needed",             Report::Noise},
    // A compositor sends "no keymap" when its last keyboard goes: one unplugged, or a virtual
    // keyboard closed, as an on-screen keyboard or a typing tool does after each use. Keys
    // typed afterwards bring their keymap with them.
    QtReport{"unknown keymap format: 0",                                         Report::Noise},
    // Without XDG_RUNTIME_DIR, Qt looks for a sandbox's marker file in its stand-in folder and
    // says so; nothing else here uses that folder.
    QtReport{"QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to",            Report::Noise},
    QtReport{"could not connect to display",                                     Report::PlatformTry},
    QtReport{"Failed to create wl_display",                                      Report::PlatformTry},
    QtReport{"Could not load the Qt platform plugin",                            Report::PlatformTry},
    QtReport{"Could not find the Qt platform plugin",                            Report::PlatformTry},
    QtReport{"This application failed to start because no Qt platform plugin",   Report::NoPlatform},
    QtReport{"The X11 connection broke",                                         Report::X11Lost},
    QtReport{"The Wayland connection broke",                                     Report::WaylandLost},
    QtReport{"The Wayland connection experienced a fatal error",                 Report::WaylandLost},
};
// clang-format on

Report classify(const QString &message)
{
    const QByteArray text = message.toUtf8();
    for (const QtReport &known : qtReports) {
        if (text.startsWith(QByteArrayView(known.opening.data(), known.opening.size())))
            return known.report;
    }
    return Report::Other;
}

QByteArray quoted(const QByteArray &text)
{
    return '"' + text + '"';
}

QByteArray x11Display()
{
    return qgetenv("DISPLAY");
}

QByteArray waylandDisplay()
{
    if (!qEnvironmentVariableIsSet("WAYLAND_DISPLAY"))
        return QByteArrayLiteral("wayland-0"); // libwayland's default
    return qgetenv("WAYLAND_DISPLAY");
}

// libwayland finds a display that is not a path in XDG_RUNTIME_DIR, which must be one; without
// it, it prints a line of its own and fails. Empty when that is not why Wayland cannot be had.
QByteArray waylandRuntimeFault()
{
    if (waylandDisplay().startsWith('/'))
        return {};
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (runtime.isEmpty())
        return QByteArrayLiteral("XDG_RUNTIME_DIR is unset");
    if (!runtime.startsWith('/'))
        return QByteArrayLiteral("XDG_RUNTIME_DIR is not an absolute path");
    return {};
}

struct Platform
{
    QByteArray entry; // as QT_QPA_PLATFORM gives it, arguments included
    QByteArray name;  // xcb, wayland, wayland-egl, ...
};

// The platforms Qt tries, in order: QT_QPA_PLATFORM's list when set, else Wayland before X11
// when WAYLAND_DISPLAY is set or the session is a Wayland one, else X11.
QList<Platform> platformsToTry()
{
    QByteArray platforms = qgetenv("QT_QPA_PLATFORM");
    if (platforms.isEmpty()) {
        const bool wayland = qEnvironmentVariableIsSet("WAYLAND_DISPLAY") ||
                             qgetenv("XDG_SESSION_TYPE") == "wayland";
        platforms = wayland ? QByteArrayLiteral("wayland;xcb") : QByteArrayLiteral("xcb");
    }
    QList<Platform> tried;
    for (const QByteArray &entry : platforms.split(';')) {
        // A platform may carry arguments after a colon.
        const QByteArray name = entry.split(':').first().trimmed().toLower();
        if (!name.isEmpty())
            tried.append({entry, name});
    }
    return tried;
}

bool isWayland(const Platform &platform)
{
    return platform.name.startsWith("wayland");
}

// What the program was started with, read once before anything changes it.
struct StartPlan
{
    QByteArray platformVariable = qgetenv("QT_QPA_PLATFORM");
    QList<Platform> platforms = platformsToTry();
    QByteArray waylandFault = waylandRuntimeFault();
};

const StartPlan &startPlan()
{
    static const StartPlan plan;
    return plan;
}

QByteArray waylandDisplayNamed(const QByteArray &fault)
{
    const bool empty =
        qEnvironmentVariableIsSet("WAYLAND_DISPLAY") && qgetenv("WAYLAND_DISPLAY").isEmpty();
    QByteArrayList notes;
    if (empty)
        notes.append("WAYLAND_DISPLAY is empty");
    if (!fault.isEmpty())
        notes.append(fault);
    QByteArray named = empty ? QByteArrayLiteral("a Wayland display")
                             : "the Wayland display " + quoted(waylandDisplay());
    if (!notes.isEmpty())
        named += " (" + notes.join(", ") + ')';
    return named;
}

QByteArray noPlatformLine()
{
    const StartPlan &plan = startPlan();
    bool x11 = false;
    bool wayland = false;
    for (const Platform &platform : plan.platforms) {
        x11 = x11 || platform.name == "xcb";
        wayland = wayland || isWayland(platform);
    }
    if (!x11 && !wayland) {
        return "Qt cannot start the platform " + quoted(plan.platformVariable) +
               "; set QT_QPA_PLATFORM to xcb or wayland, or unset it";
    }
    if (x11 && !wayland && x11Display().isEmpty()) {
        return "no display to open the window on; set DISPLAY for X11 or WAYLAND_DISPLAY for "
               "Wayland";
    }
    // Each display once, in the order Qt tried them.
    QByteArrayList displays;
    QByteArrayList settings;
    bool x11Named = false;
    bool waylandNamed = false;
    for (const Platform &platform : plan.platforms) {
        if (isWayland(platform) && !waylandNamed) {
            waylandNamed = true;
            displays.append(waylandDisplayNamed(plan.waylandFault));
            settings.append(
                plan.waylandFault.isEmpty()
                    ? QByteArrayLiteral("WAYLAND_DISPLAY to a running Wayland compositor")
                    : QByteArrayLiteral("XDG_RUNTIME_DIR and WAYLAND_DISPLAY for a "
                                        "running Wayland compositor"));
        } else if (platform.name == "xcb" && !x11Named) {
            x11Named = true;
            displays.append(x11Display().isEmpty()
                                ? QByteArrayLiteral("an X11 display (DISPLAY is unset)")
                                : "the X11 display " + quoted(x11Display()));
            settings.append("DISPLAY to a running X server");
        }
    }
    return "cannot connect to " + displays.join(" or ") + "; set " + settings.join(" or ");
}

QByteArray x11LostLine()
{
    return "lost the connection to the X11 display " + quoted(x11Display()) +
           "; run riderar-typing again with DISPLAY set to a running X server";
}

QByteArray waylandLostLine()
{
    return "lost the connection to the Wayland display " + quoted(waylandDisplay()) +
           "; run riderar-typing again with WAYLAND_DISPLAY set to a running Wayland compositor";
}

void printLine(const QByteArray &line)
{
    std::fputs(line.constData(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

[[noreturn]] void endWith(const QByteArray &line)
{
    // Qt's event reader thread and the main thread can both find the connection lost: the first
    // to lock standard error prints the one line and ends the program while holding the lock.
    flockfile(stderr);
    printLine("riderar-typing: " + line);
    // At once: Qt would abort, or exit through destructors that need the lost display.
    std::_Exit(EXIT_FAILURE);
}

// The AT-SPI bridge's own warnings concern the screen reader's questions, such as those about a
// warning box that has just closed, or event names it does not know: nothing a user could act
// on. QT_LOGGING_RULES still shows them to whoever asks for them.
bool isBridgeNotice(QtMsgType type, const QMessageLogContext &context)
{
    return type == QtWarningMsg && context.category &&
           std::string_view(context.category) == "qt.accessibility.atspi" &&
           !qEnvironmentVariableIsSet("QT_LOGGING_RULES");
}

void handleMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (isBridgeNotice(type, context))
        return;
    switch (classify(message)) {
    case Report::Other:
        printLine(qFormatLogMessage(type, context, message).toLocal8Bit());
        return;
    case Report::Noise:
    case Report::PlatformTry:
        return;
    case Report::NoPlatform:
        endWith(noPlatformLine());
    case Report::X11Lost:
        endWith(x11LostLine());
    case Report::WaylandLost:
        endWith(waylandLostLine());
    }
}

} // namespace

void reportDisplayErrorsPlainly()
{
    const StartPlan &plan = startPlan();
    const bool waylandTried =
        std::any_of(plan.platforms.cbegin(), plan.platforms.cend(), isWayland);
    if (waylandTried && !plan.waylandFault.isEmpty()) {
        // Wayland cannot be reached, and libwayland would say so on its own line: leave it out
        // and go on to what else there is to try, as Qt would after it failed.
        QByteArrayList others;
        for (const Platform &platform : plan.platforms) {
            if (!isWayland(platform))
                others.append(platform.entry);
        }
        if (others.isEmpty())
            endWith(noPlatformLine());
        qputenv("QT_QPA_PLATFORM", others.join(';'));
    }
    qInstallMessageHandler(handleMessage);
}

} // namespace riderar
