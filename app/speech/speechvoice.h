#pragma once

// The learner's voice: the rate, pitch and volume the screen reader speaks with, as the speech
// server's settings. The server keeps such settings for each connection, and Orca sets its own
// on its own connection only, so the program reads Orca's settings and sets the same on its.

#include <QByteArray>
#include <QString>

namespace riderar {

struct SpeechVoice
{
    int rate = 0;            ///< -100 to 100, the server's default 0
    int pitch = 0;           ///< -100 to 100
    int capitalPitch = 0;    ///< the pitch of a capital letter, as the screen reader raises it
    int volume = 100;        ///< -100 to 100
    QByteArray outputModule; ///< the server's output module; empty for its default

    bool operator==(const SpeechVoice &) const = default;
};

/// What the screen reader presents, besides the voice: whether it speaks at all, and whether and
/// for how long it shows its messages on a braille display (its "flash messages"). A learner who
/// does not hear turns speech off; one who reads no braille turns braille off.
struct ScreenReaderPresentation
{
    bool speech = true;        ///< speech on: the program's words are said
    bool flashMessages = true; ///< braille (or its monitor) on and messages flashed on it
    int flashMs = 5000;        ///< how long a message shows; < 0 until the next key
    bool operator==(const ScreenReaderPresentation &) const = default;
};

/// For test failures: "SpeechVoice(rate 2, pitch 10, capitals 50, volume 100, module espeak-ng)".
QString describe(const SpeechVoice &voice);

/// The voice of Orca's settings in \a preferencesDir: its user-settings.conf, the profile it
/// starts with, and the settings it keeps for the application \a applicationName, each over the
/// one before, as Orca layers them; Orca's defaults where none is set or a file cannot be read.
SpeechVoice orcaVoice(const QString &preferencesDir, const QString &applicationName);

/// What Orca presents, from the same settings as orcaVoice(): "enableSpeech", "enableBraille",
/// "enableFlashMessages", "brailleFlashTime" and "flashIsPersistent", Orca's defaults where unset.
ScreenReaderPresentation orcaPresentation(const QString &preferencesDir,
                                          const QString &applicationName);

/// Where an Orca process keeps its settings: the folder its command line names (-u, --user-prefs),
/// or else $XDG_DATA_HOME/orca, or ~/.local/share/orca. Where python3-setproctitle is installed,
/// as Orca 48 requires, Orca rewrites its command line to "orca" alone as it starts, and a
/// folder it was given is no longer to be seen; the default folder is the best guess then.
QString orcaPreferencesDir(const QStringList &arguments);

/// The command line of process \a pid, empty where it cannot be read.
QStringList processArguments(qint64 pid);

} // namespace riderar
