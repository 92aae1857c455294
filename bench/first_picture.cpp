// first_picture: starts a program on the X display, times how long it takes until
// its window shows the complete picture, then closes it with Alt+C (xdotool) and
// waits for it to end. Used by bench/startup.sh.
//
//   first_picture ponzo|bare WM_CLASS_NAME COMMAND [ARGS...]
//
// "ponzo": both stimuli with their start-up values are on screen (bars, disc,
// frame, at the views' places in the component table); "bare": text is drawn in
// the window's top left corner (the bare window's label, the first label of the
// controls window) over its painted background, which come with the window's one
// first paint. Prints "first_picture_ms <ms>"; exits with the program's status, or
// 2 when the picture does not come within 20 s.
// The component table first: Xlib's headers define None, a name it uses.
#include "window/components.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {

double NowMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The window is polled while it maps and unmaps: errors about it are expected.
int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

Window FindClient(Display* display, Window window, const std::string& name, int depth) {
    XClassHint hint{};
    if (XGetClassHint(display, window, &hint)) {
        const bool match = hint.res_name && name == hint.res_name;
        if (hint.res_name) XFree(hint.res_name);
        if (hint.res_class) XFree(hint.res_class);
        XWindowAttributes attributes{};
        if (match && XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable)
            return window;
    }
    if (depth == 0) return 0;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count)) return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && !found; ++i) found = FindClient(display, children[i], name, depth - 1);
    if (children) XFree(children);
    return found;
}

// 0xRRGGBB of one pixel of the window, or -1 when it cannot be read yet.
long Pixel(Display* display, Window window, int x, int y) {
    XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return -1;
    const long value = static_cast<long>(XGetPixel(image, 0, 0) & 0xFFFFFF);
    XDestroyImage(image);
    return value;
}

struct Expected {
    int x, y;
    long rgb;
};

bool Light(long rgb) { return ((rgb >> 16) & 0xFF) >= 128 && ((rgb >> 8) & 0xFF) >= 128 && (rgb & 0xFF) >= 128; }

// Whether row y from x0 to x1 of the window is one light colour (or the colour
// given), as a painted background is. A mapped window the program has not painted
// yet shows what the X server left there, black on a bare server, which would pass
// for the label's ink.
bool RowOfOneColour(Display* display, Window window, int x0, int x1, int y, long colour = -1) {
    XImage* image = XGetImage(display, window, x0, y, static_cast<unsigned>(x1 - x0 + 1), 1, AllPlanes, ZPixmap);
    if (!image) return false;
    const long first = static_cast<long>(XGetPixel(image, 0, 0) & 0xFFFFFF);
    bool same = colour < 0 ? Light(first) : first == colour;
    for (int x = 1; x <= x1 - x0 && same; ++x) same = static_cast<long>(XGetPixel(image, x, 0) & 0xFFFFFF) == first;
    XDestroyImage(image);
    return same;
}

bool PonzoPictureComplete(Display* display, Window window) {
    const ponzo::Component& test = ponzo::ComponentNamed("Image1");
    const ponzo::Component& comparison = ponzo::ComponentNamed("Image2");
    constexpr long kBlack = 0x000000, kWhite = 0xFFFFFF;
    // Start-up values: bars 100 long on rows 170 and 250 centred on column 200,
    // discs of diameter 100 in black on white, the comparison framed in black.
    const Expected expected[] = {
        {test.left + 200, test.top + 170, kBlack},       {test.left + 200, test.top + 250, kBlack},
        {test.left + 200, test.top + 60, kBlack},        {test.left + 200, test.top + 200, kWhite},
        {test.left + 350, test.top + 100, kWhite},       {comparison.left + 200, comparison.top + 170, kBlack},
        {comparison.left + 200, comparison.top + 250, kBlack}, {comparison.left, comparison.top, kBlack},
        {comparison.left + 200, comparison.top + 100, kWhite},
    };
    for (const Expected& e : expected)
        if (Pixel(display, window, e.x, e.y) != e.rgb) return false;
    // Inside the comparison's frame, a row above the bars is white from end to end.
    return RowOfOneColour(display, window, comparison.left + 1, comparison.left + 398, comparison.top + 5, kWhite);
}

// Text in the top left corner (the bare window's label, the controls window's first
// label) and, further down, a row of the painted background across the window.
bool BareLabelDrawn(Display* display, Window window) {
    if (!RowOfOneColour(display, window, 0, ponzo::kClientWidth - 1, 300)) return false;
    XImage* image = XGetImage(display, window, 8, 8, 400, 40, AllPlanes, ZPixmap);
    if (!image) return false;
    bool ink = false;
    for (int y = 0; y < 40 && !ink; ++y)
        for (int x = 0; x < 400 && !ink; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            ink = ((p >> 16) & 0xFF) < 128 && ((p >> 8) & 0xFF) < 128 && (p & 0xFF) < 128;
        }
    XDestroyImage(image);
    return ink;
}

int Run(std::vector<std::string> argv) {
    std::vector<char*> pointers;
    for (std::string& a : argv) pointers.push_back(a.data());
    pointers.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, pointers[0], nullptr, nullptr, pointers.data(), environ) != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: first_picture ponzo|bare WM_CLASS_NAME COMMAND [ARGS...]\n");
        return 64;
    }
    const bool ponzo = std::strcmp(argv[1], "ponzo") == 0;
    const std::string name = argv[2];
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "first_picture: no X display\n");
        return 64;
    }
    XSetErrorHandler(IgnoreErrors);

    const double start = NowMs();
    pid_t child = -1;
    if (posix_spawnp(&child, argv[3], nullptr, nullptr, argv + 3, environ) != 0) {
        std::perror(argv[3]);
        return 64;
    }
    Window window = 0;
    double shown = -1;
    while (NowMs() - start < 20000) {
        if (waitpid(child, nullptr, WNOHANG) == child) {
            std::fprintf(stderr, "first_picture: the program ended before its picture was complete\n");
            return 2;
        }
        if (!window) window = FindClient(display, DefaultRootWindow(display), name, 3);
        if (window && (ponzo ? PonzoPictureComplete(display, window) : BareLabelDrawn(display, window))) {
            shown = NowMs() - start;
            break;
        }
        // Often enough for a figure of some 100 ms, seldom enough not to keep the
        // X server from serving the program.
        usleep(5000);
    }
    if (shown < 0) {
        std::fprintf(stderr, "first_picture: no complete picture within 20 s\n");
        kill(child, SIGTERM);
        waitpid(child, nullptr, 0);
        return 2;
    }
    std::printf("first_picture_ms %.1f\n", shown);
    std::fflush(stdout);

    char id[32];
    std::snprintf(id, sizeof id, "%lu", window);
    // The program should end by itself now; it is stopped if not. Activation can
    // miss while the window manager is still taking the window in (seen under
    // Wine): Alt+C is sent again then.
    for (int attempt = 0; attempt < 3; ++attempt) {
        Run({"xdotool", "windowactivate", "--sync", id, "key", "--clearmodifiers", "alt+c"});
        for (int i = 0; i < 200; ++i) {
            int status = 0;
            if (waitpid(child, &status, WNOHANG) == child) {
                XCloseDisplay(display);
                return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
            }
            usleep(10000);
        }
    }
    XCloseDisplay(display);
    std::fprintf(stderr, "first_picture: Alt+C did not close the window\n");
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    return 3;
}
