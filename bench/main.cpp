// ponzo_bench: Google Benchmark's options apply; after the usual lines it prints
// the table of figures with their ratios (scripts/bench.sh).
#include <benchmark/benchmark.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

#include "bench_folder.h"
#include "table_reporter.h"

#ifdef PONZO_BENCH_WINDOW
#include <QApplication>

#include "window_bench.h"
using Application = QApplication;
#else
#include <QGuiApplication>
using Application = QGuiApplication;
#endif

namespace ponzo::bench {
namespace {

// Compared with the file system type that statfs reports for the new folder.
constexpr long kTmpfsMagic = 0x01021994;

// Empty until main has made the folder. BenchFolder() hands out a reference to it, so the file
// benchmarks may ask for their paths only while they run, not during static initialisation.
std::string g_folder;

// Takes the first line that starts with "model name" and skips the colon and the blank after it:
// "model name : X" gives "X". Without such a line, or when the file cannot be opened, the answer
// is "unknown".
std::string CpuModel() {
    std::ifstream in("/proc/cpuinfo");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("model name", 0) == 0) return line.substr(line.find(':') + 2);
    return "unknown";
}

// The figures of the table, each with what it is judged against.
std::vector<Figure> Figures() {
    // The second and third strings are benchmark names and must stay equal to those given with
    // ->Name() where the benchmarks are registered. A benchmark may have several rows:
    // test/startup_discs is set against fill and against both QPainter formats.
    return {
        {"fill 400 × 400 × 3 bytes (the limit)", "fill", "", 0, 0},
        {"test stimulus, start-up, discs", "test/startup_discs", "fill", 3, 0},
        {"test stimulus, start-up, outline", "test/startup_outline", "fill", 3, 0},
        {"test stimulus, D = 1000", "test/D1000", "fill", 0, 0},
        {"test stimulus, D = 2147483647", "test/Dmax", "test/startup_discs", 1.2, 0},
        {"comparison, start-up", "comparison/startup", "fill", 1.5, 0},
        {"comparison, bars 2147483647", "comparison/bars_max", "comparison/startup", 1.2, 0},
        {"QPainter test figure, BGR888", "qpainter_bgr888/test", "fill", 0, 0},
        {"QPainter test figure, RGB888", "qpainter_rgb888/test", "fill", 0, 0},
        {"QPainter comparison, BGR888", "qpainter_bgr888/comparison", "fill", 0, 0},
        {"QPainter comparison, RGB888", "qpainter_rgb888/comparison", "fill", 0, 0},
        {"test stimulus, start-up, discs", "test/startup_discs", "qpainter_bgr888/test", 1, 0},
        {"test stimulus, start-up, discs", "test/startup_discs", "qpainter_rgb888/test", 1, 0},
        {"comparison, start-up", "comparison/startup", "qpainter_bgr888/comparison", 1, 0},
        {"comparison, start-up", "comparison/startup", "qpainter_rgb888/comparison", 1, 0},
        {"BMP encoding in memory", "bmp/encode", "fill", 0, 0},
        {"plain write of 480054 bytes (tmpfs)", "file/plain_write", "", 0, 0},
        {"save (tmpfs)", "file/save", "file/plain_write", 2, 0},
        {"one view drawn from the BGR888 raster", "view/draw_bgr888", "fill", 0, 0},
        {"one view drawn from an RGB32 copy", "view/draw_rgb32", "fill", 0, 0},
        {"raster to RGB32 by QImage::convertToFormat", "view/convert_qt", "fill", 0, 0},
        {"raster to RGB32 by a plain loop", "view/convert_loop", "fill", 0, 0},
        {"spinner step → Image2 repaint()", "window/step_repaint", "", 0, 1000},
        {"spinner step → event loop paints", "window/step_event_loop", "", 0, 1000},
        {"the same, views drawn from RGB32 copies", "window/step_event_loop_rgb32_views", "window/step_event_loop", 0, 1000},
    };
}

}  // namespace

const std::string& BenchFolder() { return g_folder; }

}  // namespace ponzo::bench

int main(int argc, char** argv) {
    using namespace ponzo::bench;
    // The window and the peer paint offscreen unless told otherwise.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Initialize takes the library's own options out of argv. Whatever is left ends the run here,
    // before a folder exists that would need removing, so Qt options on the command line are
    // refused as well.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    // An unset and an empty variable both fall back to /dev/shm. mkdtemp then overwrites the six
    // X's in place, which is why the pattern is a modifiable string.
    const char* base = std::getenv("PONZO_BENCH_TMPFS");
    std::string pattern = std::string(base && *base ? base : "/dev/shm") + "/ponzo-bench-XXXXXX";
    if (!mkdtemp(pattern.data())) {
        std::perror(pattern.c_str());
        return 1;
    }
    g_folder = pattern;
    struct statfs fs {};
    // A failed statfs counts as "not a tmpfs". The result only changes the printed line; the
    // benchmarks run either way.
    const bool tmpfs = statfs(g_folder.c_str(), &fs) == 0 && static_cast<long>(fs.f_type) == kTmpfsMagic;

    // Read before any benchmark starts, so it shows what else the machine was doing and not the
    // load made here. The zeros stay if getloadavg fails.
    double load[3] = {0, 0, 0};
    getloadavg(load, 3);
    std::printf("Machine: %u cores (nproc %ld), %s\n", std::thread::hardware_concurrency(),
                sysconf(_SC_NPROCESSORS_ONLN), CpuModel().c_str());
    std::printf("Load average (1, 5, 15 min) at the start: %.2f, %.2f, %.2f\n", load[0], load[1], load[2]);
    std::printf("File benchmarks write to %s%s\n", g_folder.c_str(), tmpfs ? " (tmpfs)" : " (NOT a tmpfs)");

    int status = 0;
    {
        // The application lives in this block so that it is gone before the library shuts down and
        // the folder is removed. The window needs it, and so is opened after it and closed before
        // the block ends.
        Application app(argc, argv);
#ifdef PONZO_BENCH_WINDOW
        OpenWindow();
#endif
        TableReporter reporter(Figures());
        // The return value is the number of benchmarks that matched the filter; a filter that
        // matches none makes the program exit with 1.
        if (benchmark::RunSpecifiedBenchmarks(&reporter) == 0) status = 1;
#ifdef PONZO_BENCH_WINDOW
        CloseWindow();
#endif
    }
    benchmark::Shutdown();
    // With an error code remove_all reports failure without throwing, so a folder that cannot be
    // removed leaves the exit status as it is.
    std::error_code ignored;
    std::filesystem::remove_all(g_folder, ignored);
    return status;
}
