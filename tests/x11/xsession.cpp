/*
 * Starts a private headless X server for tests and drives it from outside. Child processes are
 * spawned with posix_spawnp under an environment derived from this process's, and are either kept
 * as Child objects that are terminated on destruction or run to completion with their output
 * captured. XServer launches Xvfb in a fresh temporary directory, learns the display number
 * through a pipe, opens an Xlib connection to it and hands out an environment that points clients
 * at that display. Windows are found with xdotool, and the connection is then used to capture
 * pixels, query sizes, ask windows to close and read the primary selection.
 */
#include "xsession.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <memory>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>

extern char **environ;

namespace riderar::x11 {

namespace {

// The environment of a child: this process's, with the changes given; an empty value unsets.
std::vector<std::string> childEnvironment(const Environment &changes)
{
    // A map keeps each name once, lets a change replace the inherited value and yields the result
    // sorted by name; entries without '=' are dropped.
    std::map<std::string, std::string> settings;
    for (char **entry = environ; *entry; ++entry) {
        const std::string setting = *entry;
        const auto equals = setting.find('=');
        if (equals != std::string::npos)
            settings[setting.substr(0, equals)] = setting.substr(equals + 1);
    }
    for (const auto &[name, value] : changes) {
        // For example {"WAYLAND_DISPLAY", ""} removes the variable rather than setting it to an
        // empty string.
        if (value.empty())
            settings.erase(name);
        else
            settings[name] = value;
    }
    std::vector<std::string> result;
    for (const auto &[name, value] : settings)
        result.push_back(name + '=' + value);
    return result;
}

// Builds the null-terminated pointer array that argv and envp expect, pointing into the strings'
// own buffers, so strings must outlive the result and must not be resized meanwhile.
std::vector<char *> pointers(std::vector<std::string> &strings)
{
    std::vector<char *> result;
    for (std::string &s : strings)
        result.push_back(s.data());
    result.push_back(nullptr);
    return result;
}

// Returns the child's pid, or -1 when posix_spawnp fails; an outputFd below zero leaves stdout and
// stderr inherited from this process.
pid_t spawnProcess(const std::vector<std::string> &argv, const Environment &environment,
                   int outputFd, const std::vector<int> &keptDescriptors)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (outputFd >= 0) {
        posix_spawn_file_actions_adddup2(&actions, outputFd, STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, outputFd, STDERR_FILENO);
    }
    // Standard input is never the test's: nothing started here may wait on it.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    for (const int fd : keptDescriptors) {
        // Clearing close-on-exec: a dup2 onto itself is the one way posix_spawn offers.
        posix_spawn_file_actions_adddup2(&actions, fd, fd);
    }
    // Mutable copies are needed because pointers hands out non-const buffers; its temporary arrays
    // live until the end of the full expression, which covers the posix_spawnp call.
    std::vector<std::string> arguments = argv;
    std::vector<std::string> settings = childEnvironment(environment);
    pid_t pid = -1;
    const int error = posix_spawnp(&pid, arguments.front().c_str(), &actions, nullptr,
                                   pointers(arguments).data(), pointers(settings).data());
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp reports failure through its return value, not through errno.
    return error == 0 ? pid : -1;
}

// Reads until end of file or an error other than EINTR; a read interrupted by a signal is retried.
std::string readAll(int fd)
{
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0)
            text.append(buffer, static_cast<std::size_t>(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    return text;
}

} // namespace

Child Child::spawn(const std::vector<std::string> &argv, const Environment &environment,
                   const std::filesystem::path &output, const std::vector<int> &keptDescriptors)
{
    // O_CLOEXEC means the child gets this file only through the dup2 onto stdout and stderr; if
    // open fails, outputFd stays -1 and output is inherited.
    int outputFd = -1;
    if (!output.empty())
        outputFd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    Child child;
    child.m_pid = spawnProcess(argv, environment, outputFd, keptDescriptors);
    // The child already holds its own copies, so the parent's descriptor can go right after
    // spawning.
    if (outputFd >= 0)
        close(outputFd);
    return child;
}

// The moved-from object gets pid -1, so its destructor will not signal the process now owned here.
Child::Child(Child &&other) noexcept
    : m_pid(std::exchange(other.m_pid, -1)), m_status(std::exchange(other.m_status, {}))
{}

Child &Child::operator=(Child &&other) noexcept
{
    if (this != &other) {
        // The current child is stopped before another is taken over, so it is not left running
        // without an owner.
        stop();
        m_pid = std::exchange(other.m_pid, -1);
        m_status = std::exchange(other.m_status, {});
    }
    return *this;
}

Child::~Child()
{
    stop();
}

std::optional<int> Child::waitForExit(std::chrono::milliseconds timeout)
{
    // Nothing to wait for: no process was started, or it was already reaped and its status is
    // cached.
    if (m_pid <= 0 || m_status)
        return m_status;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // A do-while polls at least once, even with a zero timeout, every 5 ms with WNOHANG.
    do {
        int status = 0;
        const pid_t done = waitpid(m_pid, &status, WNOHANG);
        // A waitpid error other than EINTR also ends the wait, recording status as it stands at
        // that point.
        if (done == m_pid || (done < 0 && errno != EINTR)) {
            m_status = status;
            return m_status;
        }
        std::this_thread::sleep_for(5ms);
    } while (std::chrono::steady_clock::now() < deadline);
    return std::nullopt;
}

void Child::stop()
{
    if (!running())
        return;
    // SIGTERM first with up to 2 s to exit, then SIGKILL and another 2 s, so stop can block for
    // about 4 s.
    kill(m_pid, SIGTERM);
    if (!waitForExit(2s)) {
        kill(m_pid, SIGKILL);
        waitForExit(2s);
    }
}

CommandResult runCommand(const std::vector<std::string> &argv, const Environment &environment)
{
    int pipeFds[2];
    // O_CLOEXEC keeps both ends out of the child; the write end reaches it only through
    // spawnProcess's dup2.
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return {};
    const pid_t pid = spawnProcess(argv, environment, pipeFds[1], {});
    // The parent must drop its write end, or readAll would never see end of file while this
    // process still holds a writer.
    close(pipeFds[1]);
    CommandResult result;
    // Output is drained before waitpid, so a child that fills the pipe cannot stall both sides.
    result.output = readAll(pipeFds[0]);
    close(pipeFds[0]);
    int status = 0;
    // result.status is set only for a normal exit; a spawn failure or death by signal leaves it
    // untouched.
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        result.status = WEXITSTATUS(status);
    return result;
}

// Checks once immediately and then every 20 ms; because the check runs before the deadline test, a
// check made just after the deadline can still succeed.
bool eventually(const std::function<bool()> &check, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (check())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(20ms);
    }
}

Rect Image::boundsOf(const std::function<bool(Rgb)> &test) const
{
    // Starting at the opposite edges lets the first match set all four; matches only at (3,5) and
    // (7,2) give {3, 2, 5, 4}.
    int left = width, top = height, right = -1, bottom = -1;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (!test(at(x, y)))
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    // right still at -1 means no pixel passed the test, so a default Rect is returned.
    if (right < 0)
        return {};
    return {left, top, right - left + 1, bottom - top + 1};
}

bool Image::save(const std::filesystem::path &file) const
{
    std::ofstream out(file, std::ios::binary);
    // Binary PPM: the header gives width, height and a maximum of 255, followed by three bytes per
    // pixel in row order.
    out << "P6\n" << width << ' ' << height << "\n255\n";
    for (const Rgb p : pixels)
        out << static_cast<char>(p.red) << static_cast<char>(p.green) << static_cast<char>(p.blue);
    // True only if every write above succeeded.
    return static_cast<bool>(out);
}

XServer::XServer()
{
    // mkdtemp rewrites the XXXXXX in place, so the array then holds the created directory's path.
    char scratchTemplate[] = "/tmp/riderar-x11-XXXXXX";
    if (!mkdtemp(scratchTemplate))
        return;
    m_scratch = scratchTemplate;
    std::filesystem::create_directory(m_scratch / "runtime");
    // Owner-only access for the directory handed out as XDG_RUNTIME_DIR.
    std::filesystem::permissions(m_scratch / "runtime", std::filesystem::perms::owner_all);

    // Xvfb picks a free display itself and writes its number to the descriptor once it
    // accepts connections, so tests running side by side never share a server.
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return;
    // The write end is listed in keptDescriptors so it survives exec despite O_CLOEXEC; -noreset
    // keeps the server from resetting when its last client disconnects.
    m_server = Child::spawn({"Xvfb", "-displayfd", std::to_string(pipeFds[1]), "-screen", "0",
                             "1600x1200x24", "-nolisten", "tcp", "-noreset"},
                            {}, m_scratch / "xvfb.log", {pipeFds[1]});
    // With the parent's copy closed, read returns end of file if Xvfb exits without writing a
    // number.
    close(pipeFds[1]);
    std::string number;
    // Reads one byte at a time up to the newline; "42\n" yields display ":42".
    for (char c = 0; read(pipeFds[0], &c, 1) == 1 && c != '\n';)
        number += c;
    close(pipeFds[0]);
    // No number reported: the object keeps an empty display and no connection.
    if (number.empty())
        return;
    m_display = ':' + number;
    m_connection = XOpenDisplay(m_display.c_str());
}

XServer::~XServer()
{
    // The connection is closed before the server it talks to is stopped.
    if (m_connection)
        XCloseDisplay(m_connection);
    m_server.stop();
    std::error_code ignored;
    if (!m_scratch.empty())
        std::filesystem::remove_all(m_scratch, ignored);
}

Environment XServer::environment() const
{
    // Empty values unset variables in childEnvironment, so a Wayland display, Qt scaling or input
    // method settings from the test's own environment never reach the client.
    return {
        {"DISPLAY", m_display},
        {"QT_QPA_PLATFORM", "xcb"},
        {"WAYLAND_DISPLAY", ""},
        {"QT_SCALE_FACTOR", ""},
        {"QT_SCREEN_SCALE_FACTORS", ""},
        {"QT_IM_MODULE", ""},
        {"XDG_RUNTIME_DIR", (m_scratch / "runtime").string()},
        {"LC_ALL", "C.UTF-8"},
    };
}

CommandResult XServer::tool(const std::vector<std::string> &argv) const
{
    return runCommand(argv, environment());
}

std::vector<Window> XServer::findWindows(const std::string &namePattern) const
{
    // xdotool prints one decimal window id per line; parsing stops at the first token that is not
    // a number.
    const CommandResult found = tool({"xdotool", "search", "--onlyvisible", "--name", namePattern});
    std::vector<Window> windows;
    std::istringstream lines(found.output);
    for (unsigned long id = 0; lines >> id;)
        windows.push_back(id);
    return windows;
}

Image XServer::grab(Window window, const Rect &rect) const
{
    Image image;
    XImage *shot =
        XGetImage(m_connection, window, rect.x, rect.y, static_cast<unsigned>(rect.width),
                  static_cast<unsigned>(rect.height), AllPlanes, ZPixmap);
    if (!shot)
        return image;
    image.width = rect.width;
    image.height = rect.height;
    // A failed XGetImage leaves image default-constructed, with no pixels.
    image.pixels.reserve(static_cast<std::size_t>(rect.width * rect.height));
    for (int y = 0; y < rect.height; ++y) {
        for (int x = 0; x < rect.width; ++x) {
            const unsigned long p = XGetPixel(shot, x, y);
            // Masks and shifts assume 8 bits per channel laid out as in a 24-bit visual: pixel
            // 0x336699 becomes {0x33, 0x66, 0x99}.
            image.pixels.push_back({static_cast<std::uint8_t>((p & shot->red_mask) >> 16),
                                    static_cast<std::uint8_t>((p & shot->green_mask) >> 8),
                                    static_cast<std::uint8_t>(p & shot->blue_mask)});
        }
    }
    XDestroyImage(shot);
    return image;
}

Rgb XServer::pixel(Window window, int x, int y) const
{
    const Image image = grab(window, {x, y, 1, 1});
    // A failed grab yields a default Rgb.
    return image.pixels.empty() ? Rgb{} : image.pixels.front();
}

std::pair<int, int> XServer::size(Window window) const
{
    XWindowAttributes attributes{};
    // A zero return means the query failed, giving {0, 0}.
    if (!XGetWindowAttributes(m_connection, window, &attributes))
        return {};
    return {attributes.width, attributes.height};
}

void XServer::sendCloseRequest(Window window) const
{
    // A WM_PROTOCOLS client message carrying WM_DELETE_WINDOW is the ICCCM close request, sent
    // straight to the window so no window manager is needed.
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(m_connection, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] =
        static_cast<long>(XInternAtom(m_connection, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(m_connection, window, False, NoEventMask, &event);
    XFlush(m_connection);
}

std::string XServer::primarySelection() const
{
    // A 1x1 window that is never mapped serves as requestor, because the selection owner writes
    // its answer into a property on it.
    const Window requestor =
        XCreateSimpleWindow(m_connection, DefaultRootWindow(m_connection), 0, 0, 1, 1, 0, 0, 0);
    const Atom utf8 = XInternAtom(m_connection, "UTF8_STRING", False);
    const Atom property = XInternAtom(m_connection, "RIDERAR_SELECTION", False);
    XConvertSelection(m_connection, XA_PRIMARY, utf8, property, requestor, CurrentTime);
    XFlush(m_connection);

    std::string text;
    XEvent event;
    // XCheckTypedWindowEvent does not block, so the reply is polled for up to 2 s.
    const bool answered = eventually(
        [&] { return XCheckTypedWindowEvent(m_connection, requestor, SelectionNotify, &event); },
        2s);
    // A property of None means the selection has no owner or it refused the conversion.
    if (answered && event.xselection.property != None) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, remaining = 0;
        unsigned char *data = nullptr;
        // Delete is True so the property is removed once read; the length argument counts 32-bit
        // units, allowing up to 4 MiB.
        XGetWindowProperty(m_connection, requestor, property, 0, 1 << 20, True, AnyPropertyType,
                           &type, &format, &count, &remaining, &data);
        if (data) {
            text.assign(reinterpret_cast<const char *>(data), count);
            XFree(data);
        }
    }
    XDestroyWindow(m_connection, requestor);
    return text;
}

} // namespace riderar::x11
