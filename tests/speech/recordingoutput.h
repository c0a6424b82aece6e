#pragma once

#include "speechoutput.h"

#include <QString>

#include <string>
#include <vector>

namespace riderar::testing {

/// Records what the speech would send where, with its language and priority, and each cut.
class RecordingOutput : public SpeechOutput
{
public:
    bool active = true;
    ScreenReaderPresentation shown;
    bool cueUnqueued = false; ///< the server has yet to queue the cue lane's words
    std::vector<std::string> log;

    bool isActive() const override { return active; }
    ScreenReaderPresentation presentation() const override { return shown; }
    void say(Lane lane, const QString &text, SpeechLanguage language, SpeechPriority priority,
             bool raisedPitch) override
    {
        if (!shown.speech)
            return; // as the real output does
        log.push_back("say " + laneName(lane) +
                      (language == SpeechLanguage::Chinese ? " zh" : " en") +
                      (priority == SpeechPriority::Important ? " important " : " message ") +
                      (raisedPitch ? "^ " : "") + text.toStdString());
    }
    void cancel(Lane lane) override { log.push_back("cancel " + laneName(lane)); }
    void cancelUnlessSaying(Lane lane) override { log.push_back("let end " + laneName(lane)); }
    bool hasUnqueued(Lane lane) const override { return lane == Lane::Cue && cueUnqueued; }

    static std::string laneName(Lane lane)
    {
        switch (lane) {
        case Lane::LineEnd:
            return "line-end";
        case Lane::Cue:
            return "cue";
        case Lane::Hint:
            break;
        }
        return "hint";
    }
};

} // namespace riderar::testing
