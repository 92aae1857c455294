// The stimulus file: encoding it in memory, and saving it against a plain write of
// the same number of bytes to the same folder.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <exception>
#include <memory>
#include <string>

#include "bench_folder.h"
#include "export/bmp.h"
#include "export/save.h"
#include "stimulus/canvas.h"
#include "stimulus/figures.h"

namespace ponzo::bench {
namespace {

// Both benchmarks that need a picture call this before their loop, so painting is never timed.
std::unique_ptr<Raster> StartUpTestStimulus() {
    auto raster = std::make_unique<Raster>();
    Canvas canvas(*raster);
    PaintTestStimulus(canvas, 100, 170, 250, TestStimulusFields{});
    return raster;
}

void Encode(benchmark::State& state) {
    const auto raster = StartUpTestStimulus();
    const auto file = std::make_unique<BmpFile>();
    for (auto _ : state) {
        EncodeBmp(*raster, *file);
        // Nothing reads the encoded bytes, so these two calls keep the compiler from dropping the
        // stores.
        benchmark::DoNotOptimize(file->data());
        benchmark::ClobberMemory();
    }
}
// Process CPU time also counts work done on threads other than the one running the loop.
BENCHMARK(Encode)->Name("bmp/encode")->MeasureProcessCPUTime();

// What any program pays to put 480054 bytes in a file there.
void PlainWrite(benchmark::State& state) {
    const auto file = std::make_unique<BmpFile>();
    // Encoded once, ahead of the loop, so only the file calls are timed.
    EncodeBmp(*StartUpTestStimulus(), *file);
    const std::string path = BenchFolder() + "/plain.bmp";
    for (auto _ : state) {
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        const ssize_t n = fd < 0 ? -1 : write(fd, file->data(), file->size());
        // The order matters: a failed open never reaches close(), and a short write still closes
        // its descriptor before the byte counts are compared.
        if (fd < 0 || close(fd) != 0 || n != static_cast<ssize_t>(file->size())) {
            state.SkipWithError("plain write failed");
            break;
        }
    }
}
BENCHMARK(PlainWrite)->Name("file/plain_write")->MeasureProcessCPUTime();

void Save(benchmark::State& state) {
    const auto raster = StartUpTestStimulus();
    const std::string path = BenchFolder() + "/stimulus.bmp";
    for (auto _ : state) {
        try {
            SaveBmp(*raster, path);
        } catch (const std::exception& e) {
            // SkipWithError only marks the run as failed; leaving the loop takes the break.
            state.SkipWithError(e.what());
            break;
        }
    }
}
BENCHMARK(Save)->Name("file/save")->MeasureProcessCPUTime();

}  // namespace
}  // namespace ponzo::bench
