#include "fingers.h"
#include "keyboardlayout.h"
#include "passageaccessible.h"
#include "passagebox.h"
#include "practiceform.h"
#include "practicespeech.h"
#include "speech/recordingoutput.h"
#include "speech/speechtesting.h"

#include "qtprinters.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace riderar::testing {
namespace {

// The window with a screen reader's speech, recorded, on an English desktop: the keys that say
// something on their own, pressed as a learner presses them.
class SpokenKeysTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_language = qgetenv("LANGUAGE");
        qputenv("LANGUAGE", "en_US");
        form = std::make_unique<PracticeForm>(output);
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        box = form->findChild<PassageBox *>(QStringLiteral("Text1"));
        ASSERT_NE(box, nullptr);
        announcer = box->findChild<PassageAnnouncer *>();
        ASSERT_NE(announcer, nullptr);
    }
    void TearDown() override
    {
        form.reset();
        qputenv("LANGUAGE", m_language);
    }

    /// What the program says once \a key is pressed in the passage box: its messages, without
    /// the cuts.
    std::vector<std::string> press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        output.log.clear();
        QTest::keyClick(box, key, modifiers);
        runFor(PracticeSpeech::echoWaitMs + PracticeSpeech::cueLeadMs + 80);
        std::vector<std::string> said;
        for (const std::string &line : output.log) {
            if (line.starts_with("say "))
                said.push_back(line);
        }
        return said;
    }

    QString caption(const char *name) const
    {
        return form->findChild<QLabel *>(QString::fromLatin1(name))->text();
    }

    RecordingOutput output; // outlives the window
    std::unique_ptr<PracticeForm> form;
    PassageBox *box = nullptr;
    PassageAnnouncer *announcer = nullptr;

private:
    QByteArray m_language;
};

using Log = std::vector<std::string>;

TEST_F(SpokenKeysTest, F2F3AndF4SayTheScoresTheWordAndTheFingersWhereverTheLearnerIs)
{
    // Before a passage, F4 tells how to begin.
    EXPECT_EQ(press(Qt::Key_F4), Log{"say hint en message Press Alt+S to start"});
    press(Qt::Key_S, Qt::AltModifier);
    ASSERT_TRUE(form->state().started);
    const QString passage = QString::fromStdU16String(form->passageText());
    // Two characters typed (a wrong one would bring the warning, as the accuracy falls).
    for (const QChar typed : passage.left(2))
        QTest::keyClick(box, typed.toLatin1());
    runFor(100);
    const int due = form->state().caretPos;
    ASSERT_EQ(due, 2);

    const Log scores = press(Qt::Key_F2);
    ASSERT_EQ(scores.size(), 1u);
    EXPECT_EQ(scores[0], "say hint en message speed " + caption("ShowWordsPerMin").toStdString() +
                             " words per minute, correct words " +
                             caption("ShowCorrectWords").toStdString() + ", corrected words " +
                             caption("ShowIncorrectWords").toStdString() + ", words typed " +
                             caption("ShowWordCount").toStdString() + ", accuracy " +
                             caption("ShowAccuracy").toStdString() + " percent");
    ASSERT_TRUE(announcer->message());
    EXPECT_EQ(*announcer->message(), QString::fromStdString(scores[0]).section(u' ', 4))
        << "shown on a braille display too";

    const Log where = press(Qt::Key_F3);
    ASSERT_EQ(where.size(), 2u);
    const QString firstLine = passage.left(passage.indexOf(u'\r'));
    EXPECT_EQ(where[1], "say hint en message " + firstLine.toStdString());

    const Log finger = press(Qt::Key_F4);
    const QString expected = PracticeSpeech::fingerWords(passage.at(due), false);
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(finger, Log{"say hint en message " + expected.toStdString()});
    EXPECT_EQ(announcer->message(), expected);
}

TEST_F(SpokenKeysTest, TheSpokenKeysSayNothingOnceTheScreenReaderHasGone)
{
    press(Qt::Key_S, Qt::AltModifier);
    ASSERT_TRUE(waitFor([this] { return !output.log.empty() && form->state().started; }));
    runFor(PracticeSpeech::echoWaitMs + 60); // the new passage said
    output.active = false;
    // The real output tells the window as the screen reader leaves; the fake is told here.
    QMetaObject::invokeMethod(form->findChild<PracticeSpeech *>(), "speakingChanged",
                              Q_ARG(bool, false));
    for (const Qt::Key key : {Qt::Key_F2, Qt::Key_F3, Qt::Key_F4})
        EXPECT_EQ(press(key), Log{}) << key;
}

TEST(FingerTable, EveryWorkingKeyOfTheKeyboardHasItsFinger)
{
    for (const KeySpec &row : keySpecs) {
        // Keys(14) is the upper part of Enter, which Keys(13) has; Keys(0) is Esc.
        if (row.array != KeyArray::Keys || row.index == 14)
            continue;
        const char16_t typed = row.index == 0 ? u'\x1b' : static_cast<char16_t>(row.index);
        EXPECT_TRUE(fingeringOf(typed)) << row.caption;
    }
}

} // namespace
} // namespace riderar::testing
