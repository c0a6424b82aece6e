#include "formlayout.h"
#include "keyboardlayout.h"
#include "passageaccessible.h"
#include "scoredisplays.h"

#include "formfixture.h"

#include <QAccessible>
#include <QTimer>

#include <algorithm>
#include <string>
#include <vector>

namespace riderar::testing {
namespace {

// Names are compared as UTF-8, so that a failure prints them readably.
std::string said(const QAccessibleInterface *node, QAccessible::Text what)
{
    return node->text(what).toStdString();
}

std::string keyName(const KeySpec &row)
{
    return (row.array == KeyArray::Keys ? "Keys(" : "Key(") + std::to_string(row.index) + ")";
}

/// Every interface of the window's accessibility tree, found as a screen reader finds them:
/// from the window down through the children of each.
void collect(QAccessibleInterface *node, std::vector<QAccessibleInterface *> &tree)
{
    tree.push_back(node);
    for (int i = 0; i < node->childCount(); ++i) {
        QAccessibleInterface *child = node->child(i);
        EXPECT_NE(child, nullptr) << said(node, QAccessible::Name) << " child " << i;
        if (child)
            collect(child, tree);
    }
}

QAccessibleInterface *find(const std::vector<QAccessibleInterface *> &tree, const std::string &name)
{
    const QString objectName = QString::fromStdString(name);
    const auto found = std::find_if(tree.begin(), tree.end(), [&](QAccessibleInterface *node) {
        return node->object() && node->object()->objectName() == objectName;
    });
    if (found != tree.end())
        return *found;
    ADD_FAILURE() << name << " is not in the accessibility tree";
    return nullptr;
}

std::string describe(const QAccessibleInterface *node)
{
    const QObject *object = node->object();
    return (object ? object->objectName().toStdString() : std::string("?")) + ", role " +
           std::to_string(node->role());
}

// A plain container, such as a caption-less frame or a scroll area's viewport, takes no part
// in what a screen reader says; every other control must say something.
bool speaks(const QAccessibleInterface *node)
{
    const QAccessible::State state = node->state();
    return !state.invisible && (state.focusable || node->role() != QAccessible::Client);
}

class AccessibilityTest : public FormTest
{
protected:
    // The words the window adds for a screen reader follow the desktop's language; these tests
    // read the Chinese ones, and one the English.
    void SetUp() override
    {
        m_language = qgetenv("LANGUAGE");
        qputenv("LANGUAGE", language());
        FormTest::SetUp();
    }
    void TearDown() override
    {
        FormTest::TearDown();
        qputenv("LANGUAGE", m_language);
    }
    virtual QByteArray language() const { return "zh_CN"; }

    std::vector<QAccessibleInterface *> tree() const
    {
        std::vector<QAccessibleInterface *> nodes;
        QAccessibleInterface *window = QAccessible::queryAccessibleInterface(form.get());
        EXPECT_NE(window, nullptr);
        if (window)
            collect(window, nodes);
        return nodes;
    }

    /// The node of the named control, reached through the tree.
    QAccessibleInterface *node(const std::string &name) const { return find(tree(), name); }

    std::string nameOf(const std::string &control) const
    {
        const QAccessibleInterface *found = node(control);
        return found ? said(found, QAccessible::Name) : std::string();
    }

    void start()
    {
        QTest::keyClick(passageBox(), Qt::Key_S, Qt::AltModifier);
        QTRY_VERIFY(form->state().started);
    }

    /// Types the passage from its start, as the keyboard would, until this many keystrokes have
    /// been scored right.
    void typeCorrectly(int scored)
    {
        const QString passage = QString::fromStdU16String(form->passageText());
        for (const QChar c : passage) {
            if (form->state().correctCount >= static_cast<float>(scored))
                break;
            QTest::sendKeyEvent(QTest::Click, passageBox(), Qt::Key_unknown, QString(c),
                                Qt::NoModifier);
        }
        ASSERT_EQ(form->state().correctCount, static_cast<float>(scored));
    }

private:
    QByteArray m_language;
};

class EnglishAccessibilityTest : public AccessibilityTest
{
protected:
    QByteArray language() const override { return "en_US"; }
};

TEST_F(EnglishAccessibilityTest, OnAnEnglishDesktopTheWordsAddedForAScreenReaderAreEnglish)
{
    start();
    typeCorrectly(1);
    const std::string typed =
        QString::fromStdU16String(form->passageText().substr(0, 1)).toStdString();
    EXPECT_EQ(nameOf("Text1"), "Passage");
    EXPECT_EQ(said(node("Text1"), QAccessible::Description),
              "Type this passage. The next character to type is highlighted. Alt+S starts a new "
              "one.");
    // The window's title, which an English voice could not say.
    EXPECT_EQ(said(QAccessible::queryAccessibleInterface(form.get()), QAccessible::Name),
              "Riderar typing practice");
    EXPECT_EQ(nameOf("TypeDataIN"), "What you typed " + typed);
    EXPECT_EQ(nameOf("Picture1"), "Stopwatch");
    EXPECT_EQ(said(node("Keys(14)"), QAccessible::Description), "Upper part of the Enter key");
    // The captions are the window's own, in Chinese.
    EXPECT_EQ(nameOf("Frame6(1)"), "正确单词");
}

TEST_F(AccessibilityTest, EveryKeyButtonIsNamedByItsCaptionAndTheUpperEnterAsEnter)
{
    const std::vector<QAccessibleInterface *> nodes = tree();
    for (const KeySpec &row : keySpecs) {
        const std::string name = keyName(row);
        const QAccessibleInterface *key = find(nodes, name);
        ASSERT_NE(key, nullptr) << name;
        EXPECT_EQ(key->role(), QAccessible::PushButton) << name;
        const bool upperEnter = row.array == KeyArray::Keys && row.index == 14;
        EXPECT_EQ(said(key, QAccessible::Name), upperEnter ? "Enter" : std::string(row.caption))
            << name;
        EXPECT_EQ(said(key, QAccessible::Description), upperEnter ? "Enter 键的上半部分" : "")
            << name;
    }
}

TEST_F(AccessibilityTest, FramesButtonsOptionsPictureAndWindowAreNamedByTheirCaptions)
{
    const std::pair<const char *, std::string> cases[] = {
        {"Frame3(0)", "在下面输入您上面看到的正确单词..."},
        {"Frame5", "难易度"},
        {"Frame6(0)", "您的速度"},
        {"Frame6(1)", "正确单词"},
        {"Frame6(3)", "纠正单词"},
        {"Frame6(2)", "单词数"},
        {"Frame6(4)", "正确率 %"},
        {"PickRandomWords", "< 开始新练习(S) >"},
        {"ResetScore", "<  练习成绩复位(R)  >"},
        {"ExitProgram", "<  退出程序(E) >"},
        {"Level(0)", "初级"},
        {"Level(1)", "中级"},
        {"Level(2)", "高级"},
        {"Label2(0)", "每分钟输入单词"},
        {"Picture1", "秒表"},
        // The title bar's caption without its run of blanks and the address.
        {"PracticeForm", "Riderar指法练习"},
    };
    for (const auto &[control, name] : cases)
        EXPECT_EQ(nameOf(control), name) << control;
}

TEST_F(AccessibilityTest, ThePassageBoxIsReadOnlyTextAndTheEchoStaticTextBothNamedForTheirRole)
{
    struct Case
    {
        const char *control;
        QAccessible::Role role;
        std::string name;
        const char *description;
    };
    start();
    EXPECT_EQ(nameOf("TypeDataIN"), "您的输入");
    typeCorrectly(3);
    // The echo is named for what it is, then for what it shows.
    const std::string typed =
        QString::fromStdU16String(form->passageText().substr(0, 3)).toStdString();
    const Case cases[] = {
        {"Text1", QAccessible::EditableText, "短文",
         "请照这段短文输入，下一个要输入的字符以高亮显示。Alt+S 开始新练习。"},
        {"TypeDataIN", QAccessible::StaticText, "您的输入 " + typed, "显示您已经输入的字符。"},
    };
    for (const Case &expected : cases) {
        const QAccessibleInterface *control = node(expected.control);
        ASSERT_NE(control, nullptr) << expected.control;
        EXPECT_EQ(control->role(), expected.role) << expected.control;
        EXPECT_EQ(said(control, QAccessible::Name), expected.name) << expected.control;
        EXPECT_EQ(said(control, QAccessible::Description), expected.description)
            << expected.control;
        EXPECT_TRUE(control->state().readOnly) << expected.control;
        EXPECT_FALSE(control->state().editable) << expected.control;
    }

    // A screen reader reads the passage itself through the passage box's text.
    QAccessibleTextInterface *text = node("Text1")->textInterface();
    ASSERT_NE(text, nullptr);
    EXPECT_GT(text->characterCount(), 100);
    EXPECT_EQ(text->text(0, text->characterCount()).toStdString(),
              passageBox()->toPlainText().toStdString());
}

TEST_F(AccessibilityTest, TheNextCharacterIsTheCaretAScreenReaderFindsWithNoSelection)
{
    start();
    typeCorrectly(3);
    QAccessibleTextInterface *text = node("Text1")->textInterface();
    ASSERT_NE(text, nullptr);
    // The box selects the next character to mark it; a screen reader and a braille display get
    // the caret on it instead, and no selection to read out as it moves.
    ASSERT_EQ(passageBox()->selLength(), 1);
    EXPECT_EQ(text->cursorPosition(), passageBox()->documentPosition(passageBox()->selStart()));
    EXPECT_EQ(text->selectionCount(), 0);
    // The learner's own moves are theirs: the caret goes where they move it, and a selection
    // they make is read as one.
    QTest::keyClick(passageBox(), Qt::Key_Right);
    EXPECT_EQ(text->cursorPosition(), passageBox()->textCursor().position());
    EXPECT_EQ(text->selectionCount(), 0);
    QTest::keyClick(passageBox(), Qt::Key_Right, Qt::ShiftModifier);
    ASSERT_EQ(text->selectionCount(), 1);
    int start = -1, end = -1;
    text->selection(0, &start, &end);
    EXPECT_EQ(end - start, 1);
    // The next keystroke puts the mark back.
    const QChar next = QChar(form->passageText().at(std::size_t(form->state().caretPos)));
    QTest::sendKeyEvent(QTest::Click, passageBox(), Qt::Key_unknown, QString(next), Qt::NoModifier);
    EXPECT_EQ(text->cursorPosition(), passageBox()->documentPosition(passageBox()->selStart()));
    EXPECT_EQ(text->selectionCount(), 0);
}

TEST_F(AccessibilityTest, BeforeAPassageTheBoxHoldsHowToStartForAScreenReaderAlone)
{
    QAccessibleTextInterface *text = node("Text1")->textInterface();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(0, text->characterCount()).toStdString(), "按 Alt+S 开始练习");
    EXPECT_TRUE(passageBox()->toPlainText().isEmpty()) << "nothing of it on the screen";
    start();
    EXPECT_EQ(text->text(0, text->characterCount()), passageBox()->toPlainText());
}

TEST_F(AccessibilityTest, WhileTypingTheLineAtTheCaretComesInStillPiecesThatKeepTheWordWhole)
{
    start();
    QAccessibleTextInterface *text = node("Text1")->textInterface();
    ASSERT_NE(text, nullptr);
    const QString shown = passageBox()->toPlainText();
    const auto lineEnd = [&](int at) {
        const auto end = shown.indexOf(u'\n', at);
        return int(end < 0 ? shown.size() : end);
    };
    int pieces = 0, lastStart = -1;
    for (int at = 0; at < shown.size(); ++at) {
        int start = 0, end = 0;
        const QString piece = text->textAtOffset(at, QAccessible::LineBoundary, &start, &end);
        const std::string where = "at " + std::to_string(at) + ": " + piece.toStdString();
        ASSERT_TRUE(start <= at && at <= end) << where;
        EXPECT_EQ(piece, shown.mid(start, end - start)) << where;
        EXPECT_LE(piece.size(), PassageAccessible::brailleLineCells) << where;
        // It ends before a space, or where the line does: a cursor after its last character
        // is where Enter is due.
        EXPECT_TRUE(end == lineEnd(at) || shown.at(end) == u' ') << where;
        // The rest of the word being typed is in it.
        int wordEnd = at;
        while (wordEnd < shown.size() && shown.at(wordEnd).isLetterOrNumber())
            ++wordEnd;
        EXPECT_LE(wordEnd, end) << where;
        if (start != lastStart) {
            ++pieces;
            lastStart = start;
        }
    }
    // Still: the text moves once for a piece, not at every key.
    EXPECT_LE(pieces * 10, shown.size()) << pieces << " pieces";
    // Moved by the learner, the caret reads whole lines, as in any text box.
    QTest::keyClick(passageBox(), Qt::Key_Down);
    int start = 0, end = 0;
    const int caret = text->cursorPosition();
    text->textAtOffset(caret, QAccessible::LineBoundary, &start, &end);
    EXPECT_EQ(end - start, lineEnd(caret) - start + 1) << "the whole line, its break included";
}

TEST_F(AccessibilityTest, AMessageForBrailleIsALineOfItsOwnUntilTheNextKey)
{
    start();
    typeCorrectly(1);
    auto *announcer = passageBox()->findChild<PassageAnnouncer *>();
    ASSERT_NE(announcer, nullptr);
    QAccessibleTextInterface *text = node("Text1")->textInterface();
    const int caret = text->cursorPosition();
    announcer->flash(QStringLiteral("wrong h"), -1);
    int start = 0, end = 0;
    EXPECT_EQ(text->textAtOffset(caret, QAccessible::LineBoundary, &start, &end),
              QStringLiteral("wrong h"));
    // Its caret is its start, before the text, so that the screen reader shows it from there.
    EXPECT_LT(start, 0);
    EXPECT_EQ(text->cursorPosition(), start);
    const int first = start;
    announcer->flash(QStringLiteral("Scores reset"), -1);
    text->textAtOffset(caret, QAccessible::LineBoundary, &start, &end);
    EXPECT_NE(start, first) << "each message a line the screen reader has not shown";
    // The window tells the announcer of each key while a screen reader runs.
    announcer->markMoved(false);
    EXPECT_EQ(text->cursorPosition(), caret);
    EXPECT_GE(text->textAtOffset(caret, QAccessible::LineBoundary, &start, &end).size(), 1);
    EXPECT_GE(start, 0) << "the key brought the line back";
    // A message with a time ends by itself.
    announcer->flash(QStringLiteral("Scores reset"), 10);
    QTRY_VERIFY(text->cursorPosition() == caret);
}

TEST_F(AccessibilityTest, ScoreDisplaysSpeakTheirFrameCaptionAndTheirValueAsItChanges)
{
    struct Case
    {
        const char *control;
        std::string caption;
        std::string typed; // the value after ten keystrokes scored right and a minute's tick
        std::string reset; // the value after the reset, which leaves the speed alone
    };
    const Case cases[] = {
        {"ShowWordsPerMin", "您的速度", "2", "2"},    {"ShowCorrectWords", "正确单词", "2", "0"},
        {"ShowIncorrectWords", "纠正单词", "0", "0"}, {"ShowWordCount", "单词数", "2", "0"},
        {"ShowAccuracy", "正确率 %", "100", "0"},
    };
    for (const ScoreSpec &score : scoreSpecs) {
        ASSERT_TRUE(std::any_of(std::begin(cases), std::end(cases),
                                [&](const Case &c) { return c.control == score.control; }))
            << score.control << " has no case here";
    }
    const auto expectNames = [&](const char *when, std::string Case::*value) {
        for (const Case &score : cases) {
            const QLabel *label = control<QLabel>(QString::fromLatin1(score.control));
            EXPECT_EQ(label->text().toStdString(), score.*value) << score.control << when;
            EXPECT_EQ(nameOf(score.control), score.caption + ' ' + score.*value)
                << score.control << when;
        }
    };
    for (const Case &score : cases)
        EXPECT_EQ(nameOf(score.control), score.caption + " 0") << score.control << " at start";

    start();
    typeCorrectly(10);
    QMetaObject::invokeMethod(form->findChild<QTimer *>(QStringLiteral("CalcWordsPerMin")),
                              "timeout");
    expectNames(" after typing", &Case::typed);

    QTest::keyClick(passageBox(), Qt::Key_R, Qt::AltModifier);
    QTRY_COMPARE(form->state().typedCount, 0);
    expectNames(" after the reset", &Case::reset);
}

TEST_F(AccessibilityTest, NoControlAScreenReaderReachesIsNameless)
{
    int speaking = 0;
    int focusable = 0;
    for (const QAccessibleInterface *control : tree()) {
        if (!speaks(control))
            continue;
        ++speaking;
        focusable += control->state().focusable ? 1 : 0;
        EXPECT_FALSE(control->text(QAccessible::Name).trimmed().isEmpty()) << describe(control);
    }
    // The keys, the passage box, the option and push buttons and the picture take the focus;
    // the labels speak without it: the scores, 每分钟输入单词 and the echo.
    EXPECT_EQ(focusable, static_cast<int>(keyButtonCount) + 8);
    EXPECT_EQ(speaking, focusable + static_cast<int>(scoreSpecs.size()) + 2);
}

} // namespace
} // namespace riderar::testing
