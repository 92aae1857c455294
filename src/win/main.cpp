// ponzo.exe: the experiment window on Win32's own controls. A GUI program that runs
// in the process started for it; with session options it records every trial, as
// on Linux.
#include <windows.h>

#include <commctrl.h>

#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/error_text.h"
#include "platform/files.h"
#include "win/form.h"
#include "win/error_box.h"
#include "win/participant_dialog.h"
#include "win/text.h"
#include "window/guard.h"
#include "window/session_start.h"
#include "window/texts.h"

namespace {

using namespace ponzo;

std::string ExecutablePath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n < path.size()) {
            path.resize(n);
            return win::Utf8(path);
        }
        path.resize(path.size() * 2);
    }
}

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

// For tests: with PONZO_TEST_DUMP naming a file, the controls' names, places, texts
// and the focus are written there whenever they change, checked ten times a second.
struct Dumper {
    static inline win::Form1* form = nullptr;
    static inline std::string path;
    static inline std::string last;

    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
        if (!form || !::IsWindow(form->Handle())) return;
        std::string now = form->Dump();
        if (now == last) return;
        if (platform::SaveReplacing(path, now) == platform::SaveResult::Saved) last = std::move(now);
    }
};

// What start-up writes to the standard streams (help, a bad command line, a data
// file in use) is also shown in a box: a GUI program's streams go nowhere unless
// redirected.
class StreamsToBox {
public:
    StreamsToBox() : out_(std::cout.rdbuf(outText_.rdbuf())), err_(std::cerr.rdbuf(errText_.rdbuf())) {}
    ~StreamsToBox() { Restore(); }

    // Passes the text on to the real streams and, when the program ends here, shows it.
    void Finish(const std::string& title, const std::optional<int>& exitStatus) {
        Restore();
        const std::string out = outText_.str(), err = errText_.str();
        std::cout << out << std::flush;
        std::cerr << err << std::flush;
        if (!exitStatus || (out.empty() && err.empty())) return;
        const std::string text = *exitStatus == 0 ? out + err : err + out;
        ::MessageBoxW(nullptr, win::Wide(text).c_str(), win::Wide(title).c_str(),
                      MB_OK | (*exitStatus == 0 ? MB_ICONINFORMATION : MB_ICONERROR));
    }

private:
    void Restore() {
        if (!out_) return;
        std::cout.rdbuf(out_);
        std::cerr.rdbuf(err_);
        out_ = err_ = nullptr;
    }

    std::ostringstream outText_, errText_;
    std::streambuf* out_;
    std::streambuf* err_;
};

}  // namespace

int main(int argc, char** argv) {
    const HINSTANCE instance = ::GetModuleHandleW(nullptr);
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_UPDOWN_CLASS};
    ::InitCommonControlsEx(&controls);
    win::RegisterFormClasses(instance);
    // The title comes from the executable's own name: TRIAL.EXE gives Trial. It
    // captions the error box and the session's boxes.
    const std::string title = ApplicationTitle(ExecutablePath());

    const std::vector<std::string> arguments = platform::Utf8Arguments(argc, argv);
    const std::vector<std::string_view> options(arguments.begin() + (arguments.empty() ? 0 : 1), arguments.end());
    SessionStart start;
    {
        StreamsToBox streams;
        SessionRequest request = ReadSessionRequest(options, true);
        SetWindowLanguage(request.options.english ? Language::English : Language::Japanese);
        if (!request.exitStatus) start = StartSession(request, win::SessionStartUi(title));
        const std::optional<int> exitStatus = request.exitStatus ? request.exitStatus : start.exitStatus;
        streams.Finish(title, exitStatus);
        if (exitStatus) return *exitStatus;
    }

    win::MessageErrorBox errorBox;
    InstallErrorBox(&errorBox, title);
    win::Form1 form(instance, title);
    errorBox.owner = form.Handle();
    SetAfterHandler([&form] { form.UpdateViews(); });
    if (start.session) form.AttachSession(*start.session);
    form.RunFormCreate();
    form.Show(ShowCommand());

    wchar_t dumpPath[MAX_PATH] = {};
    if (::GetEnvironmentVariableW(L"PONZO_TEST_DUMP", dumpPath, MAX_PATH) > 0) {
        Dumper::form = &form;
        Dumper::path = win::Utf8(dumpPath);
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
