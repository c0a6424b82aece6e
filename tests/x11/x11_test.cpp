// The real program on a real X server: keys pressed through XTEST with xdotool, clicks on the
// places the layout tables give, and the answers read back from the window's pixels and
// properties, as a user at the keyboard would see them.

#include "buildsettings.h"
#include "practicewindow.h"
#include "xsession.h"

#include "../contrast.h"

#include "formlayout.h"
#include "keyboardlayout.h"
#include "passages.h"
#include "practiceengine.h"
#include "twips.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <sstream>
#include <sys/wait.h>
#include <thread>

namespace riderar::x11 {
namespace {

using testing::contrastRatio;
using testing::luminanceOf;

constexpr const char *programPath = RIDERAR_PROGRAM;
constexpr const char *windowNamePattern = "^Riderar";
constexpr std::int16_t backspaceCode = 8;
constexpr std::int16_t enterUpperIndex = 14;
constexpr Rgb passageBack{255, 255, 128};
// A button's bevel takes its outer two pixels; its face shows from the third on.
constexpr int faceInset = 2;
// Written out here rather than taken from the program, so that a wrong colour there fails.
constexpr Rgb litColour{225, 25, 25};

std::string utf8(std::u16string_view text)
{
    std::string result;
    for (const char16_t c : text) {
        if (c < 0x80) {
            result += static_cast<char>(c);
        } else if (c < 0x800) {
            result += static_cast<char>(0xC0 | (c >> 6));
            result += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            result += static_cast<char>(0xE0 | (c >> 12));
            result += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            result += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return result;
}

// The working key a character lights: the one of its lower case.
std::int16_t keyIndexOf(char c)
{
    return static_cast<std::int16_t>(std::tolower(static_cast<unsigned char>(c)));
}

bool hasKey(char16_t c)
{
    for (const KeySpec &row : keySpecs) {
        if (row.array == KeyArray::Keys && row.index == static_cast<std::int16_t>(c))
            return true;
    }
    return false;
}

// The echo's yellow text on navy.
bool isEchoInk(Rgb p)
{
    return p.red > 100 && p.green > 100;
}

// The passage box's black text.
bool isPassageInk(Rgb p)
{
    return p.red < 128 && p.green < 128 && p.blue < 128;
}

class X11Practice : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(server.ready()) << "Xvfb did not start"; }

    void TearDown() override
    {
        if (HasFailure() && program.running())
            saveWindow();
        if (program.running())
            program.stop();
        std::ifstream log(server.scratch() / "program.log");
        std::stringstream printed;
        printed << log.rdbuf();
        EXPECT_EQ(printed.str(), "") << "the program printed this on its terminal";
    }

    /// What the window showed when the test failed, for the one who looks into it.
    void saveWindow() const
    {
        const auto [width, height] = server.size(window);
        const std::filesystem::path folder = RIDERAR_FAILURE_FOLDER;
        std::filesystem::create_directories(folder);
        const auto *test = ::testing::UnitTest::GetInstance()->current_test_info();
        const std::filesystem::path file = folder / (std::string(test->name()) + ".ppm");
        if (server.grab(window, {0, 0, width, height}).save(file))
            std::cerr << "The window as it was: " << file.string() << '\n';
    }

    /// Who gives the new window the keyboard: the test, as a window manager would, or the
    /// program alone, as on a bare X server or in a kiosk session.
    enum class Focus
    {
        GivenByTheTest,
        LeftToTheProgram
    };

    /// Starts the program and waits until its window is shown, painted and has the focus.
    void launch(const Environment &extra = {}, Focus focus = Focus::GivenByTheTest)
    {
        Environment environment = server.environment();
        environment.insert(environment.end(), extra.begin(), extra.end());
        program = Child::spawn({programPath}, environment, server.scratch() / "program.log");
        ASSERT_TRUE(program.running()) << "cannot start " << programPath;
        ASSERT_TRUE(eventually([&] { return !server.findWindows(windowNamePattern).empty(); }, 10s))
            << "no window appeared";
        window = server.findWindows(windowNamePattern).front();
        if (focus == Focus::GivenByTheTest) {
            ASSERT_EQ(
                server.tool({"xdotool", "windowfocus", "--sync", std::to_string(window)}).status,
                0);
        }
        // F1 is never lit: once it shows a face, the keyboard is painted.
        const Rect f1 = pixelRect(keySpecs[1].left, keySpecs[1].top, keySpecs[1].width,
                                  keySpecs[1].height, scale);
        ASSERT_TRUE(eventually([&] {
            face = server.pixel(window, f1.x + scaled(faceInset), f1.y + scaled(faceInset));
            return face.red == face.green && face.green == face.blue && face.red > 150;
        })) << "the window was never painted";
        // The caret shows once the window is active and the passage box has the focus: from
        // then on, keys reach the box.
        ASSERT_TRUE(eventually([&] { return passageImage().boundsOf(isPassageInk).height > 5; }))
            << "the passage box never got the focus";
    }

    void setScale(double factor) { scale = factor; }
    int scaled(int pixels) const { return static_cast<int>(std::lround(pixels * scale)); }

    Rect keyRect(std::int16_t index) const
    {
        const KeySpec &row = keySpec(index);
        return pixelRect(row.left, row.top, row.width, row.height, scale);
    }

    Rect controlRect(std::string_view name) const { return controlPlace(name, scale); }

    Rect buttonRect(std::string_view name) const { return controlRect(name); }

    // A key button's face away from its caption, between the bevel and a focus mark.
    Rgb keyColour(std::int16_t index) const
    {
        const Rect r = keyRect(index);
        return server.pixel(window, r.x + scaled(faceInset), r.y + scaled(faceInset));
    }

    bool lit(std::int16_t index) const { return keyColour(index) == litColour; }
    bool unlit(std::int16_t index) const { return keyColour(index) == face; }

    /// The working keys that show the lit colour now.
    std::vector<std::int16_t> litKeys() const
    {
        std::vector<std::int16_t> result;
        for (const KeySpec &row : keySpecs) {
            if (row.array == KeyArray::Keys && lit(row.index))
                result.push_back(row.index);
        }
        return result;
    }

    Image passageImage() const { return server.grab(window, controlRect("Text1")); }
    /// Where the highlighted character is; empty where nothing is highlighted.
    Rect highlight() const { return passageImage().boundsOf(isHighlight); }
    Image echoImage() const { return server.grab(window, controlRect("TypeDataIN")); }
    /// Where the passage's black ink ends to the right, in the rows given.
    int inkRight(int top, int height) const
    {
        const Image image = passageImage();
        const Rect ink = image.boundsOf(isPassageInk);
        int right = 0;
        for (int y = std::max(top, 0); y < std::min(top + height, image.height); ++y) {
            for (int x = ink.x; x < ink.x + ink.width; ++x) {
                if (isPassageInk(image.at(x, y)))
                    right = std::max(right, x + 1);
            }
        }
        return right;
    }
    Rect echoInk() const { return echoImage().boundsOf(isEchoInk); }

    void xdotool(std::vector<std::string> arguments) const
    {
        arguments.insert(arguments.begin(), "xdotool");
        const CommandResult result = server.tool(arguments);
        ASSERT_EQ(result.status, 0) << "xdotool failed: " << result.output;
    }

    void press(const std::vector<std::string> &keys) const
    {
        std::vector<std::string> arguments{"key", "--delay", "30"};
        arguments.insert(arguments.end(), keys.begin(), keys.end());
        xdotool(arguments);
    }

    void type(std::string_view text) const
    {
        xdotool({"type", "--delay", "30", std::string(text)});
    }

    void click(const Rect &r) const
    {
        xdotool({"mousemove", "--window", std::to_string(window), std::to_string(r.centreX()),
                 std::to_string(r.centreY()), "click", "1"});
    }

    /// Alt+S, and the four lines of a passage in the box.
    void start()
    {
        press({"alt+s"});
        ASSERT_TRUE(eventually([&] { return passageImage().boundsOf(isPassageInk).height > 40; }))
            << "no passage came";
    }

    /// The passage shown, copied as a user would: dragged over with the mouse, which puts it
    /// into the PRIMARY selection. The drag moves the selection, which the next keystroke
    /// sets again.
    std::string shownPassage() const
    {
        const Rect box = controlRect("Text1");
        xdotool({"mousemove", "--window", std::to_string(window), std::to_string(box.x + 2),
                 std::to_string(box.y + 2), "mousedown", "1", "mousemove", "--window",
                 std::to_string(window), std::to_string(box.x + box.width - 2),
                 std::to_string(box.y + box.height - 2), "mouseup", "1"});
        // The box takes the selection when it handles the release, a moment after xdotool's.
        std::string text;
        eventually([&] { return !(text = server.primarySelection()).empty(); }, 3s);
        return text;
    }

    /// Starts the program and a passage of the medium level, whose lines it keeps in `lines`.
    void startPassage()
    {
        ASSERT_NO_FATAL_FAILURE(launch());
        ASSERT_NO_FATAL_FAILURE(start());
        lines = passageLines(1);
        ASSERT_EQ(lines.size(), 4u);
    }

    /// The built-in passage shown, as its four lines; fails the test if it is none of them.
    std::vector<std::string> passageLines(int level) const
    {
        const std::string shown = shownPassage();
        for (const PassageLines &passage : builtInPassages) {
            std::string joined;
            for (const std::string_view line : passage.lines)
                joined += std::string(line) + '\n';
            joined.pop_back();
            if (passage.level == level && joined == shown)
                return {passage.lines.begin(), passage.lines.end()};
        }
        ADD_FAILURE() << "not a passage of level " << level << ": \"" << shown << '"';
        return {};
    }

    std::vector<Window> warningBoxes() const
    {
        return server.findWindows(utf8(PracticeEngine::warningTitle));
    }

    /// A backslash, which no passage holds, drops the accuracy to 0: the warning comes, and
    /// Enter closes it.
    void warnAndClose() const
    {
        ASSERT_NO_FATAL_FAILURE(press({"backslash"}));
        ASSERT_TRUE(eventually([&] { return warningBoxes().size() == 1; })) << "no warning";
        ASSERT_NO_FATAL_FAILURE(press({"Return"}));
        ASSERT_TRUE(eventually([&] { return warningBoxes().empty(); })) << "Enter did not close it";
    }

    void closeWarningIfShown() const
    {
        if (!eventually([&] { return !warningBoxes().empty(); }, 500ms))
            return;
        press({"Return"});
        ASSERT_TRUE(eventually([&] { return warningBoxes().empty(); }))
            << "Enter did not close the warning";
    }

    std::optional<int> exitStatus()
    {
        const std::optional<int> status = program.waitForExit(5s);
        if (!status)
            return std::nullopt;
        return WIFEXITED(*status) ? std::optional(WEXITSTATUS(*status)) : std::optional(-1);
    }

    XServer server;
    Child program;
    std::vector<std::string> lines;
    Window window = 0;
    Rgb face;
    double scale = 1;
};

TEST_F(X11Practice, TheWindowTellsTheDesktopItsExactTitleItsClassAndItsIcon)
{
    ASSERT_NO_FATAL_FAILURE(launch());
    const CommandResult properties = server.tool(
        {"xprop", "-id", std::to_string(window), "_NET_WM_NAME", "WM_CLASS", "_NET_WM_ICON"});
    ASSERT_EQ(properties.status, 0);
    // The title alone where the build was given no contact address.
    const std::string title = std::string(formCaptionTitle) +
                              (contactAddress.empty() ? std::string()
                                                      : std::string(formCaptionBlanks, ' ') +
                                                            std::string(contactAddress));
    EXPECT_NE(properties.output.find("_NET_WM_NAME(UTF8_STRING) = \"" + title + "\""),
              std::string::npos)
        << properties.output;
    EXPECT_NE(properties.output.find("\"riderar-typing\""), std::string::npos) << properties.output;
    for (const char *size : {"32 x 32", "64 x 64", "128 x 128"}) {
        EXPECT_NE(properties.output.find(std::string("Icon (") + size + "):"), std::string::npos)
            << "no icon of " << size;
    }
}

TEST_F(X11Practice, TheWindowManagerCanNeitherResizeNorMaximiseTheWindow)
{
    ASSERT_NO_FATAL_FAILURE(launch());
    const CommandResult hints =
        server.tool({"xprop", "-id", std::to_string(window), "WM_NORMAL_HINTS", "_MOTIF_WM_HINTS"});
    ASSERT_EQ(hints.status, 0);
    const std::string size = std::to_string(twipsToPixels(formClientWidthTwips)) + " by " +
                             std::to_string(twipsToPixels(formClientHeightTwips));
    EXPECT_NE(hints.output.find("minimum size: " + size), std::string::npos) << hints.output;
    EXPECT_NE(hints.output.find("maximum size: " + size), std::string::npos) << hints.output;

    // _MOTIF_WM_HINTS: flags, functions, decorations, ...; a window manager offers what is set.
    const std::size_t equals = hints.output.find("_MOTIF_WM_HINTS(_MOTIF_WM_HINTS) = ");
    ASSERT_NE(equals, std::string::npos) << hints.output;
    std::istringstream fields(hints.output.substr(hints.output.find('=', equals) + 1));
    unsigned long flags = 0, functions = 0, decorations = 0;
    char comma = 0;
    fields >> std::hex >> flags >> comma >> functions >> comma >> decorations;
    ASSERT_TRUE(fields) << hints.output;
    constexpr unsigned long functionsGiven = 0x1, decorationsGiven = 0x2;
    constexpr unsigned long minimise = 0x8, maximise = 0x10, close = 0x20;
    constexpr unsigned long titleBar = 0x8, systemMenu = 0x10, minimiseButton = 0x20,
                            maximiseButton = 0x40;
    ASSERT_EQ(flags & (functionsGiven | decorationsGiven), functionsGiven | decorationsGiven);
    EXPECT_EQ(functions & (minimise | maximise | close), minimise | close);
    EXPECT_EQ(decorations & (titleBar | systemMenu | minimiseButton | maximiseButton),
              titleBar | systemMenu | minimiseButton);
}

TEST_F(X11Practice, AltSShowsAPassageOfTheMediumLevelAndTheFirstKeystrokeHighlightsTheNext)
{
    ASSERT_NO_FATAL_FAILURE(launch());
    // Nothing but the caret, two pixels wide.
    EXPECT_LE(passageImage().boundsOf(isPassageInk).width, 2) << "text before the start";

    ASSERT_NO_FATAL_FAILURE(start());
    EXPECT_EQ(highlight().width, 0) << "highlighted before the first keystroke";
    EXPECT_TRUE(litKeys().empty());
    const std::vector<std::string> lines = passageLines(1);
    ASSERT_EQ(lines.size(), 4u);

    ASSERT_NO_FATAL_FAILURE(type(lines[0].substr(0, 1)));
    ASSERT_TRUE(eventually([&] {
        const Rect second = highlight();
        return second.width > 1 && second.width < 16 && second.x > 1 && second.y < 6;
    })) << "not one character highlighted after the first";
}

TEST_F(X11Practice, TypingEchoesMovesTheHighlightAndLightsOneKeyAtATimeInTheExactColour)
{
    ASSERT_NO_FATAL_FAILURE(startPassage());

    int previousX = highlight().x;
    int previousEchoRight = 0;
    std::optional<std::int16_t> previousKey;
    for (int i = 0; i < 4; ++i) {
        const char c = lines[0][static_cast<std::size_t>(i)];
        ASSERT_NO_FATAL_FAILURE(type(std::string(1, c)));
        const auto index = keyIndexOf(c);
        if (hasKey(static_cast<char16_t>(index))) {
            EXPECT_TRUE(eventually([&] { return lit(index); })) << "key of '" << c << "' not lit";
            EXPECT_EQ(litKeys(), std::vector<std::int16_t>{index});
        }
        if (previousKey && *previousKey != index) {
            EXPECT_TRUE(unlit(*previousKey)) << "the key before stays lit";
        }
        previousKey = index;

        EXPECT_TRUE(eventually([&] { return highlight().x > previousX; }))
            << "the highlight did not move on after '" << c << "'";
        previousX = highlight().x;
        if (c != ' ') {
            EXPECT_TRUE(eventually([&] {
                const Rect ink = echoInk();
                return ink.x + ink.width > previousEchoRight;
            })) << "'"
                << c << "' not echoed";
            const Rect ink = echoInk();
            previousEchoRight = ink.x + ink.width;
        }
    }
    EXPECT_TRUE(warningBoxes().empty());
}

TEST_F(X11Practice, EnterAtALineEndLightsBothPartsOfEnterAndMovesTheHighlightToTheNextLine)
{
    ASSERT_NO_FATAL_FAILURE(startPassage());

    ASSERT_NO_FATAL_FAILURE(type(lines[0]));
    const char last = lines[0].back();
    // At the line's end the selection holds the line break: its block stands after the line.
    const auto lastKey = keyIndexOf(last);
    if (hasKey(static_cast<char16_t>(lastKey))) {
        ASSERT_TRUE(eventually([&] { return lit(lastKey); })) << "the line's end not typed";
    } else {
        std::this_thread::sleep_for(500ms);
    }
    ASSERT_TRUE(eventually([&] {
        const Rect mark = highlight();
        return mark.width >= 6 && mark.y < 6 && mark.x >= inkRight(mark.y, mark.height) - 1;
    })) << "no mark after the line's end";

    ASSERT_NO_FATAL_FAILURE(press({"Return"}));
    EXPECT_TRUE(eventually([&] { return lit(13) && lit(enterUpperIndex); }));
    if (hasKey(static_cast<char16_t>(lastKey))) {
        EXPECT_TRUE(unlit(lastKey));
    }
    EXPECT_TRUE(eventually([&] {
        const Rect next = highlight();
        return next.width > 1 && next.y > 8 && next.x < 6;
    })) << "the highlight is not at the start of the second line: "
        << highlight().x << "," << highlight().y << " " << highlight().width << "x"
        << highlight().height;

    // The second line's first character unlights Enter again.
    ASSERT_NO_FATAL_FAILURE(type(lines[1].substr(0, 1)));
    EXPECT_TRUE(eventually([&] { return unlit(13) && unlit(enterUpperIndex); }));
    EXPECT_TRUE(warningBoxes().empty());
}

TEST_F(X11Practice, TheNextCharacterStandsOutInWhiteOnNavyOnWideAndNarrowLettersSpacesAndLineEnds)
{
    ASSERT_NO_FATAL_FAILURE(startPassage());
    std::string text;
    for (const std::string &line : lines)
        text += line + '\n';

    const std::vector<HighlightTarget> targets = highlightTargets(lines);
    ASSERT_EQ(targets.size(), 4u) << "no wide or no narrow letter in the passage";
    std::size_t typed = 0;
    for (const HighlightTarget &target : targets) {
        // A key at a time, each once the one before has moved the highlight on: a busy machine
        // may hold the program back for a while, and then the block would be measured early.
        for (; typed < target.at; ++typed) {
            const Rect before = highlight();
            if (text[typed] == '\n')
                ASSERT_NO_FATAL_FAILURE(press({"Return"}));
            else
                ASSERT_NO_FATAL_FAILURE(type(text.substr(typed, 1)));
            ASSERT_TRUE(eventually([&] {
                const Rect now = highlight();
                return now.x != before.x || now.y != before.y || now.width != before.width;
            })) << "the highlight did not move on at position "
                << typed;
        }
        const Image image = passageImage();
        const Rect block = image.boundsOf(isHighlight);
        EXPECT_GE(block.width, 6) << target.what;
        EXPECT_GE(block.height, 14) << target.what << ": not as tall as a line";
        EXPECT_LE(block.height, 17) << target.what << ": taller than a line";

        // The brightest pixels inside the block are the character's strokes. A space has none:
        // its block is measured against the passage around it.
        double brightest = luminanceOf(highlightNavy);
        int strong = 0;
        for (int y = block.y; y < block.y + block.height; ++y) {
            for (int x = block.x; x < block.x + block.width; ++x) {
                const double l = luminanceOf(image.at(x, y));
                brightest = std::max(brightest, l);
                strong += contrastRatio(l, luminanceOf(highlightNavy)) >= 7;
            }
        }
        const double strokes = contrastRatio(brightest, luminanceOf(highlightNavy));
        const double againstPassage =
            contrastRatio(luminanceOf(highlightNavy), luminanceOf(passageBack));
        std::cout << target.what << ": block " << block.width << " by " << block.height
                  << " px; strokes " << strokes << ":1 over " << strong
                  << " px; block against the passage " << againstPassage << ":1\n";
        EXPECT_GE(againstPassage, 7) << target.what;
        if (target.what == "a space")
            continue;
        EXPECT_GE(strokes, 7) << target.what;
        EXPECT_GE(strong, 4) << target.what << ": the strokes are too faint";
        if (target.what == "a line end") {
            EXPECT_GE(block.x, inkRight(block.y, block.height) - 1)
                << "the mark hides the line's last character";
        }
    }
    EXPECT_TRUE(warningBoxes().empty());
}

// Anything blue that is not the passage's ink: the navy block, or a caret inverted to navy.
bool isMarker(Rgb p)
{
    return p.blue > p.red + 60 && p.blue > p.green + 60;
}

TEST_F(X11Practice, AtEveryScaleTheReturnSignIsWhiteOnWholePixelsAndOneMarkerShows)
{
    for (const double factor : {1.0, 1.5, 2.0}) {
        SCOPED_TRACE("scale " + std::to_string(factor));
        setScale(factor);
        std::ostringstream environmentScale;
        environmentScale << factor;
        ASSERT_NO_FATAL_FAILURE(launch({{"QT_SCALE_FACTOR", environmentScale.str()}}));
        ASSERT_NO_FATAL_FAILURE(start());
        lines = passageLines(1);
        ASSERT_EQ(lines.size(), 4u);
        // The first line, a key at a time, each once the one before has moved the highlight.
        for (std::size_t typed = 0; typed < lines[0].size(); ++typed) {
            const Rect before = highlight();
            ASSERT_NO_FATAL_FAILURE(type(lines[0].substr(typed, 1)));
            ASSERT_TRUE(eventually([&] {
                const Rect now = highlight();
                return now.x != before.x || now.y != before.y || now.width != before.width;
            })) << "the highlight did not move on at position "
                << typed;
        }

        // Enter is due, and again after a wrong key there: one block, after the line's end.
        for (const std::string_view state : {"Enter due", "a wrong key at the line end"}) {
            if (state != "Enter due") {
                ASSERT_NO_FATAL_FAILURE(type("z"));
            }
            std::this_thread::sleep_for(300ms);
            const Image image = passageImage();
            const Rect block = image.boundsOf(isHighlight);
            ASSERT_GT(block.width, 0) << state;
            int outside = 0;
            for (int y = 0; y < image.height; ++y) {
                for (int x = 0; x < image.width; ++x) {
                    const bool inBlock = x >= block.x && x < block.x + block.width &&
                                         y >= block.y && y < block.y + block.height;
                    outside += !inBlock && isMarker(image.at(x, y));
                }
            }
            EXPECT_EQ(outside, 0) << state << ": a second marker beside the block";
            EXPECT_GE(block.x, inkRight(block.y, block.height) - scaled(1)) << state;

            // The sign's strokes: the longest run of pixels at 7 to 1 or more in a row (the
            // horizontal stroke) and in a column (the vertical one). Split over two rows or
            // columns as half-tones, neither reaches it.
            const auto strong = [&](int x, int y) {
                return contrastRatio(luminanceOf(image.at(x, y)), luminanceOf(highlightNavy)) >= 7;
            };
            int row = 0, column = 0;
            for (int y = block.y; y < block.y + block.height; ++y) {
                int run = 0;
                for (int x = block.x; x < block.x + block.width; ++x) {
                    run = strong(x, y) ? run + 1 : 0;
                    row = std::max(row, run);
                }
            }
            for (int x = block.x; x < block.x + block.width; ++x) {
                int run = 0;
                for (int y = block.y; y < block.y + block.height; ++y) {
                    run = strong(x, y) ? run + 1 : 0;
                    column = std::max(column, run);
                }
            }
            std::cout << "scale " << factor << ", " << state << ": block " << block.width << " by "
                      << block.height << " px; strokes at 7:1 or more run " << row
                      << " px across and " << column << " px down\n";
            EXPECT_GE(row, scaled(5)) << state << ": the horizontal stroke is blurred";
            EXPECT_GE(column, scaled(3)) << state << ": the vertical stroke is blurred";
        }
        program.stop();
    }
}

TEST_F(X11Practice, BackspaceLightsBackSpaceAndTakesTheLastCharacterBack)
{
    ASSERT_NO_FATAL_FAILURE(startPassage());

    ASSERT_NO_FATAL_FAILURE(type(lines[0].substr(0, 2)));
    ASSERT_TRUE(eventually([&] { return highlight().x > 2; }));
    const Rect atThird = highlight();
    const Rect echoedTwo = echoInk();

    ASSERT_NO_FATAL_FAILURE(press({"BackSpace"}));
    // The Backspace is scored against the character before it, so the accuracy may fall
    // below the mark: the warning comes over the window then.
    ASSERT_NO_FATAL_FAILURE(closeWarningIfShown());
    EXPECT_TRUE(eventually([&] { return lit(backspaceCode); }));
    EXPECT_EQ(litKeys(), std::vector<std::int16_t>{backspaceCode});
    // An insertion point after the first character: nothing stays highlighted.
    EXPECT_TRUE(eventually([&] { return highlight().width == 0; }));
    EXPECT_TRUE(eventually([&] {
        const Rect ink = echoInk();
        return ink.x + ink.width < echoedTwo.x + echoedTwo.width;
    })) << "the echo kept the character taken back";

    ASSERT_NO_FATAL_FAILURE(type(lines[0].substr(1, 1)));
    EXPECT_TRUE(eventually([&] {
        const Rect again = highlight();
        return again.x == atThird.x && again.y == atThird.y;
    })) << "the retyped character did not bring the highlight back to the third";
}

/// The bands of rows of an image that hold echo ink, top to bottom, as [top, bottom).
std::vector<std::pair<int, int>> inkBands(const Image &image)
{
    std::vector<std::pair<int, int>> bands;
    for (int y = 0; y < image.height; ++y) {
        bool ink = false;
        for (int x = 0; x < image.width && !ink; ++x)
            ink = isEchoInk(image.at(x, y));
        if (ink && (bands.empty() || bands.back().second != y))
            bands.emplace_back(y, y + 1);
        else if (ink)
            bands.back().second = y + 1;
    }
    return bands;
}

TEST_F(X11Practice, AHeldKeyAfterALineBreakAndASpaceEchoesItsRunOnOneLine)
{
    ASSERT_NO_FATAL_FAILURE(launch());
    ASSERT_NO_FATAL_FAILURE(start());
    // No passage starts with a z: the accuracy falls and the warning comes.
    ASSERT_NO_FATAL_FAILURE(press({"z"}));
    ASSERT_TRUE(eventually([&] { return warningBoxes().size() == 1; })) << "no warning";
    ASSERT_NO_FATAL_FAILURE(press({"Return"}));
    ASSERT_TRUE(eventually([&] { return warningBoxes().empty(); })) << "Enter did not close it";
    ASSERT_NO_FATAL_FAILURE(press({"Return", "space"}));
    // A # has no key button, so the passage never ends however long it is held.
    ASSERT_NO_FATAL_FAILURE(xdotool({"key", "--repeat", "400", "--delay", "4", "shift+3"}));
    const int right = controlRect("TypeDataIN").width * 9 / 10;
    ASSERT_TRUE(eventually([&] {
        const Rect ink = echoInk();
        return ink.x + ink.width > right;
    })) << "the run did not reach across the echo";
    std::this_thread::sleep_for(300ms);
    // The z on the first line, the run of # on the second, and nothing below.
    const auto bands = inkBands(echoImage());
    EXPECT_EQ(bands.size(), 2u) << "the run shows on more than one line";
}

TEST_F(X11Practice, EscapeMovesOnWithoutEchoOrKeyTabLeavesTheBoxDeleteAndArrowsTypeNothing)
{
    ASSERT_NO_FATAL_FAILURE(startPassage());
    const char first = lines[0][0];
    const auto firstKey = keyIndexOf(first);
    ASSERT_TRUE(hasKey(static_cast<char16_t>(firstKey)));

    ASSERT_NO_FATAL_FAILURE(type(std::string(1, first)));
    ASSERT_TRUE(eventually([&] { return lit(firstKey); }));
    const Image echoed = echoImage();

    // Keys that type nothing: the lit key stays lit and the echo stays as it was.
    ASSERT_NO_FATAL_FAILURE(press({"Delete", "Left", "Right", "Up", "Down", "Home", "F5"}));
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(lit(firstKey));
    EXPECT_TRUE(echoImage() == echoed);

    // Escape is a keystroke: the highlight moves on, the lit key goes out, nothing is echoed
    // and no button lights for it.
    const int beforeEscape = highlight().x;
    ASSERT_NO_FATAL_FAILURE(type(lines[0].substr(1, 1)));
    ASSERT_TRUE(eventually([&] { return highlight().x > beforeEscape; }));
    const int beforeEscapeAgain = highlight().x;
    const Image echoedTwo = echoImage();
    ASSERT_NO_FATAL_FAILURE(press({"Escape"}));
    EXPECT_TRUE(eventually([&] { return highlight().x > beforeEscapeAgain; }));
    EXPECT_TRUE(eventually([&] { return litKeys().empty(); }));
    EXPECT_TRUE(echoImage() == echoedTwo);

    // Tab takes the focus out of the passage box: its highlight goes and what follows is not
    // typed into it.
    ASSERT_NO_FATAL_FAILURE(press({"Tab"}));
    EXPECT_TRUE(eventually([&] { return highlight().width == 0; }));
    ASSERT_NO_FATAL_FAILURE(type("q"));
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(litKeys().empty());
    EXPECT_TRUE(echoImage() == echoedTwo);
}

TEST_F(X11Practice, AClickOnAnOnScreenKeyTypesItsCharacter)
{
    ASSERT_NO_FATAL_FAILURE(startPassage());
    const auto index = keyIndexOf(lines[0][0]);
    ASSERT_TRUE(hasKey(static_cast<char16_t>(index)));

    ASSERT_NO_FATAL_FAILURE(click(keyRect(index)));
    EXPECT_TRUE(eventually([&] { return lit(index); }));
    EXPECT_TRUE(eventually([&] { return highlight().x > 1; }));
    EXPECT_TRUE(eventually([&] { return echoInk().width > 0; }));
    EXPECT_TRUE(warningBoxes().empty());
}

TEST_F(X11Practice, TheWarningComesOncePerPassageEnterClosesItAndAltRArmsItAgain)
{
    ASSERT_NO_FATAL_FAILURE(launch());
    ASSERT_NO_FATAL_FAILURE(start());

    ASSERT_NO_FATAL_FAILURE(warnAndClose());
    ASSERT_TRUE(eventually([&] { return lit(u'\\'); }));

    ASSERT_NO_FATAL_FAILURE(press({"backslash", "backslash"}));
    std::this_thread::sleep_for(500ms);
    EXPECT_TRUE(warningBoxes().empty()) << "warned twice in one passage";

    // The reset clears the scores and the warning with them.
    ASSERT_NO_FATAL_FAILURE(press({"alt+r"}));
    std::this_thread::sleep_for(300ms);
    ASSERT_NO_FATAL_FAILURE(press({"backslash"}));
    EXPECT_TRUE(eventually([&] { return warningBoxes().size() == 1; })) << "not warned again";
    ASSERT_NO_FATAL_FAILURE(press({"Return"}));
    EXPECT_TRUE(eventually([&] { return warningBoxes().empty(); }));
}

TEST_F(X11Practice,
       APressHeldOnTheHighlightWhenTheWarningOpensIsDroppedAndTheNextClickActsWhereItLands)
{
    ASSERT_NO_FATAL_FAILURE(startPassage());
    ASSERT_NO_FATAL_FAILURE(type(lines[0].substr(0, 1)));
    ASSERT_TRUE(eventually([&] { return highlight().width > 0; }));
    const Rect box = controlRect("Text1");
    const Rect block = highlight();
    // The press is held on the highlight while a wrong key brings the warning, and let go
    // while the warning shows.
    ASSERT_NO_FATAL_FAILURE(xdotool({"mousemove", "--window", std::to_string(window),
                                     std::to_string(box.x + block.centreX()),
                                     std::to_string(box.y + block.centreY()), "mousedown", "1"}));
    ASSERT_NO_FATAL_FAILURE(press({"backslash"}));
    ASSERT_TRUE(eventually([&] { return warningBoxes().size() == 1; })) << "no warning";
    ASSERT_NO_FATAL_FAILURE(xdotool({"mouseup", "1"}));
    ASSERT_NO_FATAL_FAILURE(press({"Return"}));
    ASSERT_TRUE(eventually([&] { return warningBoxes().empty(); }));

    // A click in the third line, then a shift-click further along it: what lies between is
    // selected, and goes to the PRIMARY selection. Had the old press acted, the selection would
    // run from the highlight on the first line.
    const int y = box.y + box.height * 5 / 8;
    const std::string before = server.primarySelection(); // the passage, as startPassage copied it
    ASSERT_NO_FATAL_FAILURE(xdotool({"mousemove", "--window", std::to_string(window),
                                     std::to_string(box.x + 12), std::to_string(y), "click", "1"}));
    ASSERT_NO_FATAL_FAILURE(xdotool({"mousemove", "--window", std::to_string(window),
                                     std::to_string(box.x + box.width / 2), std::to_string(y),
                                     "keydown", "shift", "click", "1", "keyup", "shift"}));
    std::string selected;
    ASSERT_TRUE(eventually(
        [&] {
            selected = server.primarySelection();
            return !selected.empty() && selected != before;
        },
        3s));
    EXPECT_EQ(selected.find('\n'), std::string::npos) << selected;
    EXPECT_NE(lines[2].find(selected), std::string::npos)
        << "\"" << selected << "\" is not within the third line, \"" << lines[2] << '"';
}

TEST_F(X11Practice, WithoutAWindowManagerTheWindowTakesTheKeyboardAtOnceAndAltSStarts)
{
    // No window manager runs here, and with the pointer away from where the window appears,
    // no key would reach it by the pointer either: only the program's own request does it.
    ASSERT_NO_FATAL_FAILURE(xdotool({"mousemove", "1590", "1190"}));
    ASSERT_NO_FATAL_FAILURE(launch({}, Focus::LeftToTheProgram));
    ASSERT_NO_FATAL_FAILURE(start());
}

/// Pixels that differ between two pictures of the same place, and how many of them stand out
/// from what was there before by at least 3 to 1.
struct Change
{
    int changed = 0;
    int contrasting = 0;
};

Change changeBetween(const Image &before, const Image &after)
{
    Change change;
    for (int y = 0; y < before.height; ++y) {
        for (int x = 0; x < before.width; ++x) {
            if (before.at(x, y) == after.at(x, y))
                continue;
            ++change.changed;
            change.contrasting +=
                contrastRatio(luminanceOf(before.at(x, y)), luminanceOf(after.at(x, y))) >= 3;
        }
    }
    return change;
}

TEST_F(X11Practice, ALevelButtonClickedAndThePictureReachedByTabShowAFocusMark)
{
    ASSERT_NO_FATAL_FAILURE(launch());
    const Rect level = controlRect("Level(0)");
    const Rect picture = controlRect("Picture1");
    const Rect away = controlRect("Label2(0)");
    auto moveAway = [&] {
        xdotool({"mousemove", "--window", std::to_string(window), std::to_string(away.centreX()),
                 std::to_string(away.centreY())});
    };

    // A mark at least a pixel wide all round, every changed pixel standing out by 3 to 1.
    auto expectMark = [&](const Image &unfocused, const Image &focused, const Rect &r,
                          const std::string &what) {
        const Change change = changeBetween(unfocused, focused);
        std::cout << what << ": " << change.changed << " pixels changed, " << change.contrasting
                  << " of them by 3:1 or more\n";
        EXPECT_GE(change.contrasting, 2 * (r.width + r.height) - 4) << what;
        EXPECT_EQ(change.contrasting, change.changed) << what << ": a faint mark";
    };

    // The picture: Tab from the passage box. What is typed there then goes nowhere.
    const Image pictureAtRest = server.grab(window, picture);
    ASSERT_NO_FATAL_FAILURE(press({"Tab"}));
    ASSERT_TRUE(eventually([&] { return !(server.grab(window, picture) == pictureAtRest); }))
        << "no focus mark on the picture";
    expectMark(pictureAtRest, server.grab(window, picture), picture, "Picture1");

    // A level button, clicked. Its mark goes when the focus moves on with Tab.
    ASSERT_NO_FATAL_FAILURE(click(level));
    ASSERT_NO_FATAL_FAILURE(moveAway());
    std::this_thread::sleep_for(300ms);
    const Image levelFocused = server.grab(window, level);
    ASSERT_NO_FATAL_FAILURE(press({"Tab"}));
    ASSERT_TRUE(eventually([&] { return !(server.grab(window, level) == levelFocused); }))
        << "the level button kept its look when the focus left";
    expectMark(server.grab(window, level), levelFocused, level, "Level(0)");
    EXPECT_TRUE(server.grab(window, picture) == pictureAtRest) << "the picture kept its mark";
}

TEST_F(X11Practice, ReturnHeldAcrossPassageEndsAfterAWrongLetterLeavesAtMostOneWarningToClose)
{
    ASSERT_NO_FATAL_FAILURE(launch());
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(warnAndClose());

    // Eight seconds of Return at the auto-repeat rate of 60 a second: keystrokes fall into
    // passage choices, which nest. A box that comes up while the key is held closes with it.
    ASSERT_NO_FATAL_FAILURE(xdotool({"key", "--repeat", "480", "--delay", "16", "Return"}));
    int left = 0;
    while (eventually([&] { return !warningBoxes().empty(); }, 1500ms) && left < 50) {
        ++left;
        ASSERT_NO_FATAL_FAILURE(press({"Return"}));
        ASSERT_TRUE(eventually([&] { return warningBoxes().size() < 2; }));
    }
    EXPECT_LE(left, 1) << "warning boxes left to close one after another";
}

TEST_F(X11Practice, TheCloseBoxEndsTheProgramWithStatusZero)
{
    ASSERT_NO_FATAL_FAILURE(launch());
    ASSERT_NO_FATAL_FAILURE(start());
    server.sendCloseRequest(window);
    EXPECT_EQ(exitStatus(), 0);
}

TEST_F(X11Practice, TheExitButtonPressedDuringAPassageChoiceEndsTheProgramWithStatusZero)
{
    ASSERT_NO_FATAL_FAILURE(launch());
    const Rect start = buttonRect("PickRandomWords");
    const Rect exit = buttonRect("ExitProgram");
    // One xdotool run: the second click comes within the start button's 80 ms choice.
    ASSERT_NO_FATAL_FAILURE(
        xdotool({"mousemove", "--window", std::to_string(window), std::to_string(start.centreX()),
                 std::to_string(start.centreY()), "click", "1", "mousemove", "--window",
                 std::to_string(window), std::to_string(exit.centreX()),
                 std::to_string(exit.centreY()), "click", "1"}));
    EXPECT_EQ(exitStatus(), 0);
}

TEST_F(X11Practice, ADeadKeySequenceOfAUsInternationalLayoutTypesItsCharacter)
{
    ASSERT_EQ(server.tool({"setxkbmap", "-layout", "us", "-variant", "intl"}).status, 0);
    ASSERT_NO_FATAL_FAILURE(launch());
    ASSERT_NO_FATAL_FAILURE(start());
    const int before = highlight().x;

    // On this layout the apostrophe key is a dead acute; with Space it gives the apostrophe.
    ASSERT_NO_FATAL_FAILURE(press({"dead_acute", "space"}));
    EXPECT_TRUE(eventually([&] { return lit(u'\''); })) << "the composed apostrophe was lost";
    // No passage starts with an apostrophe: the accuracy warning comes first.
    ASSERT_NO_FATAL_FAILURE(closeWarningIfShown());
    EXPECT_TRUE(eventually([&] { return highlight().x > before; }));
    EXPECT_TRUE(eventually([&] { return echoInk().width > 0; }));
}

TEST_F(X11Practice, AtTwiceTheScaleTheLayoutDoublesAndTheColoursStayExact)
{
    setScale(2);
    ASSERT_NO_FATAL_FAILURE(launch({{"QT_SCALE_FACTOR", "2"}}));
    EXPECT_EQ(server.size(window), std::pair(2 * twipsToPixels(formClientWidthTwips),
                                             2 * twipsToPixels(formClientHeightTwips)));

    ASSERT_NO_FATAL_FAILURE(start());
    EXPECT_EQ(server.pixel(window, controlRect("Text1").x + controlRect("Text1").width - 4,
                           controlRect("Text1").y + controlRect("Text1").height - 4),
              passageBack);
    ASSERT_NO_FATAL_FAILURE(press({"j"}));
    EXPECT_TRUE(eventually([&] { return lit(u'j'); }));
    const Rect j = keyRect(u'j');
    // The stopwatch is drawn with every pixel doubled, not blurred: each 2x2 block is one colour.
    const Rect picture = controlRect("Picture1");
    const Image stopwatch = server.grab(window, {picture.x, picture.y, 54, 58});
    ASSERT_EQ(stopwatch.width, 54);
    int blurred = 0;
    for (int y = 0; y < stopwatch.height; y += 2) {
        for (int x = 0; x < stopwatch.width; x += 2) {
            const Rgb p = stopwatch.at(x, y);
            blurred += !(stopwatch.at(x + 1, y) == p && stopwatch.at(x, y + 1) == p &&
                         stopwatch.at(x + 1, y + 1) == p);
        }
    }
    EXPECT_EQ(blurred, 0) << "blocks of the stopwatch blended at twice the scale";
    EXPECT_EQ(server.pixel(window, j.x + j.width - 5, j.y + j.height - 5), litColour);
}

} // namespace
} // namespace riderar::x11
