#include "buildsettings.h"
#include "displayerrors.h"
#include "firstpaintexit.h"
#include "fonts.h"
#include "practiceform.h"
#include "sessionbus.h"
#include "utf8locale.h"

#include <QApplication>
#include <QStyleHints>

int main(int argc, char *argv[])
{
    riderar::chooseUtf8CharacterType();
    riderar::reportDisplayErrorsPlainly();
    riderar::useOnlyARunningSessionBus();
    // Qt turns its accessibility on only where a screen reader had already asked for it when the
    // program started; this has it follow the desktop's accessibility bus instead, which a
    // screen reader started later brings, so that the learner is heard from then on.
    if (!qEnvironmentVariableIsSet("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"))
        qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    QApplication app(argc, argv);
    // Ties the window to its menu entry and icon (the Wayland app id, the X11 startup notice).
    QGuiApplication::setDesktopFileName(
        QString::fromUtf8(riderar::applicationId.data(), qsizetype(riderar::applicationId.size())));
    // A steady caret: a blinking one would wake the program twice a second while the user
    // pauses, and the minute timer is meant to be its only wake-up.
    QGuiApplication::styleHints()->setCursorFlashTime(0);
    // The window's font is every control's to start with: a control built with the desktop's
    // default font would load it for nothing before its own is set.
    QApplication::setFont(riderar::windowFont());
    riderar::PracticeForm form;
    riderar::FirstPaintExit::installOn(&form);
    form.show();
    return QApplication::exec();
}
