/*
 * Builds streams of window events, from a seed or from raw bytes, and replays them against a
 * practice engine through StreamRunner, a scripted FakeControls. The runner feeds each event
 * either at the top level or nested inside the engine's event-processing passes once enough passes
 * have gone by. Each handler runs inside a frame that records the counts it changed, with the
 * changes of nested handlers kept apart. After every event the runner checks those changes, the
 * warning-box rules and the state's invariants. The first failure stops delivery so the handlers
 * unwind, and shortestFailing then cuts a failing stream down by trial removal.
 */
#include "eventstream.h"

#include "fakecontrols.h"
#include "keyindexes.h"
#include "passages.h"
#include "practiceengine.h"
#include "practicestate.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <set>
#include <sstream>

namespace riderar::testing {

namespace {

using Kind = StreamEvent::Kind;

constexpr double secondsPerDay = 86400.0;
// A stream whose passes go past this total fails as a hang; the runner then closes the window so
// the spin under way can return.
constexpr long long passCeiling = 2'000'000; // far beyond any stream's spins: a hang

/// splitmix64: small, fast and the same on every platform, unlike the standard distributions.
class Random
{
public:
    // The same seed gives the same sequence, so both generation and the clock's jitter replay
    // exactly.
    explicit Random(std::uint64_t seed) : m_state(seed) {}

    std::uint64_t next()
    {
        // Each call moves the state on by a fixed step, and the shift-xor-multiply rounds below
        // mix that state into the output.
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    /// A whole number from 0 to n - 1.
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
    /// A number from 0 up to 1.
    double unit() { return static_cast<double>(next() >> 11) / 9007199254740992.0; }
    // unit() divides the top 53 bits by 2^53, which gives a value of at least 0 and below 1, so
    // chance(0) is never true and chance(1) is always true.
    bool chance(double p) { return unit() < p; }

private:
    std::uint64_t m_state;
};

// Computed once on first use and shared by every stream after that.
const std::set<int> &keyIndexes()
{
    static const std::set<int> indexes = workingKeyIndexes();
    return indexes;
}

const std::vector<int> &keyIndexList()
{
    // A sorted copy of the set, so that a click's value can pick an index by its position.
    static const std::vector<int> indexes(keyIndexes().begin(), keyIndexes().end());
    return indexes;
}

// Every built-in passage, filled the way the engine's state is filled; checkControls requires the
// passage box to show one of them.
const std::set<Text> &builtInTexts()
{
    static const std::set<Text> texts = [] {
        // On the heap: clang 14 crashes evaluating a local PracticeState's destructor.
        const auto state = std::make_unique<PracticeState>();
        // This is the line break that check() requires of the runner's state, so these texts
        // compare equal with what the box shows.
        state->lineBreak = u"\r\n";
        FillPassages(*state);
        std::set<Text> all;
        for (int level = 0; level < passageLevels; ++level) {
            for (int number = 0; number < passagesPerLevel; ++number)
                all.insert(state->passages[level][number]);
        }
        return all;
    }();
    return texts;
}

std::int16_t keyCodeFrom(Random &random)
{
    // Out of 100 draws: 25 printable, 20 Enter, 25 code 8, 8 control codes, 8 Latin-1, 7 wider
    // codes and 7 raw.
    const int choice = random.below(100);
    if (choice < 25)
        return static_cast<std::int16_t>(32 + random.below(95)); // printable ASCII
    if (choice < 45)
        return 13;
    if (choice < 70)
        return 8;
    if (choice < 78)
        return static_cast<std::int16_t>(random.below(32)); // control codes
    if (choice < 86)
        return static_cast<std::int16_t>(128 + random.below(128)); // Latin-1
    if (choice < 93)
        return static_cast<std::int16_t>(0x100 + random.below(0x7F00)); // CJK and the like
    // The 64-bit draw is cut down to 16 bits, so any int16 can come out, including negative ones.
    return static_cast<std::int16_t>(random.next()); // any 16-bit code, negative ones too
}

StreamEvent randomEvent(Random &random)
{
    StreamEvent event;
    // Out of 1000 draws: 480 TypeNext, 300 KeyPress, 80 KeyClick, 40 Start, 25 Level, 25 Reset, 40
    // Tick, 8 ClockSet and 2 Close.
    const int choice = random.below(1000);
    if (choice < 480) {
        event.kind = Kind::TypeNext;
    } else if (choice < 780) {
        event.kind = Kind::KeyPress;
        event.value = keyCodeFrom(random);
    } else if (choice < 860) {
        event.kind = Kind::KeyClick;
        event.value = static_cast<std::int16_t>(random.below(1 << 15));
    } else if (choice < 900) {
        event.kind = Kind::Start;
    } else if (choice < 925) {
        event.kind = Kind::Level;
        event.value = static_cast<std::int16_t>(random.below(3));
    } else if (choice < 950) {
        event.kind = Kind::Reset;
    } else if (choice < 990) {
        event.kind = Kind::Tick;
    } else if (choice < 998) {
        event.kind = Kind::ClockSet;
        // A value of -1 becomes 65535 when ClockSet applies it, which gives 65535 × 86400 / 65536
        // ≈ 86398.7 s, just before midnight.
        event.value = static_cast<std::int16_t>(random.chance(0.5) ? -1 : random.below(1 << 15));
    } else {
        event.kind = Kind::Close;
    }
    // About one event in five is nested, due 0 to 5 passes after the event before it; the rest
    // keep idleDelay and arrive only at the top level.
    if (random.chance(0.2))
        event.delay = static_cast<std::uint8_t>(random.below(6));
    return event;
}

/// A key held down: auto-repeats arriving one or two passes apart, nested in every spin.
void appendHeldKey(Random &random, std::vector<StreamEvent> &events, std::size_t length)
{
    // Between 50 and 399 repeats, each 0 or 1 passes after the one before, stopping once the
    // stream reaches length.
    const int repeats = 50 + random.below(350);
    for (int i = 0; i < repeats && events.size() < length; ++i)
        events.push_back({Kind::TypeNext, 0, static_cast<std::uint8_t>(random.below(2))});
}

/// The passage's next character as its key types it: Enter for the line break.
std::int16_t nextPassageCode(const PracticeState &state, const Text &passage)
{
    const auto at = static_cast<std::size_t>(state.caretPos);
    // A caret at or past the end of the passage types 'x', so a finished passage still gets a
    // keystroke.
    if (at >= passage.size())
        return 'x';
    const char16_t c = passage[at];
    // Either character of a line break gives 13, so typing a "\r\n" break sends Enter.
    return static_cast<std::int16_t>(c == u'\r' || c == u'\n' ? 13 : c);
}

bool isWhole(float count)
{
    // NaN and infinity fail the isfinite test, and 2.5 fails the floor test.
    return std::isfinite(count) && count >= 0 && std::floor(count) == count;
}

bool isDecimalIn(const Text &text, long long low, long long high)
{
    // Rejects an empty text, more than six characters and leading zeros, so "07" fails while "0"
    // passes; six digits keep the value well inside a long long.
    if (text.empty() || text.size() > 6 || (text.size() > 1 && text.front() == u'0'))
        return false;
    long long value = 0;
    for (const char16_t c : text) {
        if (c < u'0' || c > u'9')
            return false;
        value = value * 10 + (c - u'0');
    }
    // With a range of 0 to 100, "100" passes and "101" fails.
    return value >= low && value <= high;
}

Text percentText(long long value)
{
    // For example, 66 becomes "66", the form the accuracy caption is compared in.
    return textFromAscii(std::to_string(value));
}

bool isKeystroke(Kind kind)
{
    return kind == Kind::KeyPress || kind == Kind::TypeNext || kind == Kind::KeyClick;
}

/// The counters that scoring and the minute count change.
struct Counts
{
    // Doubles hold the state's counters exactly and can go negative, since differences are taken
    // between them.
    double correct = 0;
    double wrong = 0;
    double typed = 0;
    double minute = 0;

    static Counts of(const PracticeState &state)
    {
        return {state.correctCount, state.wrongCount, state.typedCount, state.minuteCount};
    }
    // The change between two snapshots, which is what a handler did to the counts.
    Counts operator-(const Counts &other) const
    {
        return {correct - other.correct, wrong - other.wrong, typed - other.typed,
                minute - other.minute};
    }
    Counts &operator+=(const Counts &other)
    {
        correct += other.correct;
        wrong += other.wrong;
        typed += other.typed;
        minute += other.minute;
        return *this;
    }
};

const char *kindName(Kind kind)
{
    // The order follows Kind's enumerators, since the kind's numeric value indexes this array.
    constexpr std::array names{"KeyPress", "TypeNext", "KeyClick", "Start", "Level",
                               "Reset",    "Tick",     "ClockSet", "Close"};
    return names[static_cast<std::size_t>(kind)];
}

/// The scripted window that feeds a stream's events to the engine: at the top level when no
/// handler runs, and nested in the spins' event processing once they are due.
class StreamRunner final : public FakeControls
{
public:
    // The jitter generator is seeded from the stream, so the clock's steps replay the same way
    // each time.
    explicit StreamRunner(const EventStream &stream)
        : m_stream(stream), m_clock(stream.clockStart), m_jitter(stream.jitter)
    {}

    // Load and activate come before any event. The passage table is snapshotted so that a run
    // which changed it can be caught at the end.
    std::optional<StreamFailure> run()
    {
        m_engine.load();
        m_engine.activate();
        m_loadedPassages = m_state.passages;
        // A failure sets m_next to the end, which ends this loop as well as the nested ones.
        while (m_next < m_stream.events.size())
            deliverNext(false);
        if (!m_failure && m_state.passages != m_loadedPassages)
            m_failure = StreamFailure{m_stream.events.size(), "the passage table changed"};
        return m_failure;
    }

    StreamStats stats;

    // Returns the current reading, then moves the clock on by clockStep times a factor from 0.5 to
    // 1.5; for example, 86399.99 plus 0.02 wraps to 0.01.
    float secondsSinceMidnight() override
    {
        const float now = static_cast<float>(m_clock);
        m_clock += m_stream.clockStep * (0.5 + m_jitter.unit());
        if (m_clock >= secondsPerDay)
            m_clock -= secondsPerDay;
        return now;
    }

    void processPendingEvents() override
    {
        calls.push_back("processPendingEvents");
        ++stats.passes;
        stats.deepestNesting = std::max(stats.deepestNesting, m_engine.nesting());
        if (m_engine.nesting() > PracticeEngine::maxNesting)
            fail("handlers nested deeper than the bound");
        // The window is closed only once the failure is recorded, and fail has already stopped any
        // further events.
        if (stats.passes > passCeiling) {
            fail("the spins never end");
            m_engine.windowClosed(); // lets the spin under way return
        }
        // Counts passes since the last delivered event; isDue compares this count with the next
        // event's delay.
        ++m_passesWaited;
        // Delivers due events nested inside the spin, in stream order, stopping at the first one
        // that is not yet due.
        while (m_next < m_stream.events.size() && isDue(m_stream.events[m_next]))
            deliverNext(true);
        // What the spin's history test, right after this, compares its candidate with.
        std::copy_n(m_state.recentPassages.begin(), m_testedHistory.size(),
                    m_testedHistory.begin());
    }

    void setPassageText(const Text &text) override
    {
        // The base class records the text first, so the caption state stays current even when a
        // check fails.
        FakeControls::setPassageText(text);
        // The choice shows the passage of the level now chosen with the candidate's number,
        // which no history slot held when the candidate was last tested, after the spin's
        // last event processing, whatever the choices nested in that left in the history.
        const std::int16_t number = m_state.spinCounter;
        if (m_state.level < 0 || m_state.level > 2 || number < 0 || number > 9 ||
            text != m_state.passages[m_state.level][number])
            fail("a choice showed another passage than its level's with its number");
        else if (std::find(m_testedHistory.begin(), m_testedHistory.end(), number) !=
                 m_testedHistory.end())
            fail("a choice showed a number that its history test found in the history");
        // A new passage starts the count of boxes and the warning record from zero.
        m_boxesSincePassageOrReset = 0;
        m_passageWarned = false;
    }

    void setScoreCaption(ScoreDisplay display, const Text &caption) override
    {
        FakeControls::setScoreCaption(display, caption);
        // Reset captions are skipped, since a reset shows its captions without a keystroke being
        // scored.
        if (display != ScoreDisplay::Accuracy || m_inReset)
            return;
        // A keystroke's accuracy: correct over scored, the quotient first, rounded down.
        if (m_state.typedCount <= 0) {
            fail("an accuracy was shown with no scored keystroke");
            return;
        }
        // For example, 2 correct out of 3 gives 0.666…, which becomes 66 and is compared with
        // "66".
        const double quotient = static_cast<double>(m_state.correctCount) / m_state.typedCount;
        if (caption != percentText(static_cast<long long>(std::floor(quotient * 100))))
            fail("the accuracy shown is not the correct share rounded down");
        // warned tells whether a warning opened or counted as shown since the passage began
        // or the scores were reset.
        if (m_state.warned != m_passageWarned)
            fail("warned does not tell whether the passage was warned of");
        // Below 75 with no warning yet in this passage, a box is due, unless one has opened
        // in this user event already: then the warning counts as shown.
        m_warning = m_state.accuracy >= 75 || m_passageWarned ? Warning::None
                    : m_boxesInUserEvent > 0                  ? Warning::CountsAsShown
                                                              : Warning::Due;
        // Once set, this stays true until setPassageText or a reset clears it.
        m_passageWarned = m_passageWarned || m_warning != Warning::None;
    }

    void showMessageBox(const Text &, const Text &, int) override
    {
        calls.push_back("showMessageBox");
        // A box is allowed only right after an accuracy caption made a warning due and while the
        // state still stands below 75 and unwarned.
        if (m_warning != Warning::Due || m_state.warned || m_state.accuracy >= 75)
            fail("a warning box opened that no warning rule opens");
        m_warning = Warning::None;
        ++stats.warningBoxes;
        // This count is reset only for top-level events, so a nested handler's box counts against
        // the user event it runs inside.
        if (++m_boxesInUserEvent > 1)
            fail("two warning boxes opened in one user event");
        if (++m_boxesSincePassageOrReset > 1)
            fail("two warning boxes opened with no passage change or reset between");
        // The box is modal: of the window's events only the timer's get through.
        while (m_next < m_stream.events.size() && m_stream.events[m_next].kind == Kind::Tick &&
               isDue(m_stream.events[m_next]))
            deliverNext(true);
    }

private:
    bool isDue(const StreamEvent &event) const
    {
        // An event with a delay of idleDelay or more is never due here, so it waits for run's
        // top-level loop; an event with delay 3 becomes due on the third pass.
        return event.delay < StreamEvent::idleDelay && m_passesWaited >= event.delay;
    }

    void deliverNext(bool nested)
    {
        // Taken by copy and with m_next advanced first, so nested deliveries during the handler
        // take the events that follow.
        const StreamEvent event = m_stream.events[m_next++];
        m_passesWaited = 0;
        ++stats.events;
        if (nested)
            ++stats.nestedEvents;
        // Only a top-level event starts a new user event for the one-box rule.
        if (!nested)
            m_boxesInUserEvent = 0;
        // Opens the handler's frame with a snapshot of the counts.
        m_frames.push_back({Counts::of(m_state), {}});
        // These are worked out before delivery, since the handler moves the caret and may change
        // the passage.
        const bool enter = isKeystroke(event.kind) && keystrokeCode(event) == 13;
        const bool typesPassage = event.kind == Kind::TypeNext &&
                                  static_cast<std::size_t>(m_state.caretPos) < passage.size();
        const bool ticks = event.kind == Kind::Tick && timerOn && !m_closed;
        deliver(event);
        const Frame frame = m_frames.back();
        m_frames.pop_back();
        const Counts total = Counts::of(m_state) - frame.start;
        // Hands this handler's whole change to the frame around it, so that the outer handler's
        // own share leaves it out.
        if (!m_frames.empty())
            m_frames.back().nested += total;
        // For example, an outer keystroke whose total typed is 2, with 1 of them from a nested
        // handler, has an own typed of 1.
        const Counts own = total - frame.nested;
        checkOwnCounts(event.kind, enter, own);
        // The passage's own next character matches it, whatever its case.
        if (typesPassage && own.wrong != 0)
            fail("the passage's next character was scored wrong");
        if (ticks && m_state.minuteCount != 0)
            fail("a minute tick left a count");
        // Index of the event just handled; nested events are checked when they finish too.
        check(m_next - 1);
    }

    /// The code that a keystroke event hands to the engine, Keys' index for a click.
    std::int16_t keystrokeCode(const StreamEvent &event) const
    {
        switch (event.kind) {
        case Kind::TypeNext:
            return nextPassageCode(m_state, passage);
        case Kind::KeyClick: {
            const auto &indexes = keyIndexList();
            // The value is read as unsigned, so -1 becomes 65535 and picks 65535 modulo the number
            // of keys.
            return static_cast<std::int16_t>(
                indexes[static_cast<std::uint16_t>(event.value) % indexes.size()]);
        }
        default:
            return event.value;
        }
    }

    /// What a handler changed in the counts itself, the handlers nested in it aside.
    void checkOwnCounts(Kind kind, bool enter, const Counts &own)
    {
        if (isKeystroke(kind)) {
            if (enter && (own.correct != 0 || own.wrong != 0 || own.typed != 0))
                fail("an Enter was scored");
            // An own typed of 0 or 1 only, split exactly between correct and wrong.
            if (own.typed < 0 || own.typed > 1 || own.correct + own.wrong != own.typed)
                fail("a keystroke was scored other than once or not at all");
            if (own.minute < 0 || own.minute > 1)
                fail("a keystroke was counted for the speed more than once");
        } else if (kind == Kind::Reset) {
            // After a close, a reset need not clear the counts.
            if (!m_closed && (m_state.typedCount != 0 || m_state.minuteCount != 0))
                fail("a reset left a count");
        } else if (own.correct != 0 || own.wrong != 0 || own.typed != 0) {
            fail("a handler other than a keystroke or a reset changed the scores");
        }
        // The warning that a keystroke owed is settled before it returns.
        if (m_warning == Warning::Due)
            fail("a warning fell due and no box opened");
        // A warning that counts as shown must still leave warned set.
        if (m_warning == Warning::CountsAsShown) {
            ++stats.warningsCountedAsShown;
            if (!m_state.warned)
                fail("a warning that counts as shown left warned false");
        }
        // Cleared so that the next handler starts with no warning pending.
        m_warning = Warning::None;
    }

    void deliver(const StreamEvent &event)
    {
        switch (event.kind) {
        case Kind::KeyPress:
            m_engine.keyPress(event.value);
            break;
        case Kind::TypeNext:
            m_engine.keyPress(nextPassageCode(m_state, passage));
            break;
        case Kind::KeyClick: {
            const auto &indexes = keyIndexList();
            // The same reduction as keystrokeCode, so that the checks and the engine agree on the
            // key.
            const auto at = static_cast<std::uint16_t>(event.value) % indexes.size();
            m_engine.keyClick(static_cast<std::int16_t>(indexes[at]));
            break;
        }
        case Kind::Start:
            m_engine.startClick();
            break;
        case Kind::Level:
            m_engine.levelClick(
                static_cast<std::int16_t>(static_cast<std::uint16_t>(event.value) % 3));
            break;
        case Kind::Reset:
            // Marks the reset so that setScoreCaption skips the accuracy rules for its captions.
            m_inReset = true;
            m_engine.resetClick();
            m_inReset = false;
            m_boxesSincePassageOrReset = 0;
            // A reset clears the passage's warning record, except after a close, when the counts
            // are not expected to be cleared.
            m_passageWarned = m_passageWarned && m_closed;
            break;
        case Kind::Tick:
            // The timer ticks only while it runs; it stops when the window closes.
            if (timerOn && !m_closed)
                m_engine.minuteTick();
            break;
        case Kind::ClockSet:
            // For example, a value of 16384 sets the clock to 21600 s.
            m_clock = static_cast<std::uint16_t>(event.value) * (secondsPerDay / 65536.0);
            break;
        case Kind::Close:
            // Set before windowClosed, and calls cleared after it, so only controls touched after
            // the close's own handler count as failures.
            m_closed = true;
            m_engine.windowClosed();
            calls.clear();
            break;
        }
    }

    void check(std::size_t event)
    {
        if (m_failure)
            return;
        // Controls are compared with the state only when no handler runs and the window is open.
        const bool idle = m_engine.nesting() == 0;
        std::string broken = brokenInvariants(m_state, *this, idle && !m_closed);
        if (m_state.lineBreak != u"\r\n")
            broken += "lineBreak changed; ";
        if (m_wasStarted && !m_state.started)
            broken += "started went back to false; ";
        m_wasStarted = m_state.started;
        if (m_closed && !calls.empty())
            broken += "a control was touched after the window closed (" + calls.front() + "); ";
        if (!broken.empty())
            m_failure = StreamFailure{event, broken};
        // The call record is kept only while handlers are nested; once idle it starts again.
        if (idle)
            calls.clear();
        if (m_failure)
            m_next = m_stream.events.size(); // no more events: the handlers unwind
    }

    void fail(const std::string &what)
    {
        // Only the first failure is kept, at the index of the last event taken.
        if (!m_failure)
            m_failure = StreamFailure{m_next == 0 ? 0 : m_next - 1, what};
        m_next = m_stream.events.size();
    }

    const EventStream &m_stream;
    PracticeState m_state;
    // Declared after m_state, so the state is built before the engine that uses it.
    PracticeEngine m_engine{m_state, *this};
    // The table as it stood after load, compared again once the run ends.
    PassageTable m_loadedPassages;
    double m_clock;
    Random m_jitter;
    std::size_t m_next = 0;
    // Passes since the last delivered event, reset by deliverNext.
    int m_passesWaited = 0;
    bool m_closed = false;
    // started may go from false to true but never back.
    bool m_wasStarted = false;
    std::optional<StreamFailure> m_failure;

    // Exact rules, checked as the handlers run.
    struct Frame
    {
        Counts start;  // the counts when the handler began
        Counts nested; // what the handlers nested in it changed
    };
    // One frame for each handler under way, the innermost at the back.
    std::vector<Frame> m_frames;
    // The history as it stood at the spin's last event processing.
    std::array<std::int16_t, 8> m_testedHistory{};
    enum class Warning
    {
        None,
        Due,
        CountsAsShown,
    };
    Warning m_warning = Warning::None;
    bool m_inReset = false;
    int m_boxesInUserEvent = 0;
    // More than one box between passage changes or resets is a failure.
    int m_boxesSincePassageOrReset = 0;
    bool m_passageWarned = false; // a warning opened or counted as shown in this passage
};

void checkState(const PracticeState &state, std::string &broken)
{
    const auto require = [&broken](bool holds, const char *what) {
        if (!holds)
            broken += std::string(what) + "; ";
    };
    require(state.correctCount + state.wrongCount == state.typedCount,
            "correctCount + wrongCount differs from typedCount");
    require(isWhole(state.correctCount) && isWhole(state.wrongCount) && isWhole(state.typedCount) &&
                isWhole(state.minuteCount),
            "a counter is not a whole number of 0 or more");
    // Each field is checked against its range one by one, so a single call can list several broken
    // rules.
    require(state.spinCounter >= 0 && state.spinCounter <= 9, "spinCounter out of 0..9");
    require(state.historyPos >= 0 && state.historyPos <= 7, "historyPos out of 0..7");
    require(state.caretPos >= 0, "caretPos negative");
    require(state.level >= 0 && state.level <= 2, "level out of 0..2");
    require(state.accuracy >= 0 && state.accuracy <= 100, "accuracy out of 0..100");
    for (std::size_t slot = 0; slot < state.recentPassages.size(); ++slot) {
        const std::int16_t number = state.recentPassages[slot];
        // Slots 0 to 7 hold a passage number from 0 to 9 or the marker -1; any slot after them
        // must stay 0.
        require(slot < 8 ? number >= -1 && number <= 9 : number == 0,
                "recentPassages holds something else than a passage number or the marker");
    }
    // isDecimalIn runs first, so stoi only ever sees one to three digits.
    require(state.litKeyText.empty() || (isDecimalIn(state.litKeyText, 0, 126) &&
                                         keyIndexes().contains(std::stoi(std::string(
                                             state.litKeyText.begin(), state.litKeyText.end())))),
            "litKeyText names no key button");
    // One character only, equal to its own lower-case form.
    require(state.lastChar.empty() ||
                (state.lastChar.size() == 1 && lowerCase(state.lastChar[0]) == state.lastChar[0]),
            "lastChar is not one lower-case character");
}

void checkControls(const PracticeState &state, const FakeControls &controls, std::string &broken)
{
    const auto require = [&broken](bool holds, const char *what) {
        if (!holds)
            broken += std::string(what) + "; ";
    };
    // Each word display is compared with wordsText of its counter.
    require(controls.caption(ScoreDisplay::CorrectWords) == wordsText(state.correctCount) &&
                controls.caption(ScoreDisplay::IncorrectWords) == wordsText(state.wrongCount) &&
                controls.caption(ScoreDisplay::WordCount) == wordsText(state.typedCount),
            "a word display does not follow its counter");
    require(isDecimalIn(controls.caption(ScoreDisplay::Accuracy), 0, 100),
            "the accuracy display is not a percentage");
    require(isDecimalIn(controls.caption(ScoreDisplay::WordsPerMin), 0, 99999),
            "the words-per-minute display is not a whole number");
    // Esc stays lit after its own keystroke, and the Enter pair after an Enter, until a
    // keystroke with a key lit before un-lights them; any other lit key is the last one.
    const int lastLit =
        state.litKeyText.empty()
            ? 0
            : std::stoi(std::string(state.litKeyText.begin(), state.litKeyText.end()));
    // An empty litKeyText gives a lastLit of 0, which is one of the indexes always allowed to stay
    // lit.
    require(std::all_of(controls.keyColours.begin(), controls.keyColours.end(),
                        [lastLit](const auto &key) {
                            const auto &[index, colour] = key;
                            return colour != KeyColour(litKeyColour) || index == lastLit ||
                                   index == 0 || index == 13 || index == 14;
                        }),
            "a key is lit that no rule lights");
    // Before the start, the box must be empty; after it, the box must show a built-in passage.
    require(state.started ? builtInTexts().contains(controls.passage) : controls.passage.empty(),
            "the passage box shows something else than a built-in passage");
}

} // namespace

EventStream generateStream(std::uint64_t seed, std::size_t length)
{
    Random random(seed);
    EventStream stream;
    // Three streams in ten start within 2 s before midnight, so the clock's wrap comes early.
    stream.clockStart = random.chance(0.3) ? static_cast<float>(secondsPerDay - 2 * random.unit())
                                           : static_cast<float>(secondsPerDay * random.unit());
    // The product of two units leans toward small steps, from 0.004 to 0.104 s.
    stream.clockStep = static_cast<float>(0.004 + 0.1 * random.unit() * random.unit());
    stream.jitter = static_cast<std::uint32_t>(random.next());
    // Most streams start the practice early on; some let events in before.
    if (random.chance(0.9))
        stream.events.push_back({Kind::Start, 0, StreamEvent::idleDelay});
    while (stream.events.size() < length) {
        // A held key is drawn about once in 250 draws.
        if (random.chance(0.004))
            appendHeldKey(random, stream.events, length);
        else
            stream.events.push_back(randomEvent(random));
    }
    return stream;
}

EventStream decodeStream(std::span<const std::uint8_t> bytes)
{
    // Weights as in the generated streams, roughly: the passage's next character most.
    constexpr std::array<Kind, 16> kinds{
        Kind::TypeNext, Kind::TypeNext, Kind::TypeNext, Kind::TypeNext,
        Kind::KeyPress, Kind::KeyPress, Kind::KeyPress, Kind::KeyClick,
        Kind::KeyClick, Kind::Start,    Kind::Level,    Kind::Reset,
        Kind::Tick,     Kind::Tick,     Kind::ClockSet, Kind::Close,
    };
    EventStream stream;
    // The first four bytes set up the clock; with fewer than four, the defaults stay and there are
    // no events.
    if (bytes.size() >= 4) {
        // A first byte of 200 or more starts the clock up to 2.55 s before midnight; lower values
        // start it at bytes[0] × 430, up to 85570 s.
        stream.clockStart = bytes[0] >= 200 ? static_cast<float>(secondsPerDay - bytes[1] / 100.0)
                                            : static_cast<float>(bytes[0] * 430.0);
        // The same step range as the generated streams, 0.004 to 0.104 s.
        stream.clockStep = static_cast<float>(0.004 + bytes[1] / 2550.0);
        stream.jitter = static_cast<std::uint32_t>(bytes[2] | (bytes[3] << 8));
        bytes = bytes.subspan(4);
    }
    // Each event takes four bytes: kind, delay and a little-endian value; any bytes left over at
    // the end are ignored.
    for (; bytes.size() >= 4; bytes = bytes.subspan(4)) {
        StreamEvent event;
        // Out of 16 byte values, 4 give TypeNext, 3 give KeyPress, 2 give KeyClick, 2 give Tick
        // and 1 gives each other kind.
        event.kind = kinds[bytes[0] % kinds.size()];
        // A delay byte of 32 or more makes the event arrive only at the top level.
        event.delay = bytes[1];
        event.value = static_cast<std::int16_t>(bytes[2] | (bytes[3] << 8));
        stream.events.push_back(event);
    }
    return stream;
}

std::optional<StreamFailure> runStream(const EventStream &stream, StreamStats *stats)
{
    // Each call builds a new runner, so no state carries over from one stream to the next.
    const auto runner = std::make_unique<StreamRunner>(stream); // on the heap, as above
    auto failure = runner->run();
    // Adds into the caller's totals so that they can build up over many streams; deepestNesting
    // keeps the largest value seen.
    if (stats) {
        stats->events += runner->stats.events;
        stats->nestedEvents += runner->stats.nestedEvents;
        stats->passes += runner->stats.passes;
        stats->deepestNesting = std::max(stats->deepestNesting, runner->stats.deepestNesting);
        stats->warningBoxes += runner->stats.warningBoxes;
        stats->warningsCountedAsShown += runner->stats.warningsCountedAsShown;
    }
    return failure;
}

std::string brokenInvariants(const PracticeState &state, const FakeControls &controls, bool idle)
{
    std::string broken;
    checkState(state, broken);
    // The controls are compared only when idle, as the header explains.
    if (idle)
        checkControls(state, controls, broken);
    return broken;
}

EventStream shortestFailing(EventStream stream,
                            const std::function<bool(const EventStream &)> &fails)
{
    auto &events = stream.events;
    // The first chunk is half the stream and halves only after a pass cuts nothing; for 10 events
    // the chunks are 5, 2 and then 1.
    for (std::size_t chunk = std::max<std::size_t>(events.size() / 2, 1); chunk >= 1;) {
        bool cut = false;
        for (std::size_t start = 0; start < events.size();) {
            // Each candidate drops one chunk, which is shorter at the end of the stream, from the
            // current stream.
            EventStream candidate = stream;
            const auto from = candidate.events.begin() + static_cast<std::ptrdiff_t>(start);
            candidate.events.erase(
                from, from + static_cast<std::ptrdiff_t>(std::min(chunk, events.size() - start)));
            // When a cut keeps the stream failing, start stays where it is, so the events that
            // moved into that place are tried next.
            if (fails(candidate)) {
                stream = std::move(candidate);
                cut = true;
            } else {
                start += chunk;
            }
        }
        if (!cut) {
            // Stops after a pass with one-event chunks cuts nothing, so no single event can be
            // removed.
            if (chunk == 1)
                break;
            chunk /= 2;
        }
    }
    // Events that need not be nested are shown arriving at the top level.
    for (std::size_t i = 0; i < events.size(); ++i) {
        // Events that already arrive at the top level are left as they are.
        if (events[i].delay >= StreamEvent::idleDelay)
            continue;
        EventStream candidate = stream;
        candidate.events[i].delay = StreamEvent::idleDelay;
        // The top-level delay is kept only if the stream still fails with it.
        if (fails(candidate))
            stream = std::move(candidate);
    }
    return stream;
}

std::string describe(const EventStream &stream)
{
    std::ostringstream text;
    text << "clock from " << stream.clockStart << " s in steps of about " << stream.clockStep
         << " s (jitter " << stream.jitter << ")\n";
    for (std::size_t i = 0; i < stream.events.size(); ++i) {
        const StreamEvent &event = stream.events[i];
        text << "  " << i << ": " << kindName(event.kind);
        // A value is printed only for KeyPress, KeyClick, Level and ClockSet, the kinds that use
        // one.
        if (event.kind != Kind::TypeNext && event.kind != Kind::Start &&
            event.kind != Kind::Reset && event.kind != Kind::Tick && event.kind != Kind::Close)
            text << ' ' << event.value;
        // Nested events show their delay, while events at the top level show none.
        if (event.delay < StreamEvent::idleDelay)
            text << ", nested after " << static_cast<int>(event.delay) << " passes";
        text << '\n';
    }
    return text.str();
}

} // namespace riderar::testing
