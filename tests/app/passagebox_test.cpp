/*
 * Exercises the passage box on the practice form through the shared form fixture. Each test puts a
 * passage in with setPassageText and then sends keys, input-method events, mouse events or
 * selection calls. It then checks the keyPressed signals it spied on, the form's passage text, and
 * what the box's document and screen show. The keystroke table drives one parameterized test, so a
 * new key behaviour is a new row. Positions given to and read from the box count each CR LF of the
 * passage as two characters, while the document holds a single break, and several tests depend on
 * that mapping.
 */
#include "formfixture.h"

#include <QApplication>
#include <QDrag>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>

#include <ostream>
#include <vector>

#include "casename.h"

namespace riderar::testing {
namespace {

const Text shortPassage = u"ab\r\ncd\r\nef"; // ten characters, two line breaks

// One row of the keystroke table: the key, the modifiers and the platform text sent to the box,
// and the codes that keyPressed must then raise.
struct KeyCase
{
    const char *what;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    QString text; // what the platform reports for the key
    // The first argument of each keyPressed signal, in order. An empty list means the key raises
    // no signal at all, as for Delete, the arrows, Alt+Q or Ctrl+Tab.
    std::vector<std::int16_t> codes;
};

// Lets gtest print a row by its label in failure messages.
std::ostream &operator<<(std::ostream &out, const KeyCase &c)
{
    return out << c.what;
}

// Rows with empty text check that the code comes from the key and modifiers alone: Ctrl+[ with no
// text still gives 27. The composed pair shows that two characters of text raise two codes, 39
// then 97. A character beyond 16 bits raises the single code -3.
const KeyCase keyCases[] = {
    {"letter", Qt::Key_A, Qt::NoModifier, QStringLiteral("a"), {97}},
    {"capital", Qt::Key_A, Qt::ShiftModifier, QStringLiteral("A"), {65}},
    {"space", Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), {32}},
    {"colon", Qt::Key_Colon, Qt::ShiftModifier, QStringLiteral(":"), {58}},
    {"Enter", Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), {13}},
    {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, QStringLiteral("\r"), {13}},
    {"Backspace", Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"), {8}},
    {"Escape", Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"), {27}},
    {"Ctrl+H", Qt::Key_H, Qt::ControlModifier, QStringLiteral("\b"), {8}},
    {"Ctrl+A", Qt::Key_A, Qt::ControlModifier, QStringLiteral("\x01"), {1}},
    {"Ctrl+A without text", Qt::Key_A, Qt::ControlModifier, QString(), {1}},
    {"Ctrl+[ without text", Qt::Key_BracketLeft, Qt::ControlModifier, QString(), {27}},
    {"Latin-1 letter", Qt::Key_Eacute, Qt::NoModifier, QStringLiteral("é"), {233}},
    {"Kelvin sign", Qt::Key_unknown, Qt::NoModifier, QString(QChar(0x212A)), {0x212A}},
    {"beyond 16 bits", Qt::Key_unknown, Qt::NoModifier, QString::fromUcs4(U"\U0001F600", 1), {-3}},
    {"composed pair", Qt::Key_unknown, Qt::NoModifier, QStringLiteral("'a"), {39, 97}},
    {"Delete", Qt::Key_Delete, Qt::NoModifier, QStringLiteral("\x7f"), {}},
    {"arrow", Qt::Key_Left, Qt::NoModifier, QString(), {}},
    {"Shift+arrow", Qt::Key_Right, Qt::ShiftModifier, QString(), {}},
    {"function key", Qt::Key_F1, Qt::NoModifier, QString(), {}},
    {"Shift alone", Qt::Key_Shift, Qt::ShiftModifier, QString(), {}},
    {"Home", Qt::Key_Home, Qt::NoModifier, QString(), {}},
    {"Alt+Q", Qt::Key_Q, Qt::AltModifier, QStringLiteral("q"), {}},
    {"Ctrl+Tab", Qt::Key_Tab, Qt::ControlModifier, QStringLiteral("\t"), {}},
};

class PassageBoxKeys : public FormTest, public ::testing::WithParamInterface<KeyCase>
{};

// Whatever the key, the passage stays as set, and the document keeps showing its two CR LF breaks
// as single newlines.
TEST_P(PassageBoxKeys, RaisesTheCodesTheKeyTypesAndNeverChangesThePassage)
{
    const KeyCase &c = GetParam();
    form->setPassageText(shortPassage);
    passageBox()->setFocus();
    QSignalSpy typed(passageBox(), &PassageBox::keyPressed);

    // A Click sends a press and then a release, both carrying the row's text and modifiers.
    QTest::sendKeyEvent(QTest::Click, passageBox(), c.key, c.text, c.modifiers);

    std::vector<std::int16_t> codes;
    // Each spy entry holds one signal's arguments; only the first, the code, is compared.
    for (const QList<QVariant> &arguments : typed)
        codes.push_back(arguments.at(0).value<std::int16_t>());
    EXPECT_EQ(codes, c.codes);
    EXPECT_EQ(form->passageText(), shortPassage);
    EXPECT_EQ(passageBox()->toPlainText(), QStringLiteral("ab\ncd\nef"));
}

// The fourth argument gives each instantiated case its name.
INSTANTIATE_TEST_SUITE_P(Keys, PassageBoxKeys, ::testing::ValuesIn(keyCases), ByWhat());

// What a dead key, a compose sequence or an input method makes reaches the box as committed
// text, which the box must type character by character, while what is still being composed is
// neither typed nor shown.
TEST_F(FormTest, TextAnInputMethodCommitsIsTypedCharacterByCharacter)
{
    form->setPassageText(shortPassage);
    passageBox()->setFocus();
    EXPECT_TRUE(passageBox()->testAttribute(Qt::WA_InputMethodEnabled));
    EXPECT_TRUE(passageBox()->inputMethodQuery(Qt::ImEnabled).toBool());
    QSignalSpy typed(passageBox(), &PassageBox::keyPressed);

    // A preedit string with no attributes stands for a dead key still waiting for its letter, and
    // it must raise nothing.
    QInputMethodEvent composing(QStringLiteral("\u00b4"), {});
    QCoreApplication::sendEvent(passageBox(), &composing);
    EXPECT_EQ(typed.count(), 0);
    EXPECT_EQ(passageBox()->toPlainText(), QStringLiteral("ab\ncd\nef"));

    QInputMethodEvent committed;
    // The three committed characters give the same codes as their rows in the key table: 233, 39,
    // and -3 for the character beyond 16 bits.
    committed.setCommitString(QStringLiteral("\u00e9'") + QString::fromUcs4(U"\U0001F600", 1));
    QCoreApplication::sendEvent(passageBox(), &committed);
    std::vector<std::int16_t> codes;
    for (const QList<QVariant> &arguments : typed)
        codes.push_back(arguments.at(0).value<std::int16_t>());
    EXPECT_EQ(codes, (std::vector<std::int16_t>{233, 39, -3}));
    EXPECT_EQ(form->passageText(), shortPassage);
    EXPECT_EQ(passageBox()->toPlainText(), QStringLiteral("ab\ncd\nef"));
}

TEST_F(FormTest, AccessKeysPressTheButtonsFromThePassageBoxAndTypeNothing)
{
    passageBox()->setFocus();
    QSignalSpy typed(passageBox(), &PassageBox::keyPressed);
    // Alt+S and Alt+R, pressed while the passage box has the focus, must reach the button with the
    // matching object name.
    for (const auto &[key, name] :
         {std::pair{Qt::Key_S, "PickRandomWords"}, std::pair{Qt::Key_R, "ResetScore"}}) {
        QSignalSpy clicked(control<QPushButton>(QString::fromLatin1(name)), &QPushButton::clicked);
        QTest::keyClick(passageBox(), key, Qt::AltModifier);
        // The click may come at once or later from the event loop; either passes, as long as it
        // arrives within a second.
        EXPECT_TRUE(clicked.count() == 1 || clicked.wait(1000)) << name;
    }
    EXPECT_EQ(typed.count(), 0);
}

TEST_F(FormTest, EnterAndEscapePressNoButton)
{
    passageBox()->setFocus();
    std::vector<std::unique_ptr<QSignalSpy>> clicks;
    for (auto *button : form->findChildren<QPushButton *>())
        clicks.push_back(std::make_unique<QSignalSpy>(button, &QPushButton::clicked));
    QSignalSpy typed(passageBox(), &PassageBox::keyPressed);
    // Enter and Escape both reach the box as typed keys, which accounts for the two signals
    // expected below.
    QTest::keyClick(passageBox(), Qt::Key_Return);
    QTest::keyClick(passageBox(), Qt::Key_Escape);
    // The wait lets any deferred click arrive before the spies are counted; no button may fire and
    // the form must stay open.
    QTest::qWait(200);
    EXPECT_EQ(typed.count(), 2);
    for (const auto &spy : clicks)
        EXPECT_EQ(spy->count(), 0);
    EXPECT_TRUE(form->isVisible());
}

TEST_F(FormTest, PassagePositionsCountALineBreakAsTwoCharacters)
{
    form->setPassageText(shortPassage);
    PassageBox *box = passageBox();
    // Passage position -> document position: both characters of CR LF map onto one break.
    const std::pair<int, int> forward[] = {{0, 0}, {2, 2}, {3, 2},  {4, 3},  {6, 5},
                                           {7, 5}, {8, 6}, {10, 8}, {99, 8}, {-4, 0}};
    // In ab CR LF cd CR LF ef, passage positions 2 and 3 (the CR and the LF) both map to document
    // position 2, and passage 4, the c, maps to 3. Position 99 clamps to the document's end, 8,
    // and -4 clamps to 0.
    for (const auto &[passage, document] : forward)
        EXPECT_EQ(box->documentPosition(passage), document) << passage;
    // Backward, each document break expands again: document 3, the c, is passage 4, and the end,
    // 8, is passage 10.
    const std::pair<int, int> backward[] = {{0, 0}, {2, 2}, {3, 4}, {5, 6}, {6, 8}, {8, 10}};
    for (const auto &[document, passage] : backward)
        EXPECT_EQ(box->passagePosition(document), passage) << document;
}

TEST_F(FormTest, SelectionOperationsWorkInPassagePositions)
{
    form->setPassageText(shortPassage);
    PassageBox *box = passageBox();
    // start and length are passage positions set through the form. selected is what the cursor
    // shows, where a block break reads as U+2029. selStart is what the box reports back.
    struct Case
    {
        int start, length;
        QString selected;
        int selStart;
    };
    const QString lineEnd(QChar::ParagraphSeparator);
    const Case cases[] = {
        {1, 1, QStringLiteral("b"), 1},
        {4, 2, QStringLiteral("cd"), 4},
        {5, 3, QStringLiteral("d") + lineEnd, 5}, // d, CR and LF
        {3, 1, lineEnd, 3},                       // the LF alone
        {2, 2, lineEnd, 2},                       // CR and LF
        {8, 5, QStringLiteral("ef"), 8},          // cut to the end
        {99, 1, QString(), 10},                   // beyond the end: at the end
        {0, 0, QString(), 0},
    };
    for (const Case &c : cases) {
        // Each case sets the start first, which must leave no selection, and then the length,
        // which extends the selection from that start.
        form->setPassageSelStart(static_cast<std::int16_t>(c.start));
        EXPECT_FALSE(box->textCursor().hasSelection()) << c.start;
        form->setPassageSelLength(static_cast<std::int16_t>(c.length));
        EXPECT_EQ(box->textCursor().selectedText(), c.selected) << c.start << "+" << c.length;
        EXPECT_EQ(box->selStart(), c.selStart) << c.start;
    }
}

TEST_F(FormTest, ReplacingTheTextShowsItFromTheStartWithNothingSelected)
{
    form->setPassageText(shortPassage);
    form->setPassageSelStart(4);
    form->setPassageSelLength(2);
    const Text next = u"one\r\ntwo";
    // The new text must reset the caret to 0 and drop the 4+2 selection made on the earlier text.
    form->setPassageText(next);
    EXPECT_EQ(form->passageText(), next);
    EXPECT_EQ(passageBox()->textCursor().position(), 0);
    EXPECT_FALSE(passageBox()->textCursor().hasSelection());
}

TEST_F(FormTest, TheSelectionShowsOnlyWhileThePassageBoxHasTheFocus)
{
    // Eight wide letters on the first line give a highlight large enough to count.
    form->setPassageText(u"WWWWWWWW\r\nline two");
    form->focusPassage();
    form->setPassageSelStart(0);
    form->setPassageSelLength(8);
    const QColor highlight = passageBox()->palette().color(QPalette::Active, QPalette::Highlight);
    // Counts the pixels exactly in the active highlight colour: more than 50 means the selection
    // is drawn, and none means it is hidden.
    auto highlighted = [&] {
        const QImage image = passageBox()->grab().toImage();
        int count = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                count += image.pixelColor(x, y) == highlight;
        }
        return count;
    };
    EXPECT_GT(highlighted(), 50);
    // Moving the focus away must hide the highlight, and returning it must show the same selection
    // again.
    control(QStringLiteral("Picture1"))->setFocus();
    EXPECT_EQ(highlighted(), 0);
    form->focusPassage();
    EXPECT_GT(highlighted(), 50);
}

TEST_F(FormTest, ArrowKeysAndClicksMoveTheCaretWithoutTyping)
{
    form->setPassageText(shortPassage);
    form->focusPassage();
    QSignalSpy typed(passageBox(), &PassageBox::keyPressed);
    QTest::keyClick(passageBox(), Qt::Key_Right);
    QTest::keyClick(passageBox(), Qt::Key_Right);
    EXPECT_EQ(passageBox()->selStart(), 2);
    // A click near the viewport's top-left corner lands before the a, so the caret goes back to 0.
    QTest::mouseClick(passageBox()->viewport(), Qt::LeftButton, {}, QPoint(2, 3));
    EXPECT_EQ(passageBox()->selStart(), 0);
    EXPECT_EQ(typed.count(), 0);
    EXPECT_EQ(form->passageText(), shortPassage);
}

TEST_F(FormTest, EveryPassageShowsAsItsFourLinesInThePassageBox)
{
    // Each of the ten passages of the three levels must give four blocks, one per line, and no
    // block may wrap onto a second layout line at the box's width.
    for (int level = 0; level < 3; ++level) {
        for (int number = 0; number < 10; ++number) {
            form->setPassageText(form->state().passages[level][number]);
            QTextDocument *document = passageBox()->document();
            ASSERT_EQ(document->blockCount(), 4);
            for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
                EXPECT_EQ(block.layout()->lineCount(), 1)
                    << "level " << level << " passage " << number << " line "
                    << block.blockNumber() + 1;
            }
        }
    }
}

TEST_F(FormTest, NothingInThePassageCanBeDraggedAndAClickOnTheHighlightStaysAClick)
{
    form->setPassageText(shortPassage);
    form->focusPassage();
    form->setPassageSelStart(1); // the "b"
    form->setPassageSelLength(1);
    QWidget *viewport = passageBox()->viewport();
    QTextCursor at = passageBox()->textCursor();
    at.setPosition(1);
    const QRect before = passageBox()->cursorRect(at);
    at.setPosition(2);
    // Halfway between the caret positions before and after the b, which is the middle of its
    // highlight.
    const QPoint onHighlight((before.left() + passageBox()->cursorRect(at).left()) / 2,
                             before.center().y());
    // A drag, if one starts, runs its own event loop: look for it there, then end it.
    bool dragged = false;
    // If no drag started, the timer fires during the later qWait and finds nothing to cancel.
    QTimer::singleShot(300, form.get(), [&] {
        const QList<QDrag *> drags = form->findChildren<QDrag *>();
        dragged = !drags.isEmpty();
        if (dragged)
            QDrag::cancel();
    });
    QTest::mousePress(viewport, Qt::LeftButton, {}, onHighlight);
    // Ten moves of 20 pixels take the mouse 200 pixels down with the left button held, well past
    // the usual drag start distance.
    for (int step = 1; step <= 10; ++step) {
        QMouseEvent move(QEvent::MouseMove, onHighlight + QPoint(0, 20 * step),
                         viewport->mapToGlobal(onHighlight + QPoint(0, 20 * step)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
    }
    // Gives the 300 ms timer time to fire before dragged is read.
    QTest::qWait(400);
    EXPECT_FALSE(dragged);
    // While the button is still held, the one-character selection is unchanged.
    EXPECT_EQ(passageBox()->selStart(), 1);
    EXPECT_EQ(passageBox()->selLength(), 1);
    // The release is 200 pixels below the press.
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, onHighlight + QPoint(0, 200));
    // Released, it was a click where it was pressed: the caret stands there, as anywhere else.
    EXPECT_FALSE(passageBox()->textCursor().hasSelection());
    // Keys still type afterwards: one press gives one signal.
    QSignalSpy typed(passageBox(), &PassageBox::keyPressed);
    QTest::keyClick(passageBox(), Qt::Key_A);
    EXPECT_EQ(typed.count(), 1);
    // Drops are refused both by the box and by its viewport.
    EXPECT_FALSE(passageBox()->acceptDrops());
    EXPECT_FALSE(viewport->acceptDrops());
}

} // namespace
} // namespace riderar::testing
