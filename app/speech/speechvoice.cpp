#include "speechvoice.h"

#include "regularfile.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace riderar {

namespace {

// Settings files are a few kilobytes; anything much larger is not Orca's.
constexpr qint64 settingsLimit = 1024 * 1024;

// Orca's own defaults where its settings name none, in its own units.
constexpr double orcaDefaultRate = 50;
constexpr double orcaDefaultPitch = 5;
constexpr double orcaDefaultGain = 10;
constexpr double orcaUppercasePitch = 7;

QJsonObject jsonFile(const QString &path)
{
    const auto content = readRegularFile(path, settingsLimit);
    return content ? QJsonDocument::fromJson(*content).object() : QJsonObject();
}

// Orca's speech-dispatcher back end turns its voice settings into the server's this way.
int serverRate(double rate)
{
    return static_cast<int>(2 * std::clamp(rate, 0.0, 99.0) - 98);
}

int serverPitch(double pitch)
{
    return static_cast<int>(20 * std::clamp(pitch, 0.0, 9.0) - 90);
}

int serverVolume(double gain)
{
    return static_cast<int>(15 * std::clamp(gain, 0.0, 9.0) - 35);
}

// The profile Orca starts with, and so speaks with unless the learner changes it while it runs.
QString startingProfile(const QJsonObject &general)
{
    return general.value(QStringLiteral("startingProfile"))
        .toArray()
        .at(1)
        .toString(QStringLiteral("default"));
}

// The profile's settings over the general ones, a setting such as "voices" whole, as Orca
// layers them.
QJsonObject profileSettings(const QJsonObject &settings, QJsonObject general)
{
    const QString profile = startingProfile(general);
    const QJsonObject chosen =
        settings.value(QStringLiteral("profiles")).toObject().value(profile).toObject();
    for (auto it = chosen.begin(); it != chosen.end(); ++it)
        general.insert(it.key(), it.value());
    return general;
}

// Orca's settings as it layers them: the general ones, the starting profile's over them, and
// this application's own settings for that profile over both.
QJsonObject orcaSettings(const QString &preferencesDir, const QString &applicationName)
{
    const QJsonObject user = jsonFile(preferencesDir + QStringLiteral("/user-settings.conf"));
    const QJsonObject userGeneral = user.value(QStringLiteral("general")).toObject();
    QJsonObject general = profileSettings(user, userGeneral);
    const QString profile = startingProfile(userGeneral);
    const QJsonObject application = jsonFile(preferencesDir + QStringLiteral("/app-settings/") +
                                             applicationName + QStringLiteral(".conf"))
                                        .value(QStringLiteral("profiles"))
                                        .toObject()
                                        .value(profile)
                                        .toObject()
                                        .value(QStringLiteral("general"))
                                        .toObject();
    for (auto it = application.begin(); it != application.end(); ++it)
        general.insert(it.key(), it.value());
    return general;
}

bool flag(const QJsonObject &settings, const char *name, bool fallback)
{
    const QJsonValue value = settings.value(QLatin1String(name));
    return value.isBool() ? value.toBool() : fallback;
}

} // namespace

ScreenReaderPresentation orcaPresentation(const QString &preferencesDir,
                                          const QString &applicationName)
{
    const QJsonObject general = orcaSettings(preferencesDir, applicationName);
    ScreenReaderPresentation shown;
    shown.speech = flag(general, "enableSpeech", true);
    // Orca flashes its messages on a braille display and on its braille monitor, the window
    // that shows on the screen what the display shows.
    const bool braille =
        flag(general, "enableBraille", true) || flag(general, "enableBrailleMonitor", false);
    shown.flashMessages = braille && flag(general, "enableFlashMessages", true);
    const QJsonValue time = general.value(QStringLiteral("brailleFlashTime"));
    if (time.isDouble() && std::isfinite(time.toDouble()))
        shown.flashMs = static_cast<int>(std::clamp(time.toDouble(), 0.0, 60000.0));
    if (flag(general, "flashIsPersistent", false))
        shown.flashMs = -1;
    return shown;
}

SpeechVoice orcaVoice(const QString &preferencesDir, const QString &applicationName)
{
    const QJsonObject general = orcaSettings(preferencesDir, applicationName);
    const QJsonObject voices = general.value(QStringLiteral("voices")).toObject();
    const QJsonObject standard = voices.value(QStringLiteral("default")).toObject();
    const QJsonObject uppercase = voices.value(QStringLiteral("uppercase")).toObject();
    const auto number = [](const QJsonObject &voice, const char *name, double fallback) {
        const QJsonValue value = voice.value(QLatin1String(name));
        return value.isDouble() && std::isfinite(value.toDouble()) ? value.toDouble() : fallback;
    };
    const double pitch = number(standard, "average-pitch", orcaDefaultPitch);
    SpeechVoice voice;
    voice.rate = serverRate(number(standard, "rate", orcaDefaultRate));
    voice.pitch = serverPitch(pitch);
    voice.capitalPitch = serverPitch(number(uppercase, "average-pitch", orcaUppercasePitch));
    voice.volume = serverVolume(number(standard, "gain", orcaDefaultGain));
    // The server Orca chose: [its name, its output module], or nothing for the default.
    const QString module =
        general.value(QStringLiteral("speechServerInfo")).toArray().at(1).toString();
    if (!module.isEmpty() && module != QLatin1String("default"))
        voice.outputModule = module.toUtf8();
    return voice;
}

QString describe(const SpeechVoice &voice)
{
    return QStringLiteral("SpeechVoice(rate %1, pitch %2, capitals %3, volume %4, module %5)")
        .arg(voice.rate)
        .arg(voice.pitch)
        .arg(voice.capitalPitch)
        .arg(voice.volume)
        .arg(voice.outputModule.isEmpty() ? QStringLiteral("default")
                                          : QString::fromUtf8(voice.outputModule));
}

QString orcaPreferencesDir(const QStringList &arguments)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if ((argument == QLatin1String("-u") || argument == QLatin1String("--user-prefs")) &&
            i + 1 < arguments.size())
            return arguments.at(i + 1);
        if (argument.startsWith(QLatin1String("--user-prefs=")))
            return argument.mid(argument.indexOf(u'=') + 1);
    }
    const QString data = qEnvironmentVariable("XDG_DATA_HOME");
    if (data.startsWith(u'/'))
        return data + QStringLiteral("/orca");
    return QDir::homePath() + QStringLiteral("/.local/share/orca");
}

QStringList processArguments(qint64 pid)
{
    const auto content = readRegularFile(QStringLiteral("/proc/%1/cmdline").arg(pid), 64 * 1024);
    QStringList arguments;
    if (!content)
        return arguments;
    for (const QByteArray &argument : content->split('\0'))
        arguments.append(QString::fromLocal8Bit(argument));
    if (!arguments.isEmpty() && arguments.constLast().isEmpty())
        arguments.removeLast();
    return arguments;
}

} // namespace riderar
