#pragma once

// ScreenReaderSpeech is where the program's words reach a learner who cannot see the window:
// while a screen reader runs, three connections to the speech server the screen reader speaks
// through, one for each lane, with the rate, pitch and volume the learner chose in the screen
// reader. While none runs, or while the learner has the screen reader's speech off, it says
// nothing; while none runs it keeps no connection.

#include "speechchannel.h"
#include "speechoutput.h"

#include <QObject>

namespace riderar {

class ScreenReaderWatch;

class ScreenReaderSpeech : public QObject, public SpeechOutput
{
    Q_OBJECT

public:
    explicit ScreenReaderSpeech(QObject *parent = nullptr);
    ~ScreenReaderSpeech() override;

    bool isActive() const override;
    void say(Lane lane, const QString &text, SpeechLanguage language, SpeechPriority priority,
             bool raisedPitch) override;
    void cancel(Lane lane) override;
    void cancelUnlessSaying(Lane lane) override;
    bool hasUnqueued(Lane lane) const override;

    /// Reads the screen reader's voice again: the learner may have changed it since.
    void refreshVoice() override;
    ScreenReaderPresentation presentation() const override { return m_presentation; }

Q_SIGNALS:
    void activeChanged(bool active);

private:
    void setScreenReaderRunning(bool running);
    /// The connection of a lane.
    static SpeechChannel ScreenReaderSpeech::*channelOf(Lane lane);

    ScreenReaderWatch *m_watch = nullptr;
    SpeechChannel m_hints;
    SpeechChannel m_lineEnds;
    SpeechChannel m_cues;
    ScreenReaderPresentation m_presentation;
};

} // namespace riderar
