// ponzo-report on many sessions: 1,000 data files of 400 trials (400,000 rows),
// generated here with their JSON files, summarised by the program itself, beside
// the time to only read the same bytes (data and JSON files). Each measurement runs in a process of its
// own, so its peak memory is its own; the program also summarises the first 100
// files, and 100 files of ten times the trials, so memory can be compared across ten
// times as many rows, with as many files and with as many rows per file.
//
//   report_bench PONZO_REPORT [FILES] [TRIALS] [RUNS]
//   report_bench --generate DIR [FILES] [TRIALS]    only the files, for profiling
//
// Forced choice: the same number of rows in forced-choice files (50 participants'
// 20 sessions of 8 conditions, each bar 25 trials a session, so 800 tracks of 500
// answers and 16 pooled ones), every track fitted and bootstrapped:
//   report_bench --forced-choice PONZO_REPORT [FILES] [RUNS]
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "data/csv.h"
#include "data/columns.h"
#include "data/record.h"
#include "data/session_json.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Figure {
    double seconds;     // real
    double cpuSeconds;  // user and system: what the machine's load does not inflate
    long maxRssKiB;
};

// Sessions of 8 conditions (half of them Japanese names) with one extra column, random
// settings around the test length, a trial ended by closing the window now and then.
void Generate(const fs::path& dir, int files, int trials) {
    std::uint64_t state = 42;
    auto next = [&] {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<int>((state >> 33) % 41) - 20;
    };
    const char* names[] = {"A", "B", "C", "D", "実線1", "実線2", "輪郭 wide", "輪郭 narrow"};
    for (int f = 0; f < files; ++f) {
        const std::string participant = "p" + std::to_string(f / 20 + 1);
        const std::string base = participant + "_s" + std::to_string(f % 20 + 1) + "_20261215_" +
                                 std::to_string(100000 + f % 20);
        // The rows are typed here for speed, in the order of the one definition's header.
        std::string text = ponzo::data::CsvLine(ponzo::data::DataColumns({"group"}));
        for (int t = 0; t < trials; ++t) {
            const int c = t % 8, length = 80 + 10 * c;
            const int upper = length + next(), lower = length + next();
            text += participant + "," + std::to_string(f % 20 + 1) + "," + std::to_string(t + 1) + "," +
                    std::to_string(t / 8 + 1) + "," + names[c] + ",g" + std::to_string(c % 2) + "," +
                    std::to_string(c % 2) + ",100,0,255," + std::to_string(length) + ",170,250," +
                    std::to_string(length) + "," + std::to_string(length) + "," + std::to_string(upper) + "," +
                    std::to_string(lower) + "," + std::to_string(upper - length) + "," +
                    std::to_string(lower - length) + ",12,9,1,5234," + (t % 97 == 96 ? "closed" : "button") +
                    ",2026-12-15T14:03:22.517+09:00\n";
        }
        std::ofstream(dir / (base + ".csv"), std::ios::binary) << text;
        // The JSON as a session writes it (by the session file's writer), planned trials included.
        ponzo::data::SessionFile json;
        json.programVersion = "0.1.0";
        json.startTime = "2026-12-15T10:00:00.000+09:00";
        json.participant = participant;
        json.conditions = ponzo::data::TableFile{
            "t.csv", "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef", "name,group,kind,length\nA,g0,0,80\n"};
        json.order = "random";
        json.seed = 7;
        json.repetitions = 50;
        json.startRule = "same";
        json.columns = ponzo::data::DataColumns({"group"});
        for (int t = 0; t < trials; ++t)
            json.planned.push_back({.trial = t + 1, .repetition = t / 8 + 1, .condition = names[t % 8],
                                    .upperStartOffset = 0, .lowerStartOffset = 0});
        json.screen = {1920, 1080, 1, 508, 286};
        std::ofstream(dir / (base + ".json"), std::ios::binary) << ponzo::data::WriteSessionJson(json);
    }
}

// Forced-choice sessions: each bar's d scattered over 21 pixels about the
// condition's PSE, the answers from a cumulative normal of sigma 3 with lapses.
void GenerateChoice(const fs::path& dir, int files) {
    std::uint64_t state = 7;
    auto uniform = [&] {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(state >> 11) * 0x1.0p-53;
    };
    const char* names[] = {"A", "B", "C", "D", "実線1", "実線2", "輪郭 wide", "輪郭 narrow"};
    for (int f = 0; f < files; ++f) {
        const std::string participant = "p" + std::to_string(f / 20 + 1);
        const std::string base = participant + "_s" + std::to_string(f % 20 + 1) + "_20261215_" +
                                 std::to_string(100000 + f % 20);
        std::string text = ponzo::data::CsvLine(ponzo::data::ChoiceDataColumns({}));
        ponzo::data::ChoiceRecord r;
        r.participant = participant;
        r.session = f % 20 + 1;
        r.parameters = {"0", "100", "0", "255", "100", "170", "250"};
        r.localTime = "2026-12-15T14:03:22.517+09:00";
        for (int t = 0; t < 400; ++t) {
            const int c = t % 8;
            r.trial = t + 1;
            r.repetition = t / 16 + 1;
            r.condition = names[c];
            r.lowerBar = (t / 8) % 2 == 1;
            const double pse = r.lowerBar ? -c : c;
            r.d = static_cast<int>(pse) + static_cast<int>(uniform() * 21) - 10;
            r.comparisonLength = 100 + r.d;
            const double z = (r.d - pse) / 3;
            // A logistic stand-in for the normal: the bench needs answers, not exactness.
            const double p = 0.02 + 0.96 / (1 + std::exp(-1.7 * z));
            r.longer = uniform() < p;
            r.responseMs = 650;
            text += ponzo::data::ChoiceRowLine(r);
        }
        std::ofstream(dir / (base + ".csv"), std::ios::binary) << text;
    }
}

// Runs argv with its output discarded; real time and the child's peak memory.
Figure Spawn(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        std::perror(argv[0]);
        std::exit(1);
    }
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed\n", argv[0]);
        std::exit(1);
    }
    auto cpu = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    return {seconds, cpu(usage.ru_utime) + cpu(usage.ru_stime), usage.ru_maxrss};
}

// The baseline, in a child of its own: open, read in 256 KiB pieces and close every
// data file, as the reader does, and nothing else.
int ReadOnly(const std::vector<std::string>& files) {
    static char buffer[256 * 1024];
    std::size_t total = 0;
    for (const std::string& file : files) {
        const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return 1;
        for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) total += static_cast<std::size_t>(n);
        close(fd);
    }
    std::printf("%zu\n", total);
    return 0;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int ChoiceBench(const std::string& program, int files, int runs) {
    const fs::path dir = fs::temp_directory_path() / ("ponzo-report-choice-bench-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string self = fs::canonical("/proc/self/exe").string();
    Spawn({self, "--generate-choice", dir.string(), std::to_string(files)});
    std::uintmax_t bytes = 0;
    for (const auto& e : fs::directory_iterator(dir)) bytes += e.file_size();
    std::printf("ponzo-report on %d forced-choice files of 400 answers (%d rows, %.1f MB), median of %d runs, "
                "%u hardware threads\n",
                files, files * 400, static_cast<double>(bytes) / 1e6, runs, std::thread::hardware_concurrency());
    std::printf("| figure | real time | CPU time | peak memory |\n| --- | ---: | ---: | ---: |\n");
    for (const char* resamples : {"1000", "200"}) {
        std::vector<double> real, cpu;
        long rss = 0;
        for (int r = 0; r < runs; ++r) {
            const Figure f = Spawn({program, "--bootstrap", resamples, dir.string()});
            real.push_back(f.seconds);
            cpu.push_back(f.cpuSeconds);
            rss = std::max(rss, f.maxRssKiB);
        }
        std::printf("| ponzo-report --bootstrap %s | %.2f s | %.2f s | %.1f MiB |\n", resamples, Median(real),
                    Median(cpu), static_cast<double>(rss) / 1024);
    }
    fs::remove_all(dir);
    return 0;
}

int main(int argc, char** argv) {
    if (argc > 3 && std::string(argv[1]) == "--generate-choice") {
        GenerateChoice(argv[2], std::atoi(argv[3]));
        return 0;
    }
    if (argc > 2 && std::string(argv[1]) == "--forced-choice")
        return ChoiceBench(argv[2], argc > 3 ? std::atoi(argv[3]) : 1000, argc > 4 ? std::atoi(argv[4]) : 3);
    if (argc > 2 && std::string(argv[1]) == "--read") {
        return ReadOnly(std::vector<std::string>(argv + 2, argv + argc));
    }
    if (argc > 2 && std::string(argv[1]) == "--generate") {
        fs::create_directories(argv[2]);
        Generate(argv[2], argc > 3 ? std::atoi(argv[3]) : 1000, argc > 4 ? std::atoi(argv[4]) : 400);
        return 0;
    }
    if (argc < 2) {
        std::fprintf(stderr, "usage: report_bench PONZO_REPORT [FILES] [TRIALS] [RUNS]\n");
        return 2;
    }
    const std::string program = argv[1];
    const int files = argc > 2 ? std::atoi(argv[2]) : 1000;
    const int trials = argc > 3 ? std::atoi(argv[3]) : 400;
    const int runs = argc > 4 ? std::atoi(argv[4]) : 5;
    const fs::path dir = fs::temp_directory_path() / ("ponzo-report-bench-" + std::to_string(getpid()));
    const fs::path all = dir / "all", few = dir / "few", longer = dir / "long";
    fs::create_directories(all);
    fs::create_directories(few);
    fs::create_directories(longer);
    // Generated in children of their own: a child's peak memory starts at this
    // process's peak (the kernel carries it over the spawn), which must stay small.
    const std::string self = fs::canonical("/proc/self/exe").string();
    Spawn({self, "--generate", all.string(), std::to_string(files), std::to_string(trials)});
    Spawn({self, "--generate", longer.string(), std::to_string(files / 10), std::to_string(trials * 10)});
    std::vector<std::string> paths;
    std::uintmax_t bytes = 0;
    // Every byte the report reads: the data files and their JSON files.
    for (const auto& e : fs::directory_iterator(all)) {
        paths.push_back(e.path().string());
        bytes += e.file_size();
    }
    std::sort(paths.begin(), paths.end());
    // A tenth of the files, for the memory comparison.
    for (std::size_t i = 0; i < paths.size() / 10; ++i) fs::copy_file(paths[i], few / fs::path(paths[i]).filename());
    const double rows = static_cast<double>(files) * trials;

    std::vector<std::string> readArgs{self, "--read"};
    readArgs.insert(readArgs.end(), paths.begin(), paths.end());
    std::vector<double> read, report, reportFew, readCpu, reportCpu, fewCpu, start, startCpu, reportLong, longCpu;
    long readRss = 0, reportRss = 0, fewRss = 0, startRss = 0, longRss = 0;
    Spawn({program, all.string()});  // warm the page cache
    for (int r = 0; r < runs; ++r) {
        const Figure a = Spawn(readArgs);
        const Figure b = Spawn({program, all.string()});
        const Figure c = Spawn({program, few.string()});
        const Figure d = Spawn({program, "--version"});  // loading the program alone
        const Figure e = Spawn({program, longer.string()});
        reportLong.push_back(e.seconds);
        longCpu.push_back(e.cpuSeconds);
        longRss = std::max(longRss, e.maxRssKiB);
        start.push_back(d.seconds);
        startCpu.push_back(d.cpuSeconds);
        startRss = std::max(startRss, d.maxRssKiB);
        readCpu.push_back(a.cpuSeconds);
        reportCpu.push_back(b.cpuSeconds);
        fewCpu.push_back(c.cpuSeconds);
        read.push_back(a.seconds);
        report.push_back(b.seconds);
        reportFew.push_back(c.seconds);
        readRss = std::max(readRss, a.maxRssKiB);
        reportRss = std::max(reportRss, b.maxRssKiB);
        fewRss = std::max(fewRss, c.maxRssKiB);
    }
    fs::remove_all(dir);

    const double tRead = Median(read), tReport = Median(report), tFew = Median(reportFew);
    const double cRead = Median(readCpu), cReport = Median(reportCpu), cFew = Median(fewCpu);
    std::printf("ponzo-report on %d files of %d trials (%.0f rows, %.1f MB), median of %d runs\n", files, trials, rows,
                static_cast<double>(bytes) / 1e6, runs);
    std::printf("| figure | real time | CPU time | rows/s (real) | peak memory | ratio real | ratio CPU |\n"
                "| --- | ---: | ---: | ---: | ---: | ---: | ---: |\n");
    auto line = [&](const char* what, double t, double c, double n, long rss) {
        char rate[32] = "";
        if (n > 0) std::snprintf(rate, sizeof rate, "%.2f M", n / t / 1e6);
        std::printf("| %s | %.1f ms | %.1f ms | %s | %.1f MiB | %.2f | %.2f |\n", what, t * 1e3, c * 1e3, rate,
                    static_cast<double>(rss) / 1024, t / tRead, c / cRead);
    };
    line("read the bytes only", tRead, cRead, rows, readRss);
    line("ponzo-report, all files", tReport, cReport, rows, reportRss);
    line("ponzo-report, a tenth of the files", tFew, cFew, rows / 10, fewRss);
    line("ponzo-report, a tenth of the files, ten times the trials", Median(reportLong), Median(longCpu), rows,
         longRss);
    line("ponzo-report --version (start-up alone)", Median(start), Median(startCpu), 0, startRss);
    std::printf("target: ponzo-report within 5 times the reading; memory of all files %.2f times a tenth's, "
                "of ten times the trials per file %.2f times\n",
                static_cast<double>(reportRss) / static_cast<double>(fewRss),
                static_cast<double>(longRss) / static_cast<double>(fewRss));
    return 0;
}
