#include "speechvoice.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace riderar {

void PrintTo(const SpeechVoice &voice, std::ostream *out)
{
    *out << describe(voice).toStdString();
}

namespace testing {
namespace {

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
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

TEST(SpeechVoice, OrcasDefaultsWhereItsSettingsNameNone)
{
    QTemporaryDir empty;
    // Orca's rate 50, pitch 5, gain 10 and a capital's pitch 7, as its speech-dispatcher back
    // end sets them on its own connection.
    const SpeechVoice expected = voice(2, 10, 50, 100);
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
    write(orca.filePath(QStringLiteral("app-settings/riderar-typing.conf")), R"({
        "profiles": {"fast": {"general": {"voices": {"default": {"rate": 99, "gain": 0}}}}}
    })");
    EXPECT_EQ(orcaVoice(orca.path(), QStringLiteral("riderar-typing")),
              voice(100, 10, 50, -35, "espeak-ng"));
    // Another application's settings are its own.
    EXPECT_EQ(orcaVoice(orca.path(), QStringLiteral("other")).rate, 62);
}

TEST(SpeechVoice, ASettingsFileThatIsNoRegularFileIsNeverWaitedOn)
{
    QTemporaryDir orca;
    const QString fifo = orca.filePath(QStringLiteral("user-settings.conf"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_EQ(orcaVoice(orca.path(), QStringLiteral("riderar-typing")).rate, 2);
}

TEST(SpeechVoice, OrcasSettingsFolderIsTheOneItsCommandLineNamesOrElseItsDefault)
{
    EXPECT_EQ(orcaPreferencesDir({"/usr/bin/python3", "/usr/bin/orca", "-u", "/tmp/prefs"}),
              QStringLiteral("/tmp/prefs"));
    EXPECT_EQ(orcaPreferencesDir({"orca", "--replace", "--user-prefs=/p"}), QStringLiteral("/p"));
    EXPECT_EQ(orcaPreferencesDir({"orca", "--user-prefs", "/q"}), QStringLiteral("/q"));
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", "/data");
    EXPECT_EQ(orcaPreferencesDir({"orca"}), QStringLiteral("/data/orca"));
    qunsetenv("XDG_DATA_HOME");
    EXPECT_EQ(orcaPreferencesDir({"orca"}),
              QDir::homePath() + QStringLiteral("/.local/share/orca"));
    qputenv("XDG_DATA_HOME", saved);
    // This process's own command line, as the screen reader's is read.
    EXPECT_FALSE(processArguments(::getpid()).isEmpty());
    EXPECT_TRUE(processArguments(-1).isEmpty());
}

} // namespace
} // namespace testing
} // namespace riderar
