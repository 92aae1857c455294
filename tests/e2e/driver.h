#pragma once
// Drives the built ponzo on a real X display: starts it with a fresh HOME, sends
// real pointer and key events through xdotool (XTEST), and reads the window's
// client area back with ImageMagick's import. Coordinates are client pixels.
#include <QImage>
#include <QPoint>
#include <QRect>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "temp_folder.h"

namespace e2e {

using namespace std::chrono_literals;
using Ms = std::chrono::milliseconds;

// Runs a program to its end; returns its exit status (-1: it could not run or was
// killed) and, when asked, what it wrote to standard output.
int Run(const std::vector<std::string>& argv, std::string* out = nullptr);

// xdotool with these arguments; throws when it fails.
std::string Xdo(const std::vector<std::string>& args);

// How to start the program beyond the defaults.
struct Start {
    std::vector<std::string> args;              // after the program name
    std::string titleRegex = "ponzo project$";  // the window's caption
    std::filesystem::path home;                 // empty: a new temporary HOME, removed at the end
};

class App {
public:
    // Starts ponzo with a temporary HOME, on a display scaled by Qt by the given
    // factor, and returns once its window is shown, active and painted.
    explicit App(int scale = 1);
    explicit App(const Start& start, int scale = 1);
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    const std::filesystem::path& Home() const { return home_; }
    const std::string& Window() const { return window_; }

    void MoveTo(QPoint p) const;
    void Click(QPoint p) const;
    void Press(QPoint p) const;
    void Release() const;
    // Raw xdotool commands chained in one process, for timing that must not
    // depend on process start-up (e.g. {"mousedown","1","sleep","1","mouseup","1"}).
    void Chain(const std::vector<std::string>& args) const;

    // Keys named as xdotool names them ("Up", "shift+Tab", "alt+c"), sent to the
    // focused window as real key events.
    void Key(const std::string& keys, int repeat = 1) const;
    void Type(const std::string& text) const;

    QImage Shot() const;
    // Takes screenshots until one satisfies pred or the time is up; returns the last.
    QImage ShotWhen(const std::function<bool(const QImage&)>& pred, Ms timeout = 5s) const;

    // This process's shown windows whose title matches the regular expression.
    std::vector<std::string> Windows(const std::string& titleRegex) const;
    std::string ActiveWindow() const;

    std::string Title() const;
    // Ends the program at once, as a crash or power cut would.
    void Kill();

    bool Running();
    // The exit code once the program has ended within the timeout (-1: killed by a signal).
    std::optional<int> WaitExit(Ms timeout);

private:
    void WaitUntilReady(int scale);
    void Stop();

    std::filesystem::path home_;
    std::optional<ponzo::testing_files::TempDir> ownHome_;  // when home_ was made for this run
    std::string titleRegex_;
    std::string window_;
    pid_t pid_ = -1;
    std::optional<int> exit_;
};

// Waits up to 5 s for a file the program writes to reach the given size.
bool WaitForFile(const std::filesystem::path& path, std::uintmax_t size);

// The same rectangle in two screenshots, pixel for pixel.
bool SameRegion(const QImage& a, const QImage& b, const QRect& r);

// The client layout the tests press and read.
namespace at {
inline constexpr QPoint kImage1{88, 8};
inline constexpr QPoint kImage2{512, 8};
inline constexpr QPoint kNextTrial{876, 454};    // Button1
inline constexpr QPoint kShowValues{714, 520};   // Button4
inline constexpr QPoint kHideValues{830, 520};   // Button5
inline constexpr QPoint kSave{758, 602};         // Button3
inline constexpr QPoint kClose{930, 618};        // BitBtn1
inline constexpr QPoint kSolidLine{520, 607};    // second radio item
inline constexpr QPoint kUpperUp{718, 424};      // arrows of the hidden spinners
inline constexpr QPoint kUpperDown{718, 443};
inline constexpr QPoint kLowerUp{718, 468};
inline constexpr QPoint kLowerDown{718, 487};
inline constexpr QPoint kEdit3{804, 657};
inline constexpr QPoint kEdit4{552, 669};
inline constexpr QPoint kEdit6{308, 677};
// The spinners' text areas: empty while hidden, the number once shown.
inline constexpr QRect kUpperText{710, 418, 49, 33};
inline constexpr QRect kLowerText{710, 462, 49, 33};
}  // namespace at

}  // namespace e2e
