// ponzo.exe: the experiment window on Win32's own controls. A GUI program that runs
// in the process started for it; with session options it records every trial, as
// on Linux.
#include <windows.h>

#include <commctrl.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error_text.h"
#include "platform/files.h"
#include "win/error_box.h"
#include "win/form.h"
#include "win/participant_dialog.h"
#include "win/text.h"
#include "window/dump_file.h"
#include "window/streams_to_box.h"
#include "window/window_program.h"

namespace {

using namespace ponzo;

// How the program was asked to show its window: maximised, or minimised without
// activation (restored later in its normal state); anything else opens it normal.
int ShowCommand() {
    STARTUPINFOW info{};
    info.cb = sizeof info;
    ::GetStartupInfoW(&info);
    if (!(info.dwFlags & STARTF_USESHOWWINDOW)) return SW_SHOWNORMAL;
    switch (info.wShowWindow) {
        case SW_SHOWMAXIMIZED: return SW_SHOWMAXIMIZED;
        case SW_SHOWMINNOACTIVE:
        case SW_SHOWMINIMIZED:
        case SW_MINIMIZE: return SW_SHOWMINNOACTIVE;
        default: return SW_SHOWNORMAL;
    }
}

// For tests: with PONZO_TEST_DUMP naming a file, the form's dump is offered to it
// ten times a second.
struct Dumper {
    static inline win::Form1* form = nullptr;
    static inline std::optional<DumpFile> file;

    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
        if (form && ::IsWindow(form->Handle())) file->Offer(form->Dump());
    }
};

// Shows the form and runs its message loop until it closes.
int Run(win::Form1& form) {
    form.Show(ShowCommand());
    wchar_t dumpPath[MAX_PATH] = {};
    if (::GetEnvironmentVariableW(L"PONZO_TEST_DUMP", dumpPath, MAX_PATH) > 0) {
        Dumper::form = &form;
        Dumper::file.emplace(win::Utf8(dumpPath));
        ::SetTimer(nullptr, 0, 100, Dumper::Tick);
    }
    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (form.PreTranslate(message)) continue;
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    Dumper::form = nullptr;
    return static_cast<int>(message.wParam);
}

}  // namespace

int main(int argc, char** argv) {
    const HINSTANCE instance = ::GetModuleHandleW(nullptr);
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_UPDOWN_CLASS};
    ::InitCommonControlsEx(&controls);
    win::RegisterFormClasses(instance);
    // The title comes from the executable's own name: TRIAL.EXE gives Trial. It
    // captions the error box and the session's boxes.
    const std::string title = ApplicationTitle(platform::ProgramPath());

    const std::vector<std::string> arguments = platform::Utf8Arguments(argc, argv);
    const std::vector<std::string_view> options(arguments.begin() + (arguments.empty() ? 0 : 1), arguments.end());
    StreamsToBox streams([&title](const std::string& text, bool error) {
        ::MessageBoxW(nullptr, win::Wide(text).c_str(), win::Wide(title).c_str(),
                      MB_OK | (error ? MB_ICONERROR : MB_ICONINFORMATION));
    });
    win::MessageErrorBox errorBox;
    WindowSteps<win::Form1> steps{.sessionUi = win::SessionStartUi(title), .box = &errorBox, .run = Run};
    steps.openDisplay = [&title] { return title; };
    steps.startupEnded = [&streams](const std::optional<int>& exitStatus) { streams.Finish(exitStatus); };
    steps.makeForm = [&](const std::string&) {
        auto form = std::make_unique<win::Form1>(instance, title);
        errorBox.owner = form->Handle();
        return form;
    };
    return RunWindowProgram(options, steps);
}
