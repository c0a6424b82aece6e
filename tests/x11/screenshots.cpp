// Takes the README's screenshots: the practice window at 1x and at 2x scale, each on an Xvfb
// of its own, a line into a passage typed without a fault, so that the highlight, the echo, a
// lit key and the scores all show.
//   riderar-screenshots FOLDER     writes FOLDER/screenshot-1x.png and FOLDER/screenshot-2x.png

#include "xsession.h"

#include <iostream>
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
    const bool done = riderar::x11::shoot(1, folder / "screenshot-1x.png") &&
                      riderar::x11::shoot(2, folder / "screenshot-2x.png");
    return done ? 0 : 1;
}
