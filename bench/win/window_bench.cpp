// ponzo.exe's window driven in its own process, as the key and the click reach it,
// under Wine (bench/wine.sh) or on Windows:
//  - a spinner step: from the Up or Down key posted to the focused upper spinner
//    until the comparison view's WM_PAINT has drawn the new bar;
//  - a trial's end with recording beside the same end without a session: from the
//    click on 次の試行 until the handler returns (the row written and flushed to
//    disk), and on until both views show the next trial.
// Each event is timed on its own with QueryPerformanceCounter; medians, 95th
// percentiles and the slowest are printed as table rows.
//
//   window_bench.exe FOLDER [STEPS] [TRIALS]
//
// FOLDER must be on a disk: the data file's flush is part of the figure.
#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "session/naming.h"
#include "session/session.h"
#include "win/form.h"
#include "win/session_window.h"
#include "win/text.h"
#include "window/guard.h"

namespace {

using ponzo::win::Form1;

double Now() {
    static const double ticksPerMs = [] {
        LARGE_INTEGER f;
        ::QueryPerformanceFrequency(&f);
        return static_cast<double>(f.QuadPart) / 1000.0;
    }();
    LARGE_INTEGER t;
    ::QueryPerformanceCounter(&t);
    return static_cast<double>(t.QuadPart) / ticksPerMs;
}

double Percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    const double rank = p * static_cast<double>(values.size() - 1);
    const auto below = static_cast<std::size_t>(rank);
    const std::size_t above = std::min(below + 1, values.size() - 1);
    return values[below] + (rank - static_cast<double>(below)) * (values[above] - values[below]);
}

// An error box would stop the run; the first error is kept and ends it instead.
class KeptErrors : public ponzo::ErrorBox {
public:
    std::string first;
    void Show(const std::string&, const std::string& text) override {
        if (first.empty()) first = text;
    }
};

// Counts the views' paints, passing them on to whoever listened before (a session's
// recorder notes when the next trial was shown).
struct PaintWatch {
    int paints[2] = {0, 0};
    void Attach(Form1& form) {
        auto before = form.onViewPainted;
        form.onViewPainted = [this, before](int view) {
            ++paints[view];
            if (before) before(view);
        };
    }
};

// Runs the message loop as ponzo.exe's does until done() holds; false after 5 s.
template <class Done>
bool PumpUntil(Form1& form, Done done) {
    const double start = Now();
    MSG message;
    while (!done()) {
        if (Now() - start > 5000) return false;
        if (!::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
            continue;
        }
        if (form.PreTranslate(message)) continue;
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    return true;
}

HWND UpperSpinnerEditor(Form1& form) { return ::FindWindowExW(form.Control("SpinEdit1"), nullptr, L"Edit", nullptr); }

std::string UpperText(Form1& form) { return form.SpinnerText(ponzo::Spinner::SpinEdit1); }

void Row(const char* what, const std::vector<double>& ms, const char* target, double limit) {
    const double p95 = Percentile(ms, 0.95);
    std::printf("| %s | %.2f ms | %.2f ms | %.2f ms | %s | %s |\n", what, Percentile(ms, 0.5), p95, Percentile(ms, 1),
                target, limit <= 0 ? "" : p95 < limit ? "yes" : "NO");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: window_bench.exe FOLDER [STEPS] [TRIALS]\n");
        return 2;
    }
    const std::string folder = argv[1];
    const int steps = argc > 2 ? std::atoi(argv[2]) : 400;
    const int trials = argc > 3 ? std::atoi(argv[3]) : 200;

    const HINSTANCE instance = ::GetModuleHandleW(nullptr);
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_UPDOWN_CLASS};
    ::InitCommonControlsEx(&controls);
    ponzo::win::RegisterFormClasses(instance);
    KeptErrors errors;
    ponzo::InstallErrorBox(&errors, "window_bench");

    namespace s = ponzo::session;
    s::SessionSetup setup;
    setup.participant = "bench";
    setup.conditionsFile = s::ConditionsFile{"bench.tsv", "name\tlength\na\t100\n"};
    setup.repetitions = std::min(trials + 1, s::kMaxRepetitions);
    setup.start = s::StartRule{true, 5, 20};
    setup.folder = folder + "\\" + std::to_string(std::chrono::system_clock::now().time_since_epoch().count());
    auto session = std::make_unique<s::Session>(
        s::Session::Start(setup, {}, s::LocalStamp(std::chrono::system_clock::now()), "bench"));

    Form1 plain(instance, "window_bench"), recording(instance, "window_bench");
    ponzo::SetAfterHandler([&] {
        plain.UpdateViews();
        recording.UpdateViews();
    });
    ponzo::win::SessionWindow wired(recording, *session, "window_bench");
    PaintWatch plainPaints, recordingPaints;
    plainPaints.Attach(plain);
    recordingPaints.Attach(recording);
    for (Form1* form : {&recording, &plain}) {
        form->RunFormCreate();
        form->Show(SW_SHOWNORMAL);
    }
    // The plain window on top, active, the upper spinner focused, as at start-up.
    ::SetForegroundWindow(plain.Handle());
    PumpUntil(plain, [&] { return plainPaints.paints[0] > 0 && plainPaints.paints[1] > 0; });

    // A spinner step: Up and Down alternately, so the bar stays at its start length.
    std::vector<double> stepMs;
    const HWND editor = UpperSpinnerEditor(plain);
    ::SetFocus(editor);
    const std::string startText = UpperText(plain);
    for (int k = 0; k < steps && errors.first.empty(); ++k) {
        const bool up = k % 2 == 0;
        const int before = plainPaints.paints[1];
        const double t0 = Now();
        ::PostMessageW(editor, WM_KEYDOWN, up ? VK_UP : VK_DOWN, 1);
        if (!PumpUntil(plain, [&] { return plainPaints.paints[1] > before; })) {
            std::fprintf(stderr, "window_bench: the comparison view was not repainted after a step\n");
            return 1;
        }
        ::GdiFlush();
        stepMs.push_back(Now() - t0);
        ::PostMessageW(editor, WM_KEYUP, up ? VK_UP : VK_DOWN, 0xC0000001);
        const std::string expected = up ? std::to_string(std::stoi(startText) + 1) : startText;
        if (UpperText(plain) != expected) {
            std::fprintf(stderr, "window_bench: a step left the spinner at %s, not %s\n", UpperText(plain).c_str(),
                         expected.c_str());
            return 1;
        }
    }

    // A trial's end, alternating between the plain window and the recording one, so a
    // change of the machine's load falls on both alike.
    std::vector<double> plainEnd, plainShown, recordingEnd, recordingShown;
    auto endTrial = [&](Form1& form, PaintWatch& watch, std::vector<double>& end, std::vector<double>& shown) {
        // A step first, so the trial has something to record.
        const HWND spinner = UpperSpinnerEditor(form);
        ::SetForegroundWindow(form.Handle());
        ::SetFocus(spinner);
        const int stepped = watch.paints[1];
        ::SendMessageW(spinner, WM_KEYDOWN, VK_UP, 1);
        PumpUntil(form, [&] { return watch.paints[1] > stepped; });
        // What the activation and the step left in the queue is handled before the
        // click, not inside its time.
        MSG pending;
        PumpUntil(form, [&] { return !::PeekMessageW(&pending, nullptr, 0, 0, PM_NOREMOVE); });
        const int before[2] = {watch.paints[0], watch.paints[1]};
        const double t0 = Now();
        ::SendMessageW(form.Control("Button1"), BM_CLICK, 0, 0);
        end.push_back(Now() - t0);
        if (!PumpUntil(form, [&] { return watch.paints[0] > before[0] && watch.paints[1] > before[1]; })) return false;
        ::GdiFlush();
        shown.push_back(Now() - t0);
        return true;
    };
    for (int k = 0; k < trials && errors.first.empty(); ++k) {
        if (!endTrial(plain, plainPaints, plainEnd, plainShown) ||
            !endTrial(recording, recordingPaints, recordingEnd, recordingShown)) {
            std::fprintf(stderr, "window_bench: the next trial was not shown after 次の試行\n");
            return 1;
        }
    }
    if (!errors.first.empty()) {
        std::fprintf(stderr, "window_bench: the window showed an error: %s\n", errors.first.c_str());
        return 1;
    }
    const std::size_t rows = session->Recorded();
    if (rows != static_cast<std::size_t>(trials)) {
        std::fprintf(stderr, "window_bench: %zu rows recorded for %d trial ends\n", rows, trials);
        return 1;
    }

    std::printf("ponzo.exe's window in-process: %d spinner steps, %d trial ends each, data file in %s (rows "
                "written: %zu, still queued: %zu)\n\n",
                steps, trials, folder.c_str(), rows, session->File().Pending());
    std::printf("| figure | median | 95th percentile | slowest | target (95th) | holds |\n");
    std::printf("| --- | ---: | ---: | ---: | --- | --- |\n");
    Row("spinner step, Up/Down key → comparison view repainted", stepMs, "", 0);
    Row("trial end without recording, click → handler done", plainEnd, "", 0);
    Row("trial end with recording, click → handler done (row written and flushed)", recordingEnd, "< 16.7 ms", 16.7);
    Row("trial end without recording, click → both views repainted", plainShown, "", 0);
    Row("trial end with recording, click → both views repainted", recordingShown, "< 16.7 ms", 16.7);
    return 0;
}
