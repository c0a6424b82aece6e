/*
 * Passes each lane's words to one of three connections to the speech server, all switched on and
 * off together as ScreenReaderWatch reports a screen reader starting or stopping. The voice and
 * the presentation settings are read from the screen reader's preferences whenever it starts or
 * refreshVoice() is called, and say() drops everything while those settings have speech off.
 */
#include "screenreaderspeech.h"

#include "screenreaderwatch.h"
#include "speechvoice.h"

#include <QCoreApplication>

namespace riderar {

// The three connections share one socket path and differ only in their component name, which
// established() puts into the client name the server sees.
ScreenReaderSpeech::ScreenReaderSpeech(QObject *parent)
    : QObject(parent), m_watch(new ScreenReaderWatch(this)),
      m_hints(SpeechChannel::defaultSocketPath(), QByteArrayLiteral("hints")),
      m_lineEnds(SpeechChannel::defaultSocketPath(), QByteArrayLiteral("line-ends")),
      m_cues(SpeechChannel::defaultSocketPath(), QByteArrayLiteral("cues"))
{
    connect(m_watch, &ScreenReaderWatch::runningChanged, this,
            &ScreenReaderSpeech::setScreenReaderRunning);
}

ScreenReaderSpeech::~ScreenReaderSpeech() = default;

bool ScreenReaderSpeech::isActive() const
{
    return m_hints.isActive();
}

// Returns a pointer to a member so that the const and non-const callers can share it; Hint, like
// any value the switch does not name, falls through to the hints connection.
SpeechChannel ScreenReaderSpeech::*ScreenReaderSpeech::channelOf(Lane lane)
{
    switch (lane) {
    case Lane::LineEnd:
        return &ScreenReaderSpeech::m_lineEnds;
    case Lane::Cue:
        return &ScreenReaderSpeech::m_cues;
    case Lane::Hint:
        break;
    }
    return &ScreenReaderSpeech::m_hints;
}

void ScreenReaderSpeech::say(Lane lane, const QString &text, SpeechLanguage language,
                             SpeechPriority priority, bool raisedPitch)
{
    // A learner who has the screen reader's speech off, reading braille alone, hears nothing
    // from the program either.
    if (!m_presentation.speech)
        return;
    (this->*channelOf(lane)).say(text, language, priority, raisedPitch);
}

void ScreenReaderSpeech::cancel(Lane lane)
{
    (this->*channelOf(lane)).cancel();
}

// The channel cancels only while the server has not reported a message begun, so that words
// already being heard finish.
void ScreenReaderSpeech::cancelUnlessSaying(Lane lane)
{
    (this->*channelOf(lane)).cancelUnlessSaying();
}

bool ScreenReaderSpeech::hasUnqueued(Lane lane) const
{
    return (this->*channelOf(lane)).hasUnqueued();
}

// Without a known process (0), the preferences are looked up from an empty argument list; the same
// voice goes to all three lanes.
void ScreenReaderSpeech::refreshVoice()
{
    const qint64 process = m_watch->screenReaderProcess();
    const QString preferences =
        orcaPreferencesDir(process > 0 ? processArguments(process) : QStringList());
    const SpeechVoice voice = orcaVoice(preferences, QCoreApplication::applicationName());
    m_presentation = orcaPresentation(preferences, QCoreApplication::applicationName());
    for (SpeechChannel *lane : {&m_hints, &m_lineEnds, &m_cues})
        lane->setVoice(voice);
}

void ScreenReaderSpeech::setScreenReaderRunning(bool running)
{
    // Nothing to do when the connections already match, which also keeps the voice from being read
    // again.
    if (running == isActive())
        return;
    if (running)
        refreshVoice(); // before the first connection, which sets it
    // Switching on makes each connection try to connect at once; switching off closes it and stops
    // its retries.
    for (SpeechChannel *lane : {&m_hints, &m_lineEnds, &m_cues})
        lane->setActive(running);
    // Emitted after the switch, so a listener that calls isActive() sees the new state.
    Q_EMIT activeChanged(running);
}

} // namespace riderar
