#include "keyarrival.h"
#include "practicespeech.h"
#include "recordingoutput.h"
#include "speechtesting.h"

#include <QAbstractEventDispatcher>
#include <QByteArray>
#include <QCoreApplication>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace riderar::testing {
namespace {

using Lane = SpeechOutput::Lane;

// "The best, the\r\nnext" with the position and counts the window would give.
class PracticeSpeechTest : public ::testing::TestWithParam<const char *>
{
protected:
    void SetUp() override
    {
        m_saved = qgetenv("LANGUAGE");
        qputenv("LANGUAGE", GetParam());
        m_speech.emplace(m_output);
        QObject::connect(
            &*m_speech, &PracticeSpeech::flashed, &*m_speech, [this](const QString &text, int ms) {
                m_flashed.push_back(text.toStdString() + " (" + std::to_string(ms) + " ms)");
            });
    }
    void TearDown() override { qputenv("LANGUAGE", m_saved); }

    bool chinese() const { return std::string(GetParam()).starts_with("zh"); }

    PracticeMoment at(int position, float wrong = 0, int passage = 1) const
    {
        return {&m_passage, position, wrong, passage};
    }

    /// A keystroke of \a key from one place to the next, and what it sends once the echo's
    /// wait is over.
    std::vector<std::string> keystroke(const PracticeMoment &before, const PracticeMoment &after,
                                       char16_t key)
    {
        m_output.log.clear();
        m_flashed.clear();
        m_speech->keystrokeBegins(before, key);
        m_speech->keystrokeEnded(after);
        runFor(PracticeSpeech::echoWaitMs + PracticeSpeech::cueLeadMs + 60);
        return m_output.log;
    }

    Text m_passage = u"The best, the\r\nnext";
    RecordingOutput m_output;
    std::optional<PracticeSpeech> m_speech;
    std::vector<std::string> m_flashed; ///< "text (ms)" for each message for braille
    QByteArray m_saved;
};

using Log = std::vector<std::string>;

TEST_P(PracticeSpeechTest, ACorrectKeyCutsTheLastHintShortAndNamesTheNextCharacter)
{
    EXPECT_EQ(keystroke(at(0), at(1), u'T'),
              (Log{"cancel hint", "let end line-end", "say hint en important h"}));
    EXPECT_EQ(keystroke(at(2), at(3), u'e'),
              (Log{"cancel hint", "let end line-end", "say hint en important space"}));
    EXPECT_EQ(keystroke(at(7), at(8), u't'),
              (Log{"cancel hint", "let end line-end", "say hint en important comma"}));
}

TEST_P(PracticeSpeechTest, ACapitalIsSaidAtTheRaisedPitchOfTheScreenReadersCapitals)
{
    Text capitals = u"aB";
    const PracticeMoment before{&capitals, 0, 0, 1};
    const PracticeMoment after{&capitals, 1, 0, 1};
    EXPECT_EQ(keystroke(before, after, u'a'),
              (Log{"cancel hint", "let end line-end", "say hint en important ^ B"}));
}

TEST_P(PracticeSpeechTest, AWrongKeyIsCuedWithWhatWasDueBeforeTheNextCharacter)
{
    // "x" typed where the space after "The" was due: the highlight moves on to "b".
    EXPECT_EQ(keystroke(at(3), at(4, 1), u'x'),
              (Log{"cancel hint", "let end line-end", "say cue en important wrong space",
                   "say hint en important b"}));
}

TEST_P(PracticeSpeechTest, TheNextCharacterWaitsUntilTheServerHasQueuedTheCueBeforeIt)
{
    // A busy server, which has not yet taken the cue in: the next character would be queued
    // first, and said before "wrong".
    m_output.cueUnqueued = true;
    EXPECT_EQ(keystroke(at(3), at(4, 1), u'x'),
              (Log{"cancel hint", "let end line-end", "say cue en important wrong space"}));
    m_output.cueUnqueued = false;
    runFor(PracticeSpeech::cueLeadMs + 40);
    EXPECT_EQ(m_output.log.back(), "say hint en important b");
    // One that never says it queued the cue holds the next character a second at most.
    m_output.cueUnqueued = true;
    keystroke(at(3), at(4, 1), u'x');
    EXPECT_TRUE(waitFor([&] { return m_output.log.back() == "say hint en important b"; },
                        PracticeSpeech::cueQueuedWaitMs + 500));
}

TEST_P(PracticeSpeechTest, TheLineEndIsSaidWhereNoKeyCutsItOnceBegun)
{
    EXPECT_EQ(keystroke(at(12), at(13), u'e'),
              (Log{"cancel hint", "let end line-end", "say line-end en important Enter"}));
    // Enter consumes the line break: the next line's first character.
    EXPECT_EQ(keystroke(at(13), at(15), PracticeSpeech::enterKey),
              (Log{"cancel hint", "let end line-end", "say hint en important n"}));
}

TEST_P(PracticeSpeechTest, BackspaceNamesTheCharacterNowDueAndNothingWrong)
{
    // The score counts a Backspace against the character it takes back; the learner hears
    // what is due again, after a correct key and after a wrong one alike.
    EXPECT_EQ(keystroke(at(2), at(1, 1), PracticeSpeech::backspaceKey),
              (Log{"cancel hint", "let end line-end", "say hint en important h"}));
    EXPECT_EQ(keystroke(at(4, 1), at(3, 2), PracticeSpeech::backspaceKey),
              (Log{"cancel hint", "let end line-end", "say hint en important space"}));
    EXPECT_EQ(m_flashed, std::vector<std::string>{}) << "no message for braille either";
}

TEST_P(PracticeSpeechTest, AKeyThatPassesCharactersWithoutTypingThemNamesThemAsWrong)
{
    const Log cut = {"cancel hint", "let end line-end"};
    struct Case
    {
        const char *what;
        PracticeMoment before, after;
        char16_t key;
        Log said;
    };
    const Case cases[] = {
        // No key button, so the score leaves it out; it passed "b" all the same.
        {"a question mark where b is due",
         at(4),
         at(5),
         u'?',
         {"say cue en important wrong b", "say hint en important e"}},
        {"Escape where b is due",
         at(4),
         at(5),
         27,
         {"say cue en important wrong b", "say hint en important e"}},
        // Enter moves on two places: "h" and "e" were never typed.
        {"Enter where h is due",
         at(1),
         at(3),
         PracticeSpeech::enterKey,
         {"say cue en important wrong h e", "say hint en important space"}},
        // After a wrong key at the line end the caret is on its LF: Enter types the line end
        // and passes the next line's first character.
        {"Enter on the second half of a line end",
         at(14, 1),
         at(16, 1),
         PracticeSpeech::enterKey,
         {"say cue en important wrong n", "say hint en important e"}},
        {"a letter where Enter is due",
         at(13),
         at(14, 1),
         u'x',
         {"say cue en important wrong Enter", "say line-end en important Enter"}},
        // A key without a key button that is the character due is right.
        {"a comma where the comma is due", at(8), at(9), u',', {"say hint en important space"}},
        {"a capital typed as a small letter", at(0), at(1), u't', {"say hint en important h"}},
    };
    for (const Case &c : cases) {
        Log expected = cut;
        expected.insert(expected.end(), c.said.begin(), c.said.end());
        EXPECT_EQ(keystroke(c.before, c.after, c.key), expected) << c.what;
    }
}

TEST_P(PracticeSpeechTest, AMissedCapitalIsSaidAtTheRaisedPitchOfEveryCapital)
{
    EXPECT_EQ(keystroke(at(0), at(1, 1), u'x'),
              (Log{"cancel hint", "let end line-end", "say cue en important wrong",
                   "say cue en important ^ T", "say hint en important h"}));
    EXPECT_EQ(m_flashed, std::vector<std::string>{"wrong T (5000 ms)"});
}

TEST_P(PracticeSpeechTest, WhatIsSaidAlsoGoesToBrailleAsTheScreenReaderIsSet)
{
    keystroke(at(1), at(3), PracticeSpeech::enterKey);
    EXPECT_EQ(m_flashed, std::vector<std::string>{"wrong h e (5000 ms)"});
    // The scores, the reset and where the learner is, in the desktop's language.
    m_flashed.clear();
    m_speech->sayScores({at(0), {{"正确单词", "30", u"correct words %1"}}});
    m_speech->scoresReset();
    m_speech->sayWhereYouAre({at(5), {}});
    m_speech->passageStarted(at(0));
    EXPECT_EQ(m_flashed, (std::vector<std::string>{
                             chinese() ? "正确单词 30 (5000 ms)" : "correct words 30 (5000 ms)",
                             chinese() ? "成绩已清零 (5000 ms)" : "Scores reset (5000 ms)",
                             "est / The best, the (5000 ms)",
                             chinese() ? "新短文：The best, the (5000 ms)"
                                       : "New passage: The best, the (5000 ms)"}));
    // A deaf-blind learner's screen reader: speech off, messages shown until the next key.
    m_output.shown = {false, true, -1};
    EXPECT_EQ(keystroke(at(3), at(4, 1), u'x'), (Log{"cancel hint", "let end line-end"}))
        << "nothing said with the screen reader's speech off";
    EXPECT_EQ(m_flashed, std::vector<std::string>{"wrong space (-1 ms)"});
    // Braille or its messages off: nothing for the display.
    m_output.shown = {true, false, 5000};
    keystroke(at(3), at(4, 1), u'x');
    EXPECT_TRUE(m_flashed.empty());
}

TEST_P(PracticeSpeechTest, TheWarningComesAfterTheKeyThatBroughtItWhereNoKeyCutsIt)
{
    m_speech->keystrokeBegins(at(3), u'x');
    m_output.log.clear();
    // The warning comes up inside the keystroke: what the key did is said at once.
    m_speech->keystrokeInterrupted(at(4, 1));
    EXPECT_TRUE(m_speech->sayWarning(QStringLiteral("Type what you see."), chinese()));
    EXPECT_EQ(m_output.log, (Log{"say cue en important wrong space",
                                 chinese() ? "say cue zh important Type what you see."
                                           : "say cue en important Type what you see."}));
    // Once it is closed, the keystroke ends with what is due, and the cue is not said again.
    m_output.log.clear();
    m_speech->keystrokeEnded(at(4, 1));
    runFor(PracticeSpeech::echoWaitMs + PracticeSpeech::cueLeadMs + 60);
    EXPECT_EQ(m_output.log, Log{"say hint en important b"});
    // With the screen reader's speech off the program says nothing; the window gives the words
    // to the screen reader instead.
    m_output.shown.speech = false;
    EXPECT_FALSE(m_speech->sayWarning(QStringLiteral("Type what you see."), chinese()));
}

TEST_P(PracticeSpeechTest, AKeyBeforeAnyPassageSaysHowToStart)
{
    const Text none;
    const PracticeMoment before{&none, 0, 0, 0};
    const std::string said = chinese() ? "say hint zh message 按 Alt+S 开始练习"
                                       : "say hint en message Press Alt+S to start";
    EXPECT_EQ(keystroke(before, before, u'a'), (Log{"cancel hint", "let end line-end", said}));
    EXPECT_EQ(m_flashed.size(), 1u);
}

TEST_P(PracticeSpeechTest, AKeyBeforeTheEchoWaitIsOverDropsTheHintButSendsTheCue)
{
    m_speech->keystrokeBegins(at(3), u'x');
    m_speech->keystrokeEnded(at(4, 1)); // wrong: a cue and a hint wait for the echo
    m_output.log.clear();
    m_speech->keystrokeBegins(at(4, 1), u'b'); // the next key comes at once
    EXPECT_EQ(m_output.log,
              (Log{"say cue en important wrong space", "cancel hint", "let end line-end"}));
    runFor(PracticeSpeech::echoWaitMs + PracticeSpeech::cueLeadMs + 60);
    EXPECT_EQ(m_output.log.size(), 3u) << "the out-of-date hint is never sent";
}

TEST_P(PracticeSpeechTest, ANewPassageIsAnnouncedWithItsFirstLineAndCharacter)
{
    const std::string announced =
        chinese() ? "say hint zh message 新短文" : "say hint en message New passage";
    // The last key of a passage brings the next: it is never typed itself.
    EXPECT_EQ(keystroke(at(17, 0, 1), at(0, 0, 2), u'x'),
              (Log{"cancel hint", "let end line-end", "cancel hint", "let end line-end", announced,
                   "say hint en message The best, the", "say hint en message ^ T"}));
    // A wrong last key still has its cue, before the announcement.
    const Log wrongLast = keystroke(at(17, 0, 2), at(0, 1, 3), u'q');
    ASSERT_GE(wrongLast.size(), 6u);
    EXPECT_EQ(wrongLast[2], "say cue en important wrong x");
    EXPECT_EQ(wrongLast[5], announced);
}

TEST_P(PracticeSpeechTest, TheResetTheScoresAndWhereTheLearnerIsAreSaidWhenAsked)
{
    const Log cut = {"cancel hint", "let end line-end"};
    const auto asked = [&](const std::function<void()> &ask) {
        m_output.log.clear();
        ask();
        EXPECT_EQ(m_output.log, cut) << "said before the screen reader's echo of the key";
        runFor(PracticeSpeech::echoWaitMs + 60);
        return Log(m_output.log.begin() + 2, m_output.log.end());
    };
    EXPECT_EQ(
        asked([&] { m_speech->scoresReset(); }),
        Log{chinese() ? "say hint zh message 成绩已清零" : "say hint en message Scores reset"});
    // As the window shows them: the frames' captions, the values, and the English words.
    const QList<PracticeSpeech::ShownScore> scores = {
        {"您的速度", "12", u"speed %1 words per minute"}, {"正确单词", "30", u"correct words %1"},
        {"纠正单词", "2", u"corrected words %1"},         {"单词数", "32", u"words typed %1"},
        {"正确率 %", "93", u"accuracy %1 percent"},
    };
    EXPECT_EQ(asked([&] {
                  m_speech->sayScores({at(0), scores});
              }),
              Log{chinese()
                      ? "say hint zh message 您的速度 12，正确单词 30，纠正单词 2，单词数 32，"
                        "正确率 93%"
                      : "say hint en message speed 12 words per minute, correct words 30, "
                        "corrected words 2, words typed 32, accuracy 93 percent"});
    // Within "best"; on the space after the comma; within "next", on the second line; between
    // the first line's CR and its LF.
    EXPECT_EQ(asked([&] {
                  m_speech->sayWhereYouAre({at(5), {}});
              }),
              (Log{"say hint en message e s t", "say hint en message The best, the"}));
    EXPECT_EQ(asked([&] {
                  m_speech->sayWhereYouAre({at(9), {}});
              }),
              (Log{"say hint en message space", "say hint en message The best, the"}));
    EXPECT_EQ(asked([&] {
                  m_speech->sayWhereYouAre({at(16), {}});
              }),
              (Log{"say hint en message e x t", "say hint en message next"}));
    EXPECT_EQ(asked([&] {
                  m_speech->sayWhereYouAre({at(14), {}});
              }),
              (Log{"say hint en message Enter", "say hint en message The best, the"}));
    // A key pressed at once cuts what was asked for short, before it is said.
    m_speech->sayScores({at(0), scores});
    m_speech->keystrokeBegins(at(5), u's');
    m_output.log.clear();
    runFor(PracticeSpeech::echoWaitMs + 60);
    EXPECT_TRUE(m_output.log.empty());
}

TEST_P(PracticeSpeechTest, F4SaysAndShowsTheFingersForTheNextCharacter)
{
    Text keys = u"fT( \r\n6";
    struct Case
    {
        int position;
        const char *chinese;
        const char *english;
    };
    const Case cases[] = {
        {0, "左手食指", "left index finger"},
        {1, "右手小指按住 Shift，左手食指", "right little finger on Shift, left index finger"},
        {2, "左手小指按住 Shift，右手无名指", "left little finger on Shift, right ring finger"},
        {3, "拇指", "thumb"},
        {4, "右手小指", "right little finger"}, // Enter
        {5, "右手小指", "right little finger"}, // the LF of the line end is Enter too
        {6, "右手食指", "right index finger"},
    };
    for (const Case &c : cases) {
        m_output.log.clear();
        m_flashed.clear();
        m_speech->sayFinger({{&keys, c.position, 0, 1}, {}});
        runFor(PracticeSpeech::echoWaitMs + 60);
        const std::string words = chinese() ? c.chinese : c.english;
        EXPECT_EQ(m_output.log,
                  (Log{"cancel hint", "let end line-end",
                       (chinese() ? "say hint zh message " : "say hint en message ") + words}))
            << c.position;
        EXPECT_EQ(m_flashed, std::vector<std::string>{words + " (5000 ms)"}) << c.position;
    }
    // Before any passage, the only key to press is Alt+S.
    m_flashed.clear();
    const Text none;
    m_speech->sayFinger({{&none, 0, 0, 0}, {}});
    EXPECT_EQ(m_flashed,
              std::vector<std::string>{(chinese() ? "按 Alt+S 开始练习" : "Press Alt+S to start") +
                                       std::string(" (5000 ms)")});
}

TEST_P(PracticeSpeechTest, SaysNothingWhileNoScreenReaderRuns)
{
    m_output.active = false;
    EXPECT_TRUE(keystroke(at(3), at(4, 1), u'x').empty());
    m_speech->passageStarted(at(0));
    m_speech->scoresReset();
    m_speech->sayScores({at(0), {}});
    m_speech->sayWhereYouAre({at(0), {}});
    m_speech->sayFinger({at(0), {}});
    runFor(60);
    EXPECT_TRUE(m_output.log.empty());
    EXPECT_TRUE(m_flashed.empty());
}

INSTANTIATE_TEST_SUITE_P(Locales, PracticeSpeechTest, ::testing::Values("zh_CN", "en_US"),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                             return std::string(info.param).starts_with("zh") ? "Chinese"
                                                                              : "English";
                         });

TEST(PracticeSpeechEchoWait, CountsFromWhenTheKeyReachedTheProgramLeavingTheEchoTimeToBegin)
{
    struct Case
    {
        std::optional<qint64> sinceKey;
        int wait;
    };
    const Case cases[] = {
        {std::nullopt, PracticeSpeech::echoWaitMs}, // not known: the whole wait
        {0, PracticeSpeech::echoWaitMs},
        {5, PracticeSpeech::echoWaitMs - 5},
        {PracticeSpeech::echoWaitMs - PracticeSpeech::echoWaitLeastMs,
         PracticeSpeech::echoWaitLeastMs},
        {PracticeSpeech::echoWaitMs, PracticeSpeech::echoWaitLeastMs}, // held up by the reader
        {60'000, PracticeSpeech::echoWaitLeastMs},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PracticeSpeech::echoWaitAfter(c.sinceKey), c.wait) << c.sinceKey.value_or(-1);
}

TEST(KeyArrival, TimesAnXKeyPressAndNothingElse)
{
    KeyArrival arrival;
    QCoreApplication::instance()->installNativeEventFilter(&arrival);
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    ASSERT_NE(dispatcher, nullptr);
    const auto deliver = [dispatcher](const char *type, std::uint8_t first) {
        std::array<std::uint8_t, 32> event{first}; // the size of every X event
        qintptr result = 0;
        dispatcher->filterNativeEvent(type, event.data(), &result);
    };
    deliver("xcb_generic_event_t", 3); // a key release
    deliver("xcb_generic_event_t", 4); // a button press
    deliver("windows_generic_MSG", 2); // not an X event
    EXPECT_FALSE(arrival.sinceLastPress());
    deliver("xcb_generic_event_t", 2); // a key press
    ASSERT_TRUE(arrival.sinceLastPress());
    EXPECT_GE(*arrival.sinceLastPress(), 0);
    runFor(100);
    const qint64 before = *arrival.sinceLastPress();
    EXPECT_GE(before, 100);
    deliver("xcb_generic_event_t", 0x82); // a key press another client sent
    EXPECT_LT(*arrival.sinceLastPress(), before);
}

TEST(PracticeSpeechNames, ACharacterIsItselfOrItsEnglishName)
{
    EXPECT_EQ(PracticeSpeech::nameOf(u'a'), QStringLiteral("a"));
    EXPECT_EQ(PracticeSpeech::nameOf(u'7'), QStringLiteral("7"));
    EXPECT_EQ(PracticeSpeech::nameOf(u' '), QStringLiteral("space"));
    EXPECT_EQ(PracticeSpeech::nameOf(u'\''), QStringLiteral("apostrophe"));
    EXPECT_EQ(PracticeSpeech::nameOf(u'\r'), QStringLiteral("Enter"));
    EXPECT_TRUE(PracticeSpeech::nameOf(QChar()).isEmpty());
}

} // namespace
} // namespace riderar::testing
