/*
 * Checks the practice window's layout against the layout tables (frames, controls, keys and score
 * displays), whose places are in twips and are turned into pixels by twipsToPixels. Each FormTest
 * case starts from a freshly shown and active PracticeForm and finds controls by object name, so a
 * name in a table must match the widget's objectName exactly. Geometry, parents, captions, fonts,
 * focus policy and tab order are read from the widgets. Colours and text placement are read from
 * the grabbed window image in window coordinates. The final test checks that Qt values print
 * readably when an expectation fails.
 */
#include "buildsettings.h"
#include "formlayout.h"
#include "keyboardlayout.h"
#include "panelframe.h"
#include "scoredisplays.h"
#include "twips.h"

#include "formfixture.h"

#include <QAbstractButton>
#include <QFontDatabase>
#include <QFontInfo>
#include <QRadioButton>
#include <QSignalSpy>

#include <algorithm>
#include <map>
#include <numeric>
#include <set>
#include <tuple>
#include <vector>

namespace riderar::testing {
namespace {

// Copies with an explicit length, because a string_view need not end in a null character.
QString qName(std::string_view name)
{
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

// Builds the object name a key widget carries, e.g. a Keys row with index 97 gives "Keys(97)" and
// a Key row with index 42 gives "Key(42)".
QString keyName(const KeySpec &row)
{
    return QStringLiteral("%1(%2)")
        .arg(row.array == KeyArray::Keys ? QStringLiteral("Keys") : QStringLiteral("Key"))
        .arg(row.index);
}

// Each of the four values is rounded on its own, so a width is not derived from rounded edges,
// e.g. a width of 7420 twips gives 495 pixels whatever the left edge is.
QRect pixels(int left, int top, int width, int height)
{
    return {twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(height)};
}

// Controls that keep the style's button face are expected in the application palette's Button
// colour, so the test follows whatever palette the platform supplies.
QColor buttonFacePixel()
{
    return QApplication::palette().color(QPalette::Button);
}

// Rounds to the nearest pixel at 15 twips each: 7 twips (0.47) gives 0, 8 (0.53) gives 1, and
// negative values mirror this, so -8 gives -1.
TEST(Twips, ConvertToTheNearestPixel)
{
    const std::pair<int, int> cases[] = {{0, 0},       {7, 0},      {8, 1},    {15, 1},
                                         {40, 3},      {60, 4},     {450, 30}, {7420, 495},
                                         {10680, 712}, {5595, 373}, {-15, -1}, {-8, -1}};
    for (const auto &[twips, pixels] : cases)
        EXPECT_EQ(twipsToPixels(twips), pixels) << twips << " twips";
}

// Timer rows are left out because they are not counted as controls in the tab order. After
// sorting, the list must equal 0, 1, 2, ..., so a duplicate or a gap fails, e.g. {0, 1, 3} against
// {0, 1, 2}.
TEST(LayoutTables, TabIndexesRunFromZeroWithoutAGap)
{
    std::vector<int> tabs;
    for (const FrameSpec &row : frameSpecs)
        tabs.push_back(row.tab);
    for (const ControlSpec &row : controlSpecs) {
        if (row.kind != ControlKind::Timer)
            tabs.push_back(row.tab);
    }
    for (const KeySpec &row : keySpecs)
        tabs.push_back(row.tab);
    std::sort(tabs.begin(), tabs.end());
    std::vector<int> expected(tabs.size());
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(tabs, expected);
}

// 712 by 373 is 10680 by 5595 twips, as worked in the Twips cases; equal minimum and maximum sizes
// keep the window from being resized.
TEST_F(FormTest, WindowHasAFixedClientAreaTheCaptionAndTheIcon)
{
    EXPECT_EQ(form->size(), QSize(712, 373));
    EXPECT_EQ(form->minimumSize(), form->maximumSize());
    const Qt::WindowFlags flags = form->windowFlags();
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);

    // The title, then 49 blanks and the contact address the build was given; the title alone
    // where it was given none.
    const QString contact =
        QString::fromUtf8(contactAddress.data(), qsizetype(contactAddress.size()));
    // With no contact address the expected title is the caption alone, with no trailing blanks.
    EXPECT_EQ(form->windowTitle().toStdString(),
              (QStringLiteral("Riderar指法练习") +
               (contact.isEmpty() ? QString() : QString(49, u' ') + contact))
                  .toStdString());

    const QIcon icon = form->windowIcon();
    ASSERT_FALSE(icon.isNull());
    // The icon as drawn, with its doubled and quadrupled copies for dense screens.
    EXPECT_EQ(icon.availableSizes(), (QList<QSize>{QSize(32, 32), QSize(64, 64), QSize(128, 128)}));
    // Both images are converted to ARGB32 first, so a difference in storage format alone does not
    // fail the comparison.
    EXPECT_EQ(icon.pixmap(QSize(32, 32)).toImage().convertToFormat(QImage::Format_ARGB32),
              QImage(QStringLiteral(":/assets/keyboard-icon.png"))
                  .convertToFormat(QImage::Format_ARGB32));
    EXPECT_EQ(form->palette().color(QPalette::Window), QColor(0, 0, 0));
}

TEST_F(FormTest, EveryControlStandsInItsContainerAtItsPlace)
{
    // An empty container means the form itself. ASSERT_NE inside the lambda returns only from the
    // lambda, so the remaining rows are still checked.
    auto check = [this](const QString &name, std::string_view container, QRect rect) {
        QWidget *widget = control(name);
        ASSERT_NE(widget, nullptr);
        const QString parent =
            container.empty() ? QStringLiteral("PracticeForm") : qName(container);
        EXPECT_EQ(widget->parentWidget()->objectName(), parent) << name.toStdString();
        EXPECT_EQ(widget->geometry(), rect) << name.toStdString();
        EXPECT_TRUE(widget->isVisible()) << name.toStdString();
    };
    for (const FrameSpec &row : frameSpecs)
        check(qName(row.name), row.container, pixels(row.left, row.top, row.width, row.height));
    for (const ControlSpec &row : controlSpecs) {
        if (row.kind != ControlKind::Timer)
            check(qName(row.name), row.container, pixels(row.left, row.top, row.width, row.height));
    }
    // Keys carry no container, so each one must sit directly in the form.
    for (const KeySpec &row : keySpecs)
        check(keyName(row), "", pixels(row.left, row.top, row.width, row.height));
}

// These rectangles are worked independently of the tables, so an error in a table row or in the
// rounding shows here even when the table-driven test agrees with itself.
TEST_F(FormTest, PlacesInPixelsMatchTheLayoutInTwips)
{
    // Worked by hand from the twips: pixels = twips / 15, to the nearest pixel.
    const std::pair<const char *, QRect> cases[] = {
        {"Frame3(1)", {0, 0, 495, 85}},    {"Text1", {8, 12, 481, 65}},
        {"Frame3(0)", {0, 88, 495, 85}},   {"TypeDataIN", {8, 16, 481, 65}},
        {"Frame4", {496, 0, 217, 381}},    {"Frame5", {8, 15, 201, 41}},
        {"Level(1)", {67, 16, 57, 17}},    {"PickRandomWords", {8, 63, 202, 33}},
        {"ResetScore", {8, 98, 202, 33}},  {"ExitProgram", {8, 133, 202, 33}},
        {"Frame7", {8, 172, 201, 10}},     {"Frame6(0)", {8, 182, 201, 57}},
        {"Picture1", {171, 8, 28, 28}},    {"Frame6(4)", {112, 310, 97, 57}},
        {"ShowAccuracy", {8, 16, 81, 33}}, {"Keys(14)", {432, 248, 62, 38}},
        {"Keys(13)", {416, 280, 78, 30}},  {"Keys(32)", {96, 344, 302, 30}},
        {"Frame2", {0, 208, 495, 3}},      {"Frame1(0)", {45, 170, 4, 35}},
    };
    for (const auto &[name, rect] : cases)
        EXPECT_EQ(control(QString::fromLatin1(name))->geometry(), rect) << name;
}

// Frame4 starts at x 496 with width 217, so its right edge 712 lies past the form's last column
// 711, and its height 381 passes 373. Key 32 at y 344 reaches 373 yet keeps its height of 30: the
// control is clipped, not shrunk.
TEST_F(FormTest, TheClientAreaCutsOffWhatReachesBeyondIt)
{
    EXPECT_GT(windowRect(control(QStringLiteral("Frame4"))).right(), form->rect().right());
    EXPECT_GT(windowRect(control(QStringLiteral("Frame4"))).bottom(), form->rect().bottom());
    EXPECT_GT(windowRect(key(32)).bottom(), form->rect().bottom());
    EXPECT_EQ(key(32)->height(), 30);
}

// childAt returns the topmost widget. At y 171 both Frame3(0) (rows 88 to 172) and Frame1(0) (rows
// 170 to 204) are present, and the frame must win. At y 180 only the separator remains. Keys(14)
// spans rows 248 to 285 and Keys(13) rows 280 to 309, so at y 283 key 13 must lie on top.
TEST_F(FormTest, OverlappingControlsLieInTheirOrder)
{
    // The echo's frame covers the separators' tops; the Enter key's lower part covers its upper.
    EXPECT_EQ(form->childAt(46, 171), control(QStringLiteral("Frame3(0)")));
    EXPECT_EQ(form->childAt(46, 180), control(QStringLiteral("Frame1(0)")));
    EXPECT_EQ(form->childAt(450, 283), key(13));
    EXPECT_EQ(form->childAt(450, 270), key(14));
}

// An ampersand in a caption marks its access key. Keys(14) is expected to have no caption.
TEST_F(FormTest, CaptionsStandAsGiven)
{
    const std::pair<const char *, QString> cases[] = {
        {"PickRandomWords", QStringLiteral("< 开始新练习(&S) >")},
        {"ResetScore", QStringLiteral("<  练习成绩复位(&R)  >")},
        {"ExitProgram", QStringLiteral("<  退出程序(&E) >")},
        {"Level(0)", QStringLiteral("初级")},
        {"Level(1)", QStringLiteral("中级")},
        {"Level(2)", QStringLiteral("高级")},
        {"Keys(0)", QStringLiteral("Esc")},
        {"Keys(8)", QStringLiteral("Back Space")},
        {"Keys(13)", QStringLiteral("Enter")},
        {"Keys(14)", QString()},
        {"Keys(32)", QStringLiteral("Space Bar")},
        {"Keys(92)", QStringLiteral("\\")},
        {"Keys(97)", QStringLiteral("A")},
        {"Keys(126)", QStringLiteral("~")},
        {"Key(42)", QStringLiteral("Caps Lock")},
        {"Key(64)", QStringLiteral("Shift")},
        {"Key(65)", QStringLiteral("Shift")},
    };
    for (const auto &[name, caption] : cases)
        EXPECT_EQ(control<QAbstractButton>(QString::fromLatin1(name))->text(), caption) << name;

    // The score labels start at "0" before any practice has been scored.
    const std::pair<const char *, QString> labels[] = {
        {"Label2(0)", QStringLiteral("每分钟输入单词")},
        {"ShowWordsPerMin", QStringLiteral("0")},
        {"ShowCorrectWords", QStringLiteral("0")},
        {"ShowIncorrectWords", QStringLiteral("0")},
        {"ShowWordCount", QStringLiteral("0")},
        {"ShowAccuracy", QStringLiteral("0")},
        {"TypeDataIN", QString()},
    };
    for (const auto &[name, caption] : labels)
        EXPECT_EQ(control<QLabel>(QString::fromLatin1(name))->text(), caption) << name;

    const std::pair<const char *, QString> frames[] = {
        {"Frame3(0)", QStringLiteral("在下面输入您上面看到的正确单词...")},
        {"Frame3(1)", QString()},
        {"Frame5", QStringLiteral("难易度")},
        {"Frame6(0)", QStringLiteral("您的速度")},
        {"Frame6(1)", QStringLiteral("正确单词")},
        {"Frame6(3)", QStringLiteral("纠正单词")},
        {"Frame6(2)", QStringLiteral("单词数")},
        {"Frame6(4)", QStringLiteral("正确率 %")},
    };
    for (const auto &[name, caption] : frames)
        EXPECT_EQ(control<PanelFrame>(QString::fromLatin1(name))->caption(), caption) << name;
}

// No push button may be default or autoDefault, so pressing Enter while typing activates no
// button.
TEST_F(FormTest, AccessKeysAreAltSRAndE)
{
    EXPECT_EQ(control<QAbstractButton>(QStringLiteral("PickRandomWords"))->shortcut(),
              QKeySequence(Qt::ALT | Qt::Key_S));
    EXPECT_EQ(control<QAbstractButton>(QStringLiteral("ResetScore"))->shortcut(),
              QKeySequence(Qt::ALT | Qt::Key_R));
    EXPECT_EQ(control<QAbstractButton>(QStringLiteral("ExitProgram"))->shortcut(),
              QKeySequence(Qt::ALT | Qt::Key_E));
    for (auto *button : form->findChildren<QPushButton *>()) {
        EXPECT_FALSE(button->isDefault()) << button->objectName().toStdString();
        EXPECT_FALSE(button->autoDefault()) << button->objectName().toStdString();
    }
}

// Each point is an offset from the control's own top-left, turned into window coordinates through
// windowRect before sampling.
TEST_F(FormTest, ControlsShowTheirBackColoursFlat)
{
    const QColor face = buttonFacePixel();
    const QColor navy(0, 0, 128);
    // A point inside each control, clear of borders, bevels and captions.
    const std::tuple<const char *, QPoint, QColor> cases[] = {
        {"Frame3(1)", {3, 3}, QColor(0, 0, 0)},
        {"Text1", {470, 60}, QColor(255, 255, 128)},
        {"Frame3(0)", {4, 80}, navy},
        {"TypeDataIN", {470, 60}, navy},
        {"Frame4", {4, 300}, QColor(0, 0, 0)},
        {"Frame5", {4, 36}, navy},
        {"Level(0)", {55, 8}, navy},
        {"Frame7", {100, 5}, face},
        {"Frame6(0)", {4, 52}, navy},
        {"Label2(0)", {58, 26}, navy},
        {"Picture1", {27, 4}, face},
        {"ShowWordsPerMin", {4, 29}, QColor(255, 0, 0)},
        {"ShowCorrectWords", {4, 29}, QColor(255, 128, 255)},
        {"ShowIncorrectWords", {4, 29}, QColor(128, 255, 255)},
        {"ShowWordCount", {4, 29}, QColor(128, 255, 128)},
        {"ShowAccuracy", {4, 29}, QColor(255, 128, 0)},
        {"PickRandomWords", {3, 3}, QColor(224, 224, 224)},
        {"ResetScore", {3, 28}, QColor(224, 224, 224)},
        {"ExitProgram", {198, 28}, QColor(224, 224, 224)},
        {"Keys(0)", {3, 3}, face},
        {"Keys(14)", {30, 5}, face},
        {"Key(5)", {3, 26}, face},
        {"Keys(32)", {3, 3}, face},
    };
    // One grab serves every sample, so all colours come from the same drawn state.
    const QImage image = grab();
    for (const auto &[name, point, colour] : cases) {
        const QPoint at = windowRect(control(QString::fromLatin1(name))).topLeft() + point;
        EXPECT_EQ(image.pixelColor(at), colour) << name;
    }
    // The black window shows between the keys.
    EXPECT_EQ(image.pixelColor(31, 180), QColor(0, 0, 0));
}

// Every display is given "100" so the ink measured has a known text whose bounds the font metrics
// can predict.
TEST_F(FormTest, ScoreDisplaysShowTheirValueFromTheTopOfTheBoxWithTheWholeLineInside)
{
    for (const ScoreSpec &score : scoreSpecs)
        form->setScoreCaption(score.display, u"100");
    const QImage image = grab();
    for (const ScoreSpec &score : scoreSpecs) {
        const auto *label = control<QLabel>(QString::fromLatin1(score.control));
        const QRect inside = label->contentsRect().translated(windowRect(label).topLeft());
        // The contents rectangle's top-left pixel is taken as the background; it must be clear of
        // ink for the scan to work.
        const QColor back = image.pixelColor(inside.topLeft());
        int inkTop = -1;
        int inkBottom = -1;
        for (int y = inside.top(); y <= inside.bottom(); ++y) {
            for (int x = inside.left(); x <= inside.right(); ++x) {
                const QColor p = image.pixelColor(x, y);
                // The summed channel difference ranges from 0 to 765. Only a difference above 192
                // counts as ink, which skips faint antialiasing at glyph edges.
                const int difference = std::abs(p.red() - back.red()) +
                                       std::abs(p.green() - back.green()) +
                                       std::abs(p.blue() - back.blue());
                if (difference > 192) {
                    inkTop = inkTop < 0 ? y : inkTop;
                    inkBottom = y;
                    // One ink pixel is enough to mark a row, so the rest of that row is skipped.
                    // inkTop keeps the first marked row and inkBottom the last.
                    break;
                }
            }
        }
        ASSERT_GE(inkTop, 0) << score.control << ": no value drawn";
        // The line starts at the top of the box, so the digits stand where its ascent puts them.
        const QFontMetrics metrics(label->font());
        // With the line at the top of the box, the baseline lies one ascent down.
        // tightBoundingRect's top is negative, measured up from the baseline, so the sum is the
        // row where the digits' ink begins.
        const int digitsTop = inside.top() + metrics.ascent() +
                              metrics.tightBoundingRect(QStringLiteral("100")).top();
        EXPECT_LE(std::abs(inkTop - digitsTop), 1)
            << score.control << ": the value starts at " << inkTop << ", not " << digitsTop;
        // Below the digits the line's descent still fits above the lower border.
        EXPECT_GE(inside.bottom() - inkBottom, metrics.descent() - 1) << score.control;
    }
}

// The requested family must be kept as written, while QFontInfo reports the font actually used,
// which must be an installed family drawn at the same point size.
TEST_F(FormTest, FontsAreAsListedWithAnInstalledSubstitute)
{
    const std::pair<const char *, qreal> sized[] = {
        {"Text1", 9.75},          {"TypeDataIN", 9.75},       {"ShowWordsPerMin", 18},
        {"ShowCorrectWords", 18}, {"ShowIncorrectWords", 18}, {"ShowWordCount", 18},
        {"ShowAccuracy", 18},
    };
    const QStringList installed = QFontDatabase::families();
    for (const auto &[name, points] : sized) {
        const QFont font = control(QString::fromLatin1(name))->font();
        EXPECT_EQ(font.families().value(0), QStringLiteral("MS Sans Serif")) << name;
        EXPECT_EQ(font.pointSizeF(), points) << name;
        EXPECT_EQ(font.weight(), QFont::Normal) << name;
        EXPECT_FALSE(font.italic()) << name;
        const QFontInfo shown(font);
        EXPECT_TRUE(installed.contains(shown.family()))
            << name << ": " << shown.family().toStdString();
        EXPECT_DOUBLE_EQ(shown.pointSizeF(), points) << name;
    }
    // These controls set no font of their own and must inherit the window's.
    for (const char *name : {"PickRandomWords", "Level(2)", "Label2(0)", "Keys(97)", "Frame5"})
        EXPECT_EQ(control(QString::fromLatin1(name))->font(), form->font()) << name;
}

// The title and every button, label and frame caption are gathered into one string.
TEST_F(FormTest, WindowFontShowsEverySimplifiedChineseCaption)
{
    QString captions = form->windowTitle();
    for (auto *button : form->findChildren<QAbstractButton *>())
        captions += button->text();
    for (auto *label : form->findChildren<QLabel *>())
        captions += label->text();
    for (auto *frame : form->findChildren<PanelFrame *>())
        captions += frame->caption();
    const QFontMetrics metrics(form->font());
    int chinese = 0;
    for (const char32_t c : captions.toUcs4()) {
        // Only CJK Unified Ideographs (U+4E00 to U+9FFF) are checked; Latin letters and
        // punctuation are skipped.
        if (c < 0x4E00 || c > 0x9FFF)
            continue;
        ++chinese;
        EXPECT_TRUE(metrics.inFontUcs4(c)) << "U+" << std::hex << static_cast<unsigned>(c);
    }
    // The count guards against the test passing vacuously when no Chinese text has been gathered.
    EXPECT_GT(chinese, 40);
}

TEST_F(FormTest, TabOrderFollowsTheTabIndexesOverFocusableControls)
{
    // Maps each object name to its tab index over all three tables, timers included.
    std::map<QString, int> tabOf;
    for (const FrameSpec &row : frameSpecs)
        tabOf[qName(row.name)] = row.tab;
    for (const ControlSpec &row : controlSpecs)
        tabOf[qName(row.name)] = row.tab;
    for (const KeySpec &row : keySpecs)
        tabOf[keyName(row)] = row.tab;

    // Frames and labels never take the focus; everything else does.
    for (const auto &[name, tab] : tabOf) {
        if (name == QStringLiteral("CalcWordsPerMin"))
            continue;
        // Frames, Show labels, Label2(0) and TypeDataIN must refuse the focus; every other name
        // must accept it.
        const bool passive =
            name.startsWith(QStringLiteral("Frame")) || name.startsWith(QStringLiteral("Show")) ||
            name == QStringLiteral("Label2(0)") || name == QStringLiteral("TypeDataIN");
        EXPECT_EQ(control(name)->focusPolicy() == Qt::NoFocus, passive) << name.toStdString();
    }

    // The chain as Tab follows it, each control with its tab index; a failure names every step
    // out of order and shows the whole chain.
    QWidget *first = key(0);
    std::vector<std::pair<QString, int>> chain;
    QWidget *widget = first;
    do {
        if (widget->focusPolicy() & Qt::TabFocus)
            chain.emplace_back(widget->objectName(), tabOf.at(widget->objectName()));
        widget = widget->nextInFocusChain();
    } while (widget != first);
    std::string whole;
    for (const auto &[name, tab] : chain)
        whole += name.toStdString() + " (" + std::to_string(tab) + ") ";
    // Keys, options, buttons, Text1 and Picture1.
    EXPECT_EQ(chain.size(), 72u + 3u + 3u + 2u) << "the chain: " << whole;
    // Tab indexes must rise strictly along the chain, so Tab visits controls in table order.
    for (std::size_t i = 1; i < chain.size(); ++i) {
        EXPECT_LT(chain[i - 1].second, chain[i].second)
            << "Tab goes from " << chain[i - 1].first.toStdString() << " (tab "
            << chain[i - 1].second << ") to " << chain[i].first.toStdString() << " (tab "
            << chain[i].second << "); the chain: " << whole;
    }
}

// The spy shows that the Tab presses move the focus without reaching the passage box as typed
// keys.
TEST_F(FormTest, TabMovesFromThePassageBoxToThePictureAndOnToEsc)
{
    QSignalSpy typed(passageBox(), &PassageBox::keyPressed);
    passageBox()->setFocus();
    QTest::keyClick(passageBox(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), control(QStringLiteral("Picture1")));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), key(0));
    EXPECT_EQ(typed.count(), 0);
}

TEST_F(FormTest, AClickedButtonTakesTheFocus)
{
    for (const char *name : {"Key(5)", "Keys(97)", "ResetScore", "PickRandomWords"}) {
        auto *button = control<QAbstractButton>(QString::fromLatin1(name));
        QWidget *focusAtPress = nullptr;
        // The focus is recorded at the moment of the press, so the button must take the focus on
        // press rather than on release.
        const auto connection = QObject::connect(button, &QAbstractButton::pressed, button, [&] {
            focusAtPress = QApplication::focusWidget();
        });
        QTest::mouseClick(button, Qt::LeftButton);
        // Disconnecting before the next loop ends the lambda's use of focusAtPress, which it
        // captures by reference and which goes out of scope after each pass.
        QObject::disconnect(connection);
        EXPECT_EQ(focusAtPress, button) << name;
    }
}

} // namespace
} // namespace riderar::testing

TEST(QtPrinters, AFailedComparisonShowsTheValuesNotTheirBytes)
{
    using ::testing::PrintToString;
    EXPECT_EQ(PrintToString(QSize(712, 373)), "QSize(712 x 373)");
    EXPECT_EQ(PrintToString(QRect(4, 5, 60, 20)), "QRect(4, 5, 60 x 20)");
    EXPECT_EQ(PrintToString(QPoint(-1, 2)), "QPoint(-1, 2)");
    EXPECT_EQ(PrintToString(QColor(225, 25, 25)), "QColor(225, 25, 25)");
    // Alpha is printed only when it is not fully opaque, as the opaque red above shows, and an
    // invalid colour prints as invalid.
    EXPECT_EQ(PrintToString(QColor(0, 0, 128, 100)), "QColor(0, 0, 128, alpha 100)");
    EXPECT_EQ(PrintToString(QColor()), "QColor(invalid)");
    // Strings print quoted, as readable UTF-8 text rather than as bytes.
    EXPECT_EQ(PrintToString(QStringLiteral("正确单词 12")), "\"正确单词 12\"");
}
