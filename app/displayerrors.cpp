#include "displayerrors.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QString>
#include <QtGlobal>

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
// reached, and two notices that are noise here.
// clang-format off
constexpr std::array qtReports{
    // Qt 6.5 and later add this to every failed start of the xcb platform, display or not; the
    // package depends on the library it names.
    QtReport{"From 6.5.0, xcb-cursor0 or libxcb-cursor0 is needed",             Report::Noise},
    // A compositor sends "no keymap" when its last keyboard goes: one unplugged, or a virtual
    // keyboard closed, as an on-screen keyboard or a typing tool does after each use. Keys
    // typed afterwards bring their keymap with them.
    QtReport{"unknown keymap format: 0",                                         Report::Noise},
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
    const QByteArray name = qgetenv("WAYLAND_DISPLAY");
    return name.isEmpty() ? QByteArrayLiteral("wayland-0") : name; // libwayland's default
}

// Qt reports only that no platform started; which ones it tried follows from the variables it
// chose them by: QT_QPA_PLATFORM's list when set, else Wayland before X11 when WAYLAND_DISPLAY is
// set or the session is a Wayland one, else X11.
QByteArrayList platformsTried()
{
    QByteArray platforms = qgetenv("QT_QPA_PLATFORM");
    if (platforms.isEmpty()) {
        const bool wayland = qEnvironmentVariableIsSet("WAYLAND_DISPLAY") ||
                             qgetenv("XDG_SESSION_TYPE") == "wayland";
        platforms = wayland ? QByteArrayLiteral("wayland;xcb") : QByteArrayLiteral("xcb");
    }
    QByteArrayList names;
    for (const QByteArray &platform : platforms.split(';')) {
        // A platform may carry arguments after a colon.
        const QByteArray name = platform.split(':').first().trimmed().toLower();
        if (!name.isEmpty())
            names.append(name);
    }
    return names;
}

QByteArray noPlatformLine()
{
    bool x11 = false;
    bool wayland = false;
    for (const QByteArray &name : platformsTried()) {
        x11 = x11 || name == "xcb";
        wayland = wayland || name.startsWith("wayland");
    }
    if (!x11 && !wayland) {
        return "Qt cannot start the platform " + quoted(qgetenv("QT_QPA_PLATFORM")) +
               "; set QT_QPA_PLATFORM to xcb or wayland, or unset it";
    }
    if (x11 && !wayland && x11Display().isEmpty()) {
        return "no display to open the window on; set DISPLAY for X11 or WAYLAND_DISPLAY for "
               "Wayland";
    }
    QByteArrayList displays;
    QByteArrayList settings;
    if (wayland) {
        displays.append("the Wayland display " + quoted(waylandDisplay()));
        settings.append("WAYLAND_DISPLAY to a running Wayland compositor");
    }
    if (x11) {
        displays.append(x11Display().isEmpty()
                            ? QByteArrayLiteral("an X11 display (DISPLAY is unset)")
                            : "the X11 display " + quoted(x11Display()));
        settings.append("DISPLAY to a running X server");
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

void handleMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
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
    qInstallMessageHandler(handleMessage);
}

} // namespace riderar
