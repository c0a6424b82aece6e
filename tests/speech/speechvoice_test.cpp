/*
 * Checks how the speech voice and what Orca presents are read from Orca's settings: orcaVoice,
 * orcaPresentation, orcaPreferencesDir and processArguments. Each test writes user-settings.conf,
 * and sometimes app-settings/<application>.conf, into a temporary folder and compares the result.
 * The settings are layered: general, then the starting profile's, then the application's settings
 * for that profile, each later layer replacing the one below. The presentation cases run as a
 * table, one fresh folder per row.
 */
#include "speechvoice.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace riderar {

// Lets failed comparisons show a voice through describe() instead of raw bytes.
void PrintTo(const SpeechVoice &voice, std::ostream *out)
{
    *out << describe(voice).toStdString();
}

// Shows a presentation's three fields when a comparison fails.
void PrintTo(const ScreenReaderPresentation &shown, std::ostream *out)
{
    *out << "speech " << shown.speech << ", flash messages " << shown.flashMessages << " for "
         << shown.flashMs << " ms";
}

namespace testing {
namespace {

// The output module is empty unless given, as in Orca's defaults.
SpeechVoice voice(int rate, int pitch, int capitalPitch, int volume, QByteArray module = {})
{
    SpeechVoice made;
    made.rate = rate;
    made.pitch = pitch;
    made.capitalPitch = capitalPitch;
    made.volume = volume;
    made.outputModule = std::move(module);
    return made;
}

void write(const QString &path, const QByteArray &content)
{
    // Creates the parent folder so app-settings/<application>.conf can be written.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // ASSERT in a void helper ends only the helper; the test goes on and fails on the missing
    // settings.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

TEST(SpeechVoice, OrcasDefaultsWhereItsSettingsNameNone)
{
    QTemporaryDir empty;
    // Orca's rate 50, pitch 5, gain 10 and a capital's pitch 7, as its speech-dispatcher back
    // end sets them on its own connection.
    const SpeechVoice expected = voice(2, 10, 50, 100);
    // An empty folder: no settings file at all.
    EXPECT_EQ(orcaVoice(empty.path(), QStringLiteral("riderar-typing")), expected);
    // A settings file that is not one is as good as none.
    write(empty.filePath(QStringLiteral("user-settings.conf")), "{ not json");
    EXPECT_EQ(orcaVoice(empty.path(), QStringLiteral("riderar-typing")), expected);
}

TEST(SpeechVoice, TheProfileOverTheGeneralSettingsAndTheApplicationsOverBoth)
{
    QTemporaryDir orca;
    write(orca.filePath(QStringLiteral("user-settings.conf")), R"({
        "general": {"voices": {"default": {"rate": 60, "gain": 8.0},
                               "uppercase": {"average-pitch": 8.0}},
                    "speechServerInfo": ["eSpeak NG", "espeak-ng"],
                    "startingProfile": ["Fast", "fast"]},
        "profiles": {"fast": {"profile": ["Fast", "fast"],
                              "voices": {"default": {"rate": 80, "average-pitch": 4.0}}}}
    })");
    // The profile's voices replace the general ones whole, capitals' included, as Orca takes
    // them.
    EXPECT_EQ(orcaVoice(orca.path(), QStringLiteral("riderar-typing")),
              voice(62, -10, 50, 100, "espeak-ng"));
    // The application's voices for the fast profile replace the profile's whole too: rate 99 comes
    // out as 100, gain 0 as -35, and pitch falls back to its default of 10, while the output
    // module still comes from the general settings.
    write(orca.filePath(QStringLiteral("app-settings/riderar-typing.conf")), R"({
        "profiles": {"fast": {"general": {"voices": {"default": {"rate": 99, "gain": 0}}}}}
    })");
    EXPECT_EQ(orcaVoice(orca.path(), QStringLiteral("riderar-typing")),
              voice(100, 10, 50, -35, "espeak-ng"));
    // Another application's settings are its own.
    EXPECT_EQ(orcaVoice(orca.path(), QStringLiteral("other")).rate, 62);
}

// Orca's settings as Orca 43 and Orca 48 both keep them: user-settings.conf holds "general" and,
// under "profiles", each profile's own settings beside its "profile" name; a profile Orca saved
// also holds its pronunciations and key bindings. app-settings/<application>.conf holds, for
// each profile, a "general" object of the application's settings.
struct PresentationCase
{
    const char *what;
    // An empty value means the file is not written.
    QByteArray user;        // user-settings.conf; none where empty
    QByteArray application; // app-settings/riderar-typing.conf; none where empty
    // Speech on or off, whether messages are flashed, and for how many milliseconds.
    ScreenReaderPresentation expected;
};

ScreenReaderPresentation presentation(bool speech, bool flashMessages, int flashMs)
{
    return {speech, flashMessages, flashMs};
}

// The starting profile is "braille", so its 3000 ms applies and the default profile's 9000 ms is
// ignored.
const QByteArray braillePreferred = R"({
    "general": {"brailleFlashTime": 1500, "enableSpeech": true,
                "startingProfile": ["Braille", "braille"]},
    "profiles": {"default": {"profile": ["Default", "default"], "brailleFlashTime": 9000},
                 "braille": {"profile": ["Braille", "braille"], "brailleFlashTime": 3000,
                             "pronunciations": {}, "keybindings": {}}},
    "pronunciations": {}, "keybindings": {}
})";

// With no setting, speech and flash messages are on for 5000 ms; flashIsPersistent gives -1;
// braille off turns flash messages off unless the braille monitor is on; an application's settings
// count only for the starting profile.
const PresentationCase presentationCases[] = {
    {"none: Orca's defaults", {}, {}, presentation(true, true, 5000)},
    {"general only, as Orca writes it on its first start",
     R"({"general": {"brailleFlashTime": 1500, "enableSpeech": true, "enableBraille": true,
                     "startingProfile": ["Default", "default"]},
         "profiles": {"default": {"profile": ["Default", "default"],
                                  "pronunciations": {}, "keybindings": {}}},
         "pronunciations": {}, "keybindings": {}})",
     {},
     presentation(true, true, 1500)},
    {"the starting profile over the general settings, no other profile",
     braillePreferred,
     {},
     presentation(true, true, 3000)},
    {"the application's settings for the starting profile over both", braillePreferred,
     R"({"profiles": {"braille": {"general": {"brailleFlashTime": 2500},
                                  "pronunciations": {}, "keybindings": {}},
                      "default": {"general": {"brailleFlashTime": 100}}}})",
     presentation(true, true, 2500)},
    {"the application's settings for another profile only", braillePreferred,
     R"({"profiles": {"default": {"general": {"enableSpeech": false}}}})",
     presentation(true, true, 3000)},
    {"messages kept on the display until the next key",
     R"({"general": {"brailleFlashTime": 1500},
         "profiles": {"default": {"flashIsPersistent": true}}})",
     {},
     presentation(true, true, -1)},
    {"braille off in the profile",
     R"({"general": {"brailleFlashTime": 1500},
         "profiles": {"default": {"enableBraille": false}}})",
     {},
     presentation(true, false, 1500)},
    {"braille off, Orca's braille monitor on: it shows the messages",
     R"({"general": {"enableBraille": false, "enableBrailleMonitor": true}})",
     {},
     presentation(true, true, 5000)},
    {"flash messages off for the application", R"({"general": {}, "profiles": {"default": {}}})",
     R"({"profiles": {"default": {"general": {"enableFlashMessages": false}}}})",
     presentation(true, false, 5000)},
    {"speech off, braille alone",
     R"({"general": {"enableSpeech": false, "brailleFlashTime": 1500},
         "profiles": {"default": {"profile": ["Default", "default"]}}})",
     {},
     presentation(false, true, 1500)},
};

TEST(SpeechVoice, WhatOrcaPresentsLayeredAsOrcaLayersItsSettings)
{
    for (const PresentationCase &row : presentationCases) {
        // Names the failing row in the output.
        SCOPED_TRACE(row.what);
        // A new folder per row, so no file carries over from the last row.
        QTemporaryDir orca;
        if (!row.user.isEmpty())
            write(orca.filePath(QStringLiteral("user-settings.conf")), row.user);
        if (!row.application.isEmpty())
            write(orca.filePath(QStringLiteral("app-settings/riderar-typing.conf")),
                  row.application);
        EXPECT_EQ(orcaPresentation(orca.path(), QStringLiteral("riderar-typing")), row.expected);
    }
}

TEST(SpeechVoice, ASettingsFileThatIsNoRegularFileIsNeverWaitedOn)
{
    QTemporaryDir orca;
    const QString fifo = orca.filePath(QStringLiteral("user-settings.conf"));
    // A named pipe in place of the settings file; opening it to read would block until some writer
    // opened it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // The default rate of 2 shows the pipe was passed over and read as no settings at all.
    EXPECT_EQ(orcaVoice(orca.path(), QStringLiteral("riderar-typing")).rate, 2);
}

TEST(SpeechVoice, OrcasSettingsFolderIsTheOneItsCommandLineNamesOrElseItsDefault)
{
    // The folder follows -u, even when the interpreter comes first on the command line.
    EXPECT_EQ(orcaPreferencesDir({"/usr/bin/python3", "/usr/bin/orca", "-u", "/tmp/prefs"}),
              QStringLiteral("/tmp/prefs"));
    EXPECT_EQ(orcaPreferencesDir({"orca", "--replace", "--user-prefs=/p"}), QStringLiteral("/p"));
    EXPECT_EQ(orcaPreferencesDir({"orca", "--user-prefs", "/q"}), QStringLiteral("/q"));
    // The variable is saved so the later tests in this process see it unchanged.
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", "/data");
    // With no folder given, it is $XDG_DATA_HOME/orca.
    EXPECT_EQ(orcaPreferencesDir({"orca"}), QStringLiteral("/data/orca"));
    // Orca 48's command line once it has rewritten it, padded with empty arguments: the folder
    // it was given cannot be seen, and its default is read.
    EXPECT_EQ(orcaPreferencesDir({"orca", "", "", ""}), QStringLiteral("/data/orca"));
    qunsetenv("XDG_DATA_HOME");
    // With XDG_DATA_HOME unset, it falls back to ~/.local/share/orca.
    EXPECT_EQ(orcaPreferencesDir({"orca"}),
              QDir::homePath() + QStringLiteral("/.local/share/orca"));
    qputenv("XDG_DATA_HOME", saved);
    // This process's own command line, as the screen reader's is read.
    EXPECT_FALSE(processArguments(::getpid()).isEmpty());
    // No process has id -1, so no arguments are read.
    EXPECT_TRUE(processArguments(-1).isEmpty());
}

} // namespace
} // namespace testing
} // namespace riderar
