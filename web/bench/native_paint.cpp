// ponzo online's painting, native: the very functions the browser calls in
// ponzo.wasm (web/wasm/ponzo_wasm.cpp over the desktop's painting), compiled into the
// desktop's Release build and called in the same order as web/src/core.js calls them,
// so that web/bench/bench.mjs can set the WebAssembly's time beside the native one.
//
//   web_paint_bench N ROUNDS   prints, for each round of N paintings of both stimuli,
//                              "plugin US exports US painters US": microseconds per pair
//
// plugin:  as the trial repaints: the seven field texts put in for each stimulus, the
//          comparison's bar lengths, the painting, and the 640,000 RGBA bytes copied
//          out of the module's memory into the caller's pixels.
// exports: the two painting exports alone, the texts put in once: a fresh raster
//          each, painted, and its changed rows turned into RGBA.
// painters: the desktop's painting alone, in place (ponzo_bench_paint), as ponzo_bench
//          measures it.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "core/parameters.h"

extern "C" {
char* ponzo_in(std::int32_t size);
void ponzo_set_parameter(std::int32_t id, std::int32_t length);
void ponzo_set_comparison(std::int32_t upper, std::int32_t lower);
std::uint8_t* ponzo_paint_test();
std::uint8_t* ponzo_paint_comparison();
void ponzo_bench_paint(std::int32_t times);
}

namespace {

constexpr std::size_t kRgbaBytes = 400 * 400 * 4;

// As core.js's setParameters with no parameter given: every field its start-up text.
void SetFields() {
    for (std::size_t id = 0; id < ponzo::kFieldParameterCount; ++id) {
        const std::string_view text = ponzo::kParameters[id].defaultText;
        std::memcpy(ponzo_in(static_cast<std::int32_t>(text.size())), text.data(), text.size());
        ponzo_set_parameter(static_cast<std::int32_t>(id), static_cast<std::int32_t>(text.size()));
    }
}

volatile std::uint8_t sink;

double PluginRound(int n, std::vector<std::uint8_t>& test, std::vector<std::uint8_t>& comparison) {
    const auto t0 = std::chrono::steady_clock::now();
    for (int k = 0; k < n; ++k) {
        SetFields();
        std::memcpy(test.data(), ponzo_paint_test(), kRgbaBytes);
        SetFields();
        ponzo_set_comparison(100 + (k & 1), 100);  // the upper bar steps each time
        std::memcpy(comparison.data(), ponzo_paint_comparison(), kRgbaBytes);
        sink = static_cast<std::uint8_t>(test[static_cast<std::size_t>(k) % kRgbaBytes] ^ comparison[kRgbaBytes / 2]);
    }
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count() / n;
}

double ExportsRound(int n) {
    SetFields();
    const auto t0 = std::chrono::steady_clock::now();
    for (int k = 0; k < n; ++k) {
        const std::uint8_t* test = ponzo_paint_test();
        ponzo_set_comparison(100 + (k & 1), 100);
        const std::uint8_t* comparison = ponzo_paint_comparison();
        sink = static_cast<std::uint8_t>(test[0] ^ comparison[kRgbaBytes / 2]);
    }
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count() / n;
}

double PaintersRound(int n) {
    SetFields();
    ponzo_set_comparison(100, 100);
    const auto t0 = std::chrono::steady_clock::now();
    ponzo_bench_paint(n);
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count() / n;
}

}  // namespace

int main(int argc, char** argv) {
    const int n = argc > 1 ? std::atoi(argv[1]) : 200;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 1;
    if (n < 1 || rounds < 1) {
        std::fprintf(stderr, "usage: web_paint_bench N ROUNDS (both at least 1)\n");
        return 2;
    }
    std::vector<std::uint8_t> test(kRgbaBytes), comparison(kRgbaBytes);
    // A quarter round of each first: the module's first painting converts every row,
    // and a new process meets its memory's pages for the first time.
    const int warmUp = std::max(1, n / 4);
    PluginRound(warmUp, test, comparison);
    ExportsRound(warmUp);
    PaintersRound(warmUp);
    for (int r = 0; r < rounds; ++r) {
        const double plugin = PluginRound(n, test, comparison);
        const double exports = ExportsRound(n);
        const double painters = PaintersRound(n);
        std::printf("plugin %.3f exports %.3f painters %.3f\n", plugin, exports, painters);
    }
    return 0;
}
