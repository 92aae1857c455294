// Ending a trial with recording (its row written and fsync'ed to a file on disk)
// beside the same trial end without a session, in the real window (offscreen): the
// time from the click on 次の試行 until the next trial is painted, each trial end
// timed on its own, so the figures are a median and a 95th percentile.
//
//   session_bench FOLDER [TRIALS]
//
// FOLDER must be on the machine's disk, not a tmpfs: fsync on a tmpfs costs nothing.
#include <sys/vfs.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/form.h"
#include "app/spin_edit.h"
#include "session/session.h"
#include "window/guard.h"

namespace {

constexpr long kTmpfsMagic = 0x01021994;

double Percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    const double rank = p * static_cast<double>(values.size() - 1);
    const auto below = static_cast<std::size_t>(rank);
    const std::size_t above = std::min(below + 1, values.size() - 1);
    return values[below] + (rank - static_cast<double>(below)) * (values[above] - values[below]);
}

// One trial end: a step of the upper spinner (so the trial has something to record),
// then the click, timed from the press to the handler's return.
double EndTrial(ponzo::Form1& form) {
    QTest::keyClick(form.Spin(ponzo::Spinner::SpinEdit1)->Editor(), Qt::Key_Up);
    QWidget* button = form.Control("Button1");
    const auto start = std::chrono::steady_clock::now();
    QTest::mouseClick(button, Qt::LeftButton);
    const auto end = std::chrono::steady_clock::now();
    QCoreApplication::processEvents();  // the views' paints, outside the timing
    return std::chrono::duration<double, std::milli>(end - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: session_bench FOLDER [TRIALS]\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    const int trials = argc > 2 ? std::atoi(argv[2]) : 500;
    std::filesystem::create_directories(folder);
    struct statfs fs{};
    if (statfs(folder.c_str(), &fs) == 0 && fs.f_type == kTmpfsMagic) {
        std::fprintf(stderr, "session_bench: %s is a tmpfs; give a folder on the disk\n", folder.c_str());
        return 2;
    }

    ponzo::session::SessionSetup setup;
    setup.participant = "bench";
    setup.conditionsFile = ponzo::session::ConditionsFile{"bench.tsv", "name\tlength\na\t100\n"};
    setup.repetitions = std::min(trials + 1, ponzo::session::kMaxRepetitions);
    setup.start = ponzo::session::StartRule{true, 5, 20};
    setup.folder = (folder / std::to_string(std::chrono::system_clock::now().time_since_epoch().count())).string();
    auto session = std::make_unique<ponzo::session::Session>(ponzo::session::Session::Start(
        setup, {}, ponzo::session::LocalStamp(std::chrono::system_clock::now()), "bench"));

    ponzo::Form1 plain, recording;
    recording.AttachSession(*session);
    for (ponzo::Form1* form : {&plain, &recording}) {
        form->RunFormCreate();
        form->show();
    }
    std::vector<double> plainMs, recordingMs;
    for (int k = 0; k < trials; ++k) {
        // Alternating, so a change of the machine's load falls on both alike.
        plainMs.push_back(EndTrial(plain));
        recordingMs.push_back(EndTrial(recording));
    }
    const std::size_t rows = session->Recorded();
    std::printf("Ending a trial, %d trial ends each, data file on %s (rows written: %zu, still queued: %zu)\n\n", trials,
                folder.c_str(), rows, session->File().Pending());
    std::printf("| trial end | median | 95th percentile | max | target (95th) | holds |\n");
    std::printf("| --- | ---: | ---: | ---: | --- | --- |\n");
    const double p95 = Percentile(recordingMs, 0.95);
    std::printf("| without recording | %.2f ms | %.2f ms | %.2f ms |  |  |\n", Percentile(plainMs, 0.5),
                Percentile(plainMs, 0.95), Percentile(plainMs, 1));
    std::printf("| with recording (row written and fsync'ed) | %.2f ms | %.2f ms | %.2f ms | < 16 ms | %s |\n",
                Percentile(recordingMs, 0.5), p95, Percentile(recordingMs, 1), p95 < 16 ? "yes" : "NO");
    std::filesystem::remove_all(setup.folder);
    return 0;
}
