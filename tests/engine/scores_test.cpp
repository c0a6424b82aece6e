/*
 * Tests the engine's score rules through the EngineTest fixture: words shown as whole groups of
 * five keystrokes, lower-casing, accuracy rounded down with a warning box below 75, when that box
 * may open again, the timer calls, the reset, and the minute tick that shows the speed and
 * restarts its count. Each test sets the state directly or types through the fixture's helpers,
 * then checks the state, the captions and the calls the fake controls recorded.
 */
#include "enginefixture.h"

namespace riderar::testing {
namespace {

TEST(WordDisplayRule, ShowsWholeWordsOfFiveKeystrokes)
{
    // The count is divided by five and the fraction dropped: 9 shows 1, 299 shows 59, and
    // 16777215, which is 2^24 − 1 and the last value up to which a float holds every integer
    // exactly, shows 3355443.
    const std::pair<float, const char16_t *> cases[] = {
        {0, u"0"},   {4, u"0"},    {5, u"1"},
        {9, u"1"},   {10, u"2"},   {14, u"2"},
        {60, u"12"}, {299, u"59"}, {16777215, u"3355443"},
    };
    for (const auto &[count, shown] : cases)
        EXPECT_EQ(wordsText(count), shown) << count;
}

TEST(CodePage, LowerCasesAsciiAndLatin1CapitalsOnly)
{
    // A–Z and 0xC0–0xDE move up by 0x20, but 0xD7 and 0xDF stay; characters past Latin-1 stay as
    // they are even where Unicode gives them a lower-case form.
    const std::pair<char16_t, char16_t> cases[] = {
        {u'A', u'a'}, {u'Z', u'z'},     {u'a', u'a'},   {u'@', u'@'},
        {u'[', u'['}, {0xC0, 0xE0},     {0xDE, 0xFE},   {0xD7, 0xD7},
        {0xDF, 0xDF}, {0x212A, 0x212A}, {0x130, 0x130}, {0x0391, 0x0391},
    };
    for (const auto &[from, to] : cases)
        EXPECT_EQ(lowerCase(from), to) << static_cast<int>(from);
}

// One keystroke's case: the counts before it, whether the key matches the passage, the caption
// expected after it and whether a box opens.
struct AccuracyCase
{
    float correctBefore, typedBefore;
    bool correctKey;
    const char16_t *shown;
    bool warns;
};

TEST_F(EngineTest, AccuracyIsRoundedDownAndWarnsBelowSeventyFive)
{
    // 1 of 2 and a wrong key gives 1 of 3, shown 33; 148 of 199 and a right key gives 149 of 200,
    // 74.5, shown 74 and warned; 2 of 3 and a right key gives exactly 75, with no box; a first
    // right key gives 100.
    const AccuracyCase cases[] = {
        {1, 2, false, u"33", true}, {1, 2, true, u"66", true},     {9, 9, true, u"100", false},
        {2, 3, true, u"75", false}, {148, 199, true, u"74", true}, {28, 99, true, u"28", true},
        {0, 0, false, u"0", true},  {0, 0, true, u"100", false},
    };
    for (const AccuracyCase &c : cases) {
        startWith(u"aaaa");
        state.correctCount = c.correctBefore;
        state.typedCount = c.typedBefore;
        // The wrong count is the difference, so the three counts agree before the key.
        state.wrongCount = c.typedBefore - c.correctBefore;
        controls.messageBoxes.clear();
        engine.keyPress(c.correctKey ? 'a' : 'b');
        EXPECT_EQ(controls.caption(ScoreDisplay::Accuracy), c.shown)
            << c.correctBefore << " of " << c.typedBefore;
        EXPECT_EQ(controls.messageBoxes.size(), c.warns ? 1u : 0u)
            << c.correctBefore << " of " << c.typedBefore;
    }
}

TEST_F(EngineTest, TheWarningHasItsPromptTitleAndStyleAndWarnedTurnsTrueOnlyAfterIt)
{
    startWith(u"abc");
    bool warnedWhileOpen = true;
    // The hook runs while the box is open, so it records warned as it was before the box returned.
    controls.onMessageBox = [&] { warnedWhileOpen = state.warned; };
    type(u"x");
    ASSERT_EQ(controls.messageBoxes.size(), 1u);
    const auto &box = controls.messageBoxes.front();
    EXPECT_EQ(box.prompt,
              u"提示：请正确输入上面所看到的练习内容，  \n\r包括所有空格键以及回车换行等。");
    EXPECT_EQ(box.title, u"指法练习打字软件 Ver 1.0");
    EXPECT_EQ(box.style, 256);
    EXPECT_FALSE(warnedWhileOpen);
    EXPECT_TRUE(state.warned);
}

TEST_F(EngineTest, TheWarningComesOncePerPassageAndAgainAfterAResetOrANewPassage)
{
    startWith(u"aaaaaaaaaaaaaaaaaaaa");
    // Only the first of the five wrong keys opens a box; after the reset a right key shows 100,
    // and the wrong one after it, 1 of 2, warns again.
    type(u"xxxxx");
    EXPECT_EQ(controls.messageBoxes.size(), 1u);
    engine.resetClick();
    type(u"a");
    EXPECT_EQ(controls.messageBoxes.size(), 1u); // 100 percent after the reset
    type(u"x");
    EXPECT_EQ(controls.messageBoxes.size(), 2u);
    type(u"xxx");
    EXPECT_EQ(controls.messageBoxes.size(), 2u);

    // The keystroke that ends a passage warns again at once: the new passage cleared warned.
    startWith(u"xyz");
    // Warned is forced true, so a box can only come from the new passage clearing it.
    state.warned = true;
    controls.messageBoxes.clear();
    type(u"ab");
    EXPECT_NE(controls.passage, u"xyz");
    EXPECT_EQ(controls.messageBoxes.size(), 1u);
}

TEST_F(EngineTest, AnEnterBeforeAnyScoredKeystrokeKeepsTheAccuracyShown)
{
    startWith(u"ab\r\ncd");
    engine.resetClick();
    state.accuracy = 42;
    controls.calls.clear();
    // Enter is counted as a keystroke but scores nothing, so the accuracy is not worked out again
    // and the caption keeps the reset's 0.
    engine.keyPress(13);
    EXPECT_EQ(controls.caption(ScoreDisplay::Accuracy), u"0");
    EXPECT_EQ(state.accuracy, 42);
    EXPECT_EQ(state.keystrokes, 1);
    EXPECT_EQ(controls.caption(ScoreDisplay::WordCount), u"0");
    EXPECT_TRUE(controls.messageBoxes.empty());
}

TEST_F(EngineTest, TheTimerGoesOnWhileTheEchoIsShorterThanTwoCharacters)
{
    startWith(u"abcdef");
    const auto timerCalls = [this] {
        return std::count(controls.calls.begin(), controls.calls.end(), "timerOn");
    };
    type(u"a");
    EXPECT_TRUE(controls.timerOn);
    EXPECT_EQ(timerCalls(), 1);
    // The timer is switched on again only when the echo held fewer than two characters before the
    // key: 'a' found none, 'b' found one, 'c' found two.
    type(u"b"); // the echo held one character
    EXPECT_EQ(timerCalls(), 2);
    type(u"c");
    EXPECT_EQ(timerCalls(), 2);
    type(u"\b\b");
    EXPECT_EQ(timerCalls(), 2); // each found two or more characters
    // After two Backspaces the echo holds one character again, so this key calls the timer once
    // more.
    type(u"b");
    EXPECT_EQ(timerCalls(), 3);
    engine.startClick();
    EXPECT_FALSE(controls.timerOn);
}

TEST_F(EngineTest, TheResetZeroesTheScoresAndLeavesTheRest)
{
    startWith(u"abcdefghij");
    type(u"abcx\r");
    controls.captions[static_cast<std::size_t>(ScoreDisplay::WordsPerMin)] =
        Text(1, u'7'); // not a literal: works around a false -Wrestrict in GCC 12
    // The snapshot and the echo show which fields the reset must leave alone.
    const PracticeState before = state;
    const Text echo = controls.echoText;
    // Focus is taken away first, so the reset's own focus call is what shows.
    controls.passageFocused = false;

    engine.resetClick();

    EXPECT_EQ(state.correctCount, 0);
    EXPECT_EQ(state.wrongCount, 0);
    EXPECT_EQ(state.typedCount, 0);
    EXPECT_EQ(state.minuteCount, 0);
    EXPECT_FALSE(state.warned);
    EXPECT_TRUE(controls.passageFocused);
    // Every score starts again but the speed, which the next minute's tick replaces.
    for (std::size_t slot = 0; slot < scoreDisplayCount; ++slot) {
        const auto display = static_cast<ScoreDisplay>(slot);
        EXPECT_EQ(controls.caption(display), display == ScoreDisplay::WordsPerMin ? u"7" : u"0")
            << "display " << slot;
    }
    EXPECT_EQ(state.accuracy, before.accuracy);
    EXPECT_EQ(state.caretPos, before.caretPos);
    EXPECT_EQ(state.keystrokes, before.keystrokes);
    EXPECT_EQ(state.litKeyText, before.litKeyText);
    EXPECT_EQ(controls.echoText, echo);
    EXPECT_TRUE(controls.timerOn);
}

TEST_F(EngineTest, TheResetWorksBeforeTheFirstExercise)
{
    engine.resetClick();
    EXPECT_FALSE(state.started);
    EXPECT_TRUE(controls.passageFocused);
    // With no passage yet the reset still ends by focusing the passage.
    EXPECT_EQ(controls.calls.back(), "focusPassage");
}

TEST_F(EngineTest, TheMinuteTickShowsTheMinutesWordsAndStartsAFreshCount)
{
    const std::pair<int, const char16_t *> cases[] = {{0, u"0"}, {4, u"0"},   {5, u"1"},
                                                      {9, u"1"}, {60, u"12"}, {299, u"59"}};
    for (const auto &[keystrokes, shown] : cases) {
        // The minute's keystrokes are shown by the same floor-of-five rule as the word count, then
        // zeroed.
        state.minuteCount = static_cast<float>(keystrokes);
        engine.minuteTick();
        EXPECT_EQ(controls.caption(ScoreDisplay::WordsPerMin), shown) << keystrokes;
        EXPECT_EQ(state.minuteCount, 0);
    }
    startWith(u"abcdefgh");
    type(u"ab\bx");
    EXPECT_EQ(state.minuteCount, 4); // a Backspace counts for the speed as well
}

} // namespace
} // namespace riderar::testing
