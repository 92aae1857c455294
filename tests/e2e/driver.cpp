/*
 * Runs the program under test as a real process on an X display and works it from outside, through
 * xdotool for input and window queries and import for screenshots. An App starts the program with
 * its own environment and HOME, and its constructor returns only once the window is found, active
 * and painted. From then on the methods address that window by its id. Each helper program goes
 * through Run, which collects its output, while the program itself is followed through its process
 * id and the exit code that Running stores once.
 */
#include "driver.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace e2e {
namespace {

// The pointers lead into the given strings, so the vector must outlive their use and stay
// unchanged. The null at the end is how the spawn calls find the end of the list.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> p;
    for (std::string& s : strings) p.push_back(s.data());
    p.push_back(nullptr);
    return p;
}

std::string Joined(const std::vector<std::string>& argv) {
    std::string s;
    for (const std::string& a : argv) s += (s.empty() ? "" : " ") + a;
    return s;
}

// The child's environment: ours with a new HOME, without anything that would
// scale the window unasked, plus the test's own variables.
std::vector<std::string> ChildEnvironment(const std::filesystem::path& home, const std::vector<std::string>& extra) {
    // Each entry includes the equals sign, so only a variable of exactly that name is dropped:
    // "HOME=" does not match HOMEDRIVE=C.
    static const char* const kDropped[] = {"HOME=", "QT_SCALE_FACTOR=", "QT_SCREEN_SCALE_FACTORS=",
                                           "QT_AUTO_SCREEN_SCALE_FACTOR=", "QT_ENABLE_HIGHDPI_SCALING=",
                                           "QT_QPA_PLATFORM=", "QT_STYLE_OVERRIDE="};
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        bool drop = false;
        for (const char* d : kDropped) drop = drop || std::strncmp(*e, d, std::strlen(d)) == 0;
        if (!drop) env.emplace_back(*e);
    }
    // Added after the inherited HOME was dropped, so that the child does not find two. The extra
    // variables follow, and may bring back one dropped above, such as QT_SCALE_FACTOR.
    env.push_back("HOME=" + home.string());
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

// A program ended by a signal has no exit code and gives -1.
int StatusCode(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

}  // namespace

// Runs a program found through PATH, waits for it and returns its exit code, or -1 when it could
// not be started or was ended by a signal. Standard output goes to out whatever the code is; out
// is left untouched when the program never started. Standard error is not captured.
int Run(const std::vector<std::string>& argv, std::string* out) {
    std::vector<std::string> args = argv;
    std::vector<char*> ptrs = Pointers(args);
    int fds[2];
    if (pipe(fds) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child performs these in order: standard output becomes the pipe's write end first, and
    // only then are the two original descriptors closed.
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, ptrs[0], &actions, nullptr, ptrs.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its own write end before reading, or the pipe would never report its
    // end and the loop below would wait forever.
    close(fds[1]);
    std::string text;
    char buffer[65536];
    // Reads to the end before waiting for the child: a child with more output than the pipe holds,
    // such as a screenshot, would otherwise block on writing while the parent waits for it to
    // exit.
    for (ssize_t n; rc == 0 && (n = read(fds[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    if (rc != 0) return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (out) *out = std::move(text);
    return StatusCode(status);
}

// Unlike a bare Run, this throws when xdotool fails, so an input that was never sent stops the
// test at once.
std::string Xdo(const std::vector<std::string>& args) {
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::string out;
    if (Run(argv, &out) != 0) throw std::runtime_error("failed: " + Joined(argv));
    return out;
}

App::App(int scale) : App(Start{}, scale) {}

App::App(const Start& start, int scale) : titleRegex_(start.titleRegex) {
    if (!std::getenv("DISPLAY")) throw std::runtime_error("no DISPLAY: run the suite through run-e2e.sh");
    if (start.home.empty()) {
        ownHome_.emplace("ponzo-e2e");
        home_ = ownHome_->FsPath();
    } else {
        home_ = start.home;
    }

    // QT_SCALE_FACTOR is passed only for a scale other than 1; at 1 the child runs without the
    // variable.
    std::vector<std::string> env =
        ChildEnvironment(home_, scale == 1 ? std::vector<std::string>{}
                                           : std::vector<std::string>{"QT_SCALE_FACTOR=" + std::to_string(scale)});
    std::vector<char*> envp = Pointers(env);
    std::vector<std::string> args{PONZO_PATH};
    args.insert(args.end(), start.args.begin(), start.args.end());
    std::vector<char*> argv = Pointers(args);
    const std::string log = (home_ / "ponzo.log").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard error is then made a copy of this descriptor, so both streams share one position in
    // the log and do not overwrite each other. The log is emptied at each start, also in a HOME
    // used before.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    // Started from HOME so a relative path could never land in the source tree.
    posix_spawn_file_actions_addchdir_np(&actions, home_.c_str());
    const int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        Stop();
        throw std::runtime_error(std::string("cannot start ") + PONZO_PATH);
    }
    try {
        WaitUntilReady(scale);
    } catch (...) {
        Stop();  // no destructor runs for a half-made App
        throw;
    }
}

void App::WaitUntilReady(int scale) {
    // A search fails outright (BadWindow) when a window it looks at goes away
    // meanwhile, such as one of a program just killed: search again.
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (window_.empty() && std::chrono::steady_clock::now() < deadline) {
        std::string out;
        // With --sync the search waits until a window matches. The limit of 5 s ends it, so that
        // the loop gets to check its own deadline.
        Run({"timeout", "5", "xdotool", "search", "--sync", "--all", "--onlyvisible", "--pid", std::to_string(pid_),
             "--name", titleRegex_},
            &out);
        std::istringstream(out) >> window_;
        if (window_.empty()) std::this_thread::sleep_for(50ms);
    }
    if (window_.empty()) throw std::runtime_error("the window did not appear within 20 s");
    // A window manager normally activates a new window by itself; asking makes
    // sure key events reach it.
    Run({"timeout", "5", "xdotool", "windowactivate", "--sync", window_});
    // Up to 100 looks 50 ms apart, so at least 5 s before giving up.
    for (int i = 0; i < 100 && ActiveWindow() != window_; ++i) std::this_thread::sleep_for(50ms);
    if (ActiveWindow() != window_) throw std::runtime_error("the window did not become active");
    // Painted once the comparison's frame shows in both corners.
    const QPoint corner = at::kImage2 * scale;
    // The bounds are checked first, as a shot may be taken while the window is still too small to
    // hold the far corner.
    const auto painted = [corner](const QImage& s) {
        return s.valid(corner + QPoint(399, 399)) && s.pixel(corner) == qRgb(0, 0, 0) &&
               s.pixel(corner + QPoint(399, 399)) == qRgb(0, 0, 0);
    };
    // ShotWhen also returns a shot when its time runs out, so the condition is tested once more on
    // what came back.
    if (!painted(ShotWhen(painted)))
        throw std::runtime_error("the comparison's frame corners never turned black at " + std::to_string(corner.x()) +
                                 "," + std::to_string(corner.y()));
}

App::~App() { Stop(); }

// The program is ended before its folder is let go, since its HOME and log lie there. A HOME given
// by the test is left in place.
void App::Stop() {
    Kill();
    ownHome_.reset();
}

// Running() collects a program that has already ended, so the signal goes only to a child not yet
// waited for, whose id cannot have passed to another process. Setting exit_ keeps later calls from
// waiting for it again.
void App::Kill() {
    if (pid_ > 0 && Running()) {
        kill(pid_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
        exit_ = -1;
    }
}

std::string App::Title() const {
    std::string out;
    Run({"xdotool", "getwindowname", window_}, &out);
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

void App::MoveTo(QPoint p) const {
    Xdo({"mousemove", "--window", window_, std::to_string(p.x()), std::to_string(p.y())});
}

void App::Click(QPoint p) const {
    MoveTo(p);
    Xdo({"click", "1"});
}

void App::Press(QPoint p) const {
    MoveTo(p);
    Xdo({"mousedown", "1"});
}

void App::Release() const { Xdo({"mouseup", "1"}); }

// One xdotool process runs all the commands in args, so no process start comes between them as it
// does between separate calls.
void App::Chain(const std::vector<std::string>& args) const { Xdo(args); }

void App::Key(const std::string& keys, int repeat) const {
    std::vector<std::string> args{"key", "--delay", "25"};
    for (int i = 0; i < repeat; ++i) args.push_back(keys);
    Xdo(args);
}

void App::Type(const std::string& text) const { Xdo({"type", "--delay", "40", text}); }

QImage App::Shot() const {
    std::string ppm;
    if (Run({"import", "-silent", "-window", window_, "ppm:-"}, &ppm) != 0)
        throw std::runtime_error("import could not read window " + window_);
    QImage image;
    if (!image.loadFromData(QByteArray(ppm.data(), static_cast<qsizetype>(ppm.size())), "PPM"))
        throw std::runtime_error("unreadable screenshot");
    // Every shot gets the same pixel format, so that two of them can be compared directly.
    return image.convertToFormat(QImage::Format_RGB32);
}

// Takes at least one shot, even with no time allowed. After the timeout it returns the last shot
// although pred refused it, so the caller must check the result.
QImage App::ShotWhen(const std::function<bool(const QImage&)>& pred, Ms timeout) const {
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        QImage shot = Shot();
        if (pred(shot) || std::chrono::steady_clock::now() > end) return shot;
        std::this_thread::sleep_for(30ms);
    }
}

// Does not wait for a window to appear: with no match, or a failed search, the list is empty.
std::vector<std::string> App::Windows(const std::string& titleRegex) const {
    std::string out;
    Run({"xdotool", "search", "--all", "--onlyvisible", "--pid", std::to_string(pid_), "--name", titleRegex}, &out);
    std::vector<std::string> ids;
    std::istringstream in(out);
    for (std::string id; in >> id;) ids.push_back(id);
    return ids;
}

std::string App::ActiveWindow() const {
    std::string out;
    Run({"xdotool", "getactivewindow"}, &out);
    std::string id;
    std::istringstream(out) >> id;
    return id;
}

// Asks without blocking, where 0 from waitpid means still running. A child can be waited for only
// once, so its code is kept in exit_ and answers later calls.
bool App::Running() {
    if (exit_) return false;
    int status = 0;
    const pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == 0) return true;
    exit_ = r == pid_ ? StatusCode(status) : -1;
    return false;
}

std::optional<int> App::WaitExit(Ms timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (Running() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(20ms);
    // Asks once more, so a program that ended just as the time ran out still gives its code.
    if (Running()) return std::nullopt;
    return exit_;
}

// Waits for exactly this size, about 5 s at most. A file that does not exist yet sets error and is
// simply tried again.
bool WaitForFile(const std::filesystem::path& path, std::uintmax_t size) {
    for (int i = 0; i < 100; ++i) {
        std::error_code error;
        if (std::filesystem::file_size(path, error) == size && !error) return true;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

bool SameRegion(const QImage& a, const QImage& b, const QRect& r) { return a.copy(r) == b.copy(r); }

}  // namespace e2e
