// Takes the README's screenshots: the practice window at 1x and at 2x scale, each on an Xvfb
// of its own, a line into a passage typed without a fault, so that the highlight, the echo, a
// lit key and the scores all show; and, enlarged four times, the highlight on a wide letter, a
// narrow one, a space and a line end, and the focus marks of a level button and the picture.
//   riderar-screenshots FOLDER     writes FOLDER/screenshot-1x.png, FOLDER/screenshot-2x.png
//                                  and FOLDER/details/*.png

#include "practicewindow.h"
#include "xsession.h"

#include <iostream>
#include <sstream>
#include <thread>

namespace riderar::x11 {
namespace {

constexpr const char *programPath = RIDERAR_PROGRAM;
constexpr int typedCharacters = 30;

bool fail(const std::string &why)
{
    std::cerr << "riderar-screenshots: " << why << '\n';
    return false;
}

// The text in the passage box, copied as a user would: dragged over with the mouse.
std::string passageText(const XServer &server, Window window, int scale)
{
    const auto [width, height] = server.size(window);
    const std::string id = std::to_string(window);
    server.tool({"xdotool", "mousemove", "--window", id, std::to_string(10 * scale),
                 std::to_string(14 * scale), "mousedown", "1", "mousemove", "--window", id,
                 std::to_string(width * 2 / 3), std::to_string(height / 5), "mouseup", "1"});
    std::string text;
    eventually([&] { return !(text = server.primarySelection()).empty(); }, 3s);
    return text;
}

/// Writes the image enlarged four times, every pixel a sharp square.
bool saveEnlarged(const XServer &server, const Image &image, const std::filesystem::path &output)
{
    const std::filesystem::path raw = server.scratch() / "detail.ppm";
    if (!image.save(raw))
        return fail("cannot write " + raw.string());
    const CommandResult enlarged =
        server.tool({"convert", raw.string(), "-scale", "400%", output.string()});
    if (enlarged.status != 0)
        return fail("convert failed: " + enlarged.output);
    std::cout << output.string() << '\n';
    return true;
}

/// A rectangle grown by a margin on every side.
Rect around(const Rect &r, int margin)
{
    return {r.x - margin, r.y - margin, r.width + 2 * margin, r.height + 2 * margin};
}

// The highlight on each kind of character, and the marks of the focus, at 1x.
bool shootDetails(const std::filesystem::path &folder)
{
    XServer server;
    if (!server.ready())
        return fail("Xvfb did not start");
    Child program =
        Child::spawn({programPath}, server.environment(), server.scratch() / "program.log");
    std::vector<Window> windows;
    if (!eventually([&] { return !(windows = server.findWindows("^Riderar")).empty(); }, 10s))
        return fail("no window appeared");
    const Window window = windows.front();
    std::this_thread::sleep_for(500ms);
    server.tool({"xdotool", "key", "alt+s"});
    std::this_thread::sleep_for(500ms);

    std::vector<std::string> lines;
    std::istringstream passage(passageText(server, window, 1));
    for (std::string line; std::getline(passage, line);)
        lines.push_back(line);
    if (lines.size() != 4)
        return fail("could not read the passage");
    std::string text;
    for (const std::string &line : lines)
        text += line + '\n';

    const Rect box = controlPlace("Text1", 1);
    std::size_t typed = 0;
    for (const HighlightTarget &target : highlightTargets(lines)) {
        server.tool({"xdotool", "type", "--delay", "30", text.substr(typed, target.at - typed)});
        typed = target.at;
        std::this_thread::sleep_for(500ms);
        const Rect block = server.grab(window, box).boundsOf(isHighlight);
        const Rect shown{box.x + block.x - 20, box.y + block.y - 3, block.width + 40,
                         block.height + 6};
        const std::string name = target.what.substr(target.what.find(' ') + 1);
        std::string file = "highlight-" + name.substr(0, name.find(' ')) + ".png";
        if (target.what == "a line end")
            file = "highlight-line-end.png";
        if (!saveEnlarged(server, server.grab(window, shown), folder / file))
            return false;
    }

    // Tab takes the focus from the passage box to the picture.
    server.tool({"xdotool", "key", "Tab"});
    std::this_thread::sleep_for(300ms);
    if (!saveEnlarged(server, server.grab(window, around(controlPlace("Picture1", 1), 6)),
                      folder / "focus-picture.png"))
        return false;
    const Rect level = controlPlace("Level(0)", 1);
    const Rect away = controlPlace("Label2(0)", 1);
    server.tool({"xdotool", "mousemove", "--window", std::to_string(window),
                 std::to_string(level.centreX()), std::to_string(level.centreY()), "click", "1",
                 "mousemove", "--window", std::to_string(window), std::to_string(away.centreX()),
                 std::to_string(away.centreY())});
    std::this_thread::sleep_for(300ms);
    return saveEnlarged(server, server.grab(window, around(level, 4)), folder / "focus-level.png");
}

bool shoot(int scale, const std::filesystem::path &output)
{
    XServer server;
    if (!server.ready())
        return fail("Xvfb did not start");
    Environment environment = server.environment();
    environment.emplace_back("QT_SCALE_FACTOR", std::to_string(scale));
    Child program = Child::spawn({programPath}, environment, server.scratch() / "program.log");
    std::vector<Window> windows;
    if (!eventually([&] { return !(windows = server.findWindows("^Riderar")).empty(); }, 10s))
        return fail("no window appeared");
    const Window window = windows.front();
    server.tool({"xdotool", "windowfocus", "--sync", std::to_string(window)});
    std::this_thread::sleep_for(500ms);
    server.tool({"xdotool", "key", "alt+s"});
    std::this_thread::sleep_for(500ms);

    const std::string passage = passageText(server, window, scale);
    if (passage.size() < typedCharacters)
        return fail("could not read the passage");
    server.tool({"xdotool", "type", "--delay", "40", passage.substr(0, typedCharacters)});
    std::this_thread::sleep_for(500ms);

    const CommandResult shot =
        server.tool({"import", "-window", std::to_string(window), output.string()});
    if (shot.status != 0)
        return fail("import failed: " + shot.output);
    std::cout << output.string() << '\n';
    return true;
}

} // namespace
} // namespace riderar::x11

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::cerr << "usage: riderar-screenshots FOLDER\n";
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    std::filesystem::create_directories(folder / "details");
    const bool done = riderar::x11::shoot(1, folder / "screenshot-1x.png") &&
                      riderar::x11::shoot(2, folder / "screenshot-2x.png") &&
                      riderar::x11::shootDetails(folder / "details");
    return done ? 0 : 1;
}
