#pragma once

#include "speechchannel.h"
#include "speechvoice.h"

#include <QString>

namespace riderar {

/// Where the program's words go: three lanes to the speech server, which say their words in
/// turn, and which a keystroke cuts short each in its own way:
/// - the hint lane, for the next character and everything asked for: the next keystroke cuts
///   it short, so that nothing is said for a place the learner has typed past;
/// - the line-end lane, for Enter when it is due: the next keystroke drops it if it has not
///   begun, but lets it end once it has, so that a learner who presses Enter at once still
///   hears it whole;
/// - the cue lane, for a wrong key and what it missed: no keystroke cuts it, however fast the
///   learner types.
/// The speech tests put a recording fake in the place of the real one.
class SpeechOutput
{
public:
    enum class Lane
    {
        Hint,
        LineEnd,
        Cue
    };

    virtual ~SpeechOutput() = default;

    /// A screen reader runs, so the words reach a listener.
    virtual bool isActive() const = 0;
    virtual void say(Lane lane, const QString &text, SpeechLanguage language,
                     SpeechPriority priority, bool raisedPitch) = 0;
    /// Drops what the lane has queued and cuts short what it is saying.
    virtual void cancel(Lane lane) = 0;
    /// Drops what the lane has queued unless it has begun to be said.
    virtual void cancelUnlessSaying(Lane lane) = 0;
    /// Whether the lane has sent words that the speech server has yet to queue: words sent on
    /// another lane meanwhile may be said before them.
    virtual bool hasUnqueued(Lane) const { return false; }
    /// Takes the listener's voice settings again, which they may have changed since.
    virtual void refreshVoice() {}
    /// Whether the screen reader speaks, and how it shows messages in braille, as the learner
    /// set it; as last read by refreshVoice().
    virtual ScreenReaderPresentation presentation() const { return {}; }
};

} // namespace riderar
