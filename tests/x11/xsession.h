#pragma once

// What the end-to-end tests need of a real X server: processes they start and stop themselves,
// a private Xvfb on a display number the server picks, the X tools run against it, and the
// pixels of a window read back from the server.

#include "practicecontrols.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

struct _XDisplay; // Xlib's Display; its header stays out of the tests, whose names it clashes with

namespace riderar::x11 {

using namespace std::chrono_literals;

/// An X window's id.
using Window = unsigned long;

/// Settings added to (or replacing those of) this process's environment for a child.
using Environment = std::vector<std::pair<std::string, std::string>>;

/// A process this test started. It is stopped and reaped when the object goes, so a failing
/// test leaves nothing behind; nothing else is ever signalled.
class Child
{
public:
    Child() = default;
    /// Starts argv[0] (looked up on PATH) with the environment changes given. Standard output
    /// and error go to the files named, or stay this process's where a name is empty. The file
    /// descriptors listed stay open in the child.
    static Child spawn(const std::vector<std::string> &argv, const Environment &environment,
                       const std::filesystem::path &output = {},
                       const std::vector<int> &keptDescriptors = {});
    Child(Child &&other) noexcept;
    Child &operator=(Child &&other) noexcept;
    Child(const Child &) = delete;
    Child &operator=(const Child &) = delete;
    ~Child();

    pid_t pid() const { return m_pid; }
    bool running() const { return m_pid > 0 && !m_status; }
    /// The wait status once the process has ended within the time given.
    std::optional<int> waitForExit(std::chrono::milliseconds timeout);
    /// SIGTERM, then SIGKILL if it has not gone within two seconds.
    void stop();

private:
    pid_t m_pid = -1;
    std::optional<int> m_status;
};

/// How a command run to its end went.
struct CommandResult
{
    int status = -1; ///< the exit status, or -1 if it did not exit normally
    std::string output;
};

/// Runs a command to its end, with its standard output captured.
CommandResult runCommand(const std::vector<std::string> &argv, const Environment &environment);

/// Calls a check every 20 ms until it holds or the time is up; whether it held.
bool eventually(const std::function<bool()> &check, std::chrono::milliseconds timeout = 5s);

/// A rectangle in pixels.
struct Rect
{
    int x = 0, y = 0, width = 0, height = 0;
    int centreX() const { return x + width / 2; }
    int centreY() const { return y + height / 2; }
};

/// The pixels of a rectangle of a window, row by row.
struct Image
{
    int width = 0, height = 0;
    std::vector<Rgb> pixels;
    Rgb at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
    /// The smallest rectangle around the pixels that pass the test; empty if none does.
    Rect boundsOf(const std::function<bool(Rgb)> &test) const;
    /// Writes the image as a binary PPM, which image viewers and ImageMagick read.
    bool save(const std::filesystem::path &file) const;
    bool operator==(const Image &) const = default;
};

/// An Xvfb of this test's own, on the first free display, with a private runtime folder.
class XServer
{
public:
    XServer();
    ~XServer();
    XServer(const XServer &) = delete;
    XServer &operator=(const XServer &) = delete;

    bool ready() const { return m_connection != nullptr; }
    const std::string &display() const { return m_display; }
    const std::filesystem::path &scratch() const { return m_scratch; }
    /// What every client of this server is started with.
    Environment environment() const;

    /// Runs an X tool (xdotool, xprop, setxkbmap, ...) against this server.
    CommandResult tool(const std::vector<std::string> &argv) const;
    /// The visible windows whose name matches the pattern, by `xdotool search`.
    std::vector<Window> findWindows(const std::string &namePattern) const;

    Image grab(Window window, const Rect &rect) const;
    Rgb pixel(Window window, int x, int y) const;
    /// The window's width and height.
    std::pair<int, int> size(Window window) const;
    /// Asks the window to close as a window manager does for its close box.
    void sendCloseRequest(Window window) const;
    /// The text of the PRIMARY selection, as a user's middle-click paste would get it.
    std::string primarySelection() const;

private:
    std::filesystem::path m_scratch;
    Child m_server;
    std::string m_display;
    _XDisplay *m_connection = nullptr;
};

} // namespace riderar::x11
