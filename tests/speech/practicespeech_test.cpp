#include "practicespeech.h"
#include "speechtesting.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace riderar::testing {
namespace {

using Lane = SpeechOutput::Lane;

/// Records what the speech would send where, with its language and priority, and each cut.
class RecordingOutput : public SpeechOutput
{
public:
    struct Said
    {
        std::string what; ///< "say hint en important ^ T", "cancel hint", "let end line-end"

        bool operator==(const Said &) const = default;
    };

    bool active = true;
    std::vector<std::string> log;

    bool isActive() const override { return active; }
    void say(Lane lane, const QString &text, SpeechLanguage language, SpeechPriority priority,
             bool raisedPitch) override
    {
        log.push_back("say " + laneName(lane) +
                      (language == SpeechLanguage::Chinese ? " zh" : " en") +
                      (priority == SpeechPriority::Important ? " important " : " message ") +
                      (raisedPitch ? "^ " : "") + text.toStdString());
    }
    void cancel(Lane lane) override { log.push_back("cancel " + laneName(lane)); }
    void cancelUnlessSaying(Lane lane) override { log.push_back("let end " + laneName(lane)); }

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

// "The best, the\r\nnext" with the position and counts the window would give.
class PracticeSpeechTest : public ::testing::TestWithParam<const char *>
{
protected:
    void SetUp() override
    {
        m_saved = qgetenv("LANGUAGE");
        qputenv("LANGUAGE", GetParam());
        m_speech.emplace(m_output);
    }
    void TearDown() override { qputenv("LANGUAGE", m_saved); }

    bool chinese() const { return std::string(GetParam()).starts_with("zh"); }

    PracticeMoment at(int position, float wrong = 0, int passage = 1) const
    {
        return {&m_passage, position, wrong, passage};
    }

    /// A keystroke from one place to the next, and what it sends once the echo's wait is over.
    std::vector<std::string> keystroke(const PracticeMoment &before, const PracticeMoment &after)
    {
        m_output.log.clear();
        m_speech->keystrokeBegins(before);
        m_speech->keystrokeEnded(after);
        runFor(PracticeSpeech::echoWaitMs + PracticeSpeech::cueLeadMs + 60);
        return m_output.log;
    }

    Text m_passage = u"The best, the\r\nnext";
    RecordingOutput m_output;
    std::optional<PracticeSpeech> m_speech;
    QByteArray m_saved;
};

using Log = std::vector<std::string>;

TEST_P(PracticeSpeechTest, ACorrectKeyCutsTheLastHintShortAndNamesTheNextCharacter)
{
    EXPECT_EQ(keystroke(at(0), at(1)),
              (Log{"cancel hint", "let end line-end", "say hint en important h"}));
    EXPECT_EQ(keystroke(at(2), at(3)),
              (Log{"cancel hint", "let end line-end", "say hint en important space"}));
    EXPECT_EQ(keystroke(at(7), at(8)),
              (Log{"cancel hint", "let end line-end", "say hint en important comma"}));
}

TEST_P(PracticeSpeechTest, ACapitalIsSaidAtTheRaisedPitchOfTheScreenReadersCapitals)
{
    Text capitals = u"aB";
    const PracticeMoment before{&capitals, 0, 0, 1};
    const PracticeMoment after{&capitals, 1, 0, 1};
    EXPECT_EQ(keystroke(before, after),
              (Log{"cancel hint", "let end line-end", "say hint en important ^ B"}));
}

TEST_P(PracticeSpeechTest, AWrongKeyIsCuedWithWhatWasDueBeforeTheNextCharacter)
{
    // "x" typed where the space after "The" was due: the highlight moves on to "b".
    EXPECT_EQ(keystroke(at(3), at(4, 1)),
              (Log{"cancel hint", "let end line-end", "say cue en important wrong space",
                   "say hint en important b"}));
}

TEST_P(PracticeSpeechTest, TheLineEndIsSaidWhereNoKeyCutsItOnceBegun)
{
    EXPECT_EQ(keystroke(at(12), at(13)),
              (Log{"cancel hint", "let end line-end", "say line-end en important Enter"}));
    // Enter consumes the line break: the next line's first character.
    EXPECT_EQ(keystroke(at(13), at(15)),
              (Log{"cancel hint", "let end line-end", "say hint en important n"}));
}

TEST_P(PracticeSpeechTest, AKeyBeforeTheEchoWaitIsOverDropsTheHintButSendsTheCue)
{
    m_speech->keystrokeBegins(at(3));
    m_speech->keystrokeEnded(at(4, 1)); // wrong: a cue and a hint wait for the echo
    m_output.log.clear();
    m_speech->keystrokeBegins(at(4, 1)); // the next key comes at once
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
    EXPECT_EQ(keystroke(at(17, 0, 1), at(0, 0, 2)),
              (Log{"cancel hint", "let end line-end", "cancel hint", "let end line-end", announced,
                   "say hint en message The best, the", "say hint en message ^ T"}));
    // A wrong last key still has its cue, before the announcement.
    const Log wrongLast = keystroke(at(17, 0, 2), at(0, 1, 3));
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
    EXPECT_EQ(asked([&] { m_speech->sayScores(scores); }),
              Log{chinese()
                      ? "say hint zh message 您的速度 12，正确单词 30，纠正单词 2，单词数 32，"
                        "正确率 93%"
                      : "say hint en message speed 12 words per minute, correct words 30, "
                        "corrected words 2, words typed 32, accuracy 93 percent"});
    // Within "best"; on the space after the comma; within "next", on the second line; between
    // the first line's CR and its LF.
    EXPECT_EQ(asked([&] { m_speech->sayWhereYouAre(at(5)); }),
              (Log{"say hint en message e s t", "say hint en message The best, the"}));
    EXPECT_EQ(asked([&] { m_speech->sayWhereYouAre(at(9)); }),
              (Log{"say hint en message space", "say hint en message The best, the"}));
    EXPECT_EQ(asked([&] { m_speech->sayWhereYouAre(at(16)); }),
              (Log{"say hint en message e x t", "say hint en message next"}));
    EXPECT_EQ(asked([&] { m_speech->sayWhereYouAre(at(14)); }),
              (Log{"say hint en message Enter", "say hint en message The best, the"}));
    // A key pressed at once cuts what was asked for short, before it is said.
    m_speech->sayScores(scores);
    m_speech->keystrokeBegins(at(5));
    m_output.log.clear();
    runFor(PracticeSpeech::echoWaitMs + 60);
    EXPECT_TRUE(m_output.log.empty());
}

TEST_P(PracticeSpeechTest, SaysNothingWhileNoScreenReaderRuns)
{
    m_output.active = false;
    EXPECT_TRUE(keystroke(at(3), at(4, 1)).empty());
    m_speech->passageStarted(at(0));
    m_speech->scoresReset();
    m_speech->sayScores({});
    m_speech->sayWhereYouAre(at(0));
    runFor(60);
    EXPECT_TRUE(m_output.log.empty());
}

INSTANTIATE_TEST_SUITE_P(Locales, PracticeSpeechTest, ::testing::Values("zh_CN", "en_US"),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                             return std::string(info.param).starts_with("zh") ? "Chinese"
                                                                              : "English";
                         });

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
