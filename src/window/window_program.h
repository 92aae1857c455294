#pragma once
// ponzo's start, the same in both windows: the command line is read and checked
// before the toolkit opens a display, so that help, version and a bad command line
// need none (their messages and exit status come first, with or without a display);
// then the window's language is set, the display opened, a session started if the
// command line asks for one, the error box installed, and the form built, given its
// session, created and shown. The toolkit's steps are its front end's.
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "window/guard.h"
#include "window/session_start.h"
#include "window/texts.h"

namespace ponzo {

template <class Form>
struct WindowSteps {
    // Opens the display; the application title, from the executable's name, which
    // captions the error box and the session's boxes.
    std::function<std::string()> openDisplay{};
    // The participant dialog and the screen, for a session's start.
    SessionStartUi sessionUi{};
    // Start-up has said what it says; exitStatus set: the program ends with it.
    std::function<void(const std::optional<int>& exitStatus)> startupEnded = [](const std::optional<int>&) {};
    // The real error box, and the form built with the box owned by it.
    ErrorBox* box = nullptr;
    std::function<std::unique_ptr<Form>(const std::string& title)> makeForm{};
    // Shows the form and runs until it closes; the exit status.
    std::function<int(Form& form)> run{};
};

// args: the command line after the program's name, without the toolkit's own
// options.
template <class Form>
int RunWindowProgram(std::span<const std::string_view> args, const WindowSteps<Form>& steps) {
    SessionRequest request = ReadSessionRequest(args, true);
    if (request.exitStatus) {
        steps.startupEnded(request.exitStatus);
        return *request.exitStatus;
    }
    SetWindowLanguage(request.options.english ? Language::English : Language::Japanese);
    const std::string title = steps.openDisplay();
    // Without session options the window runs as always and records nothing.
    const SessionStart start = StartSession(request, steps.sessionUi);
    steps.startupEnded(start.exitStatus);
    if (start.exitStatus) return *start.exitStatus;

    InstallErrorBox(steps.box, title);
    const std::unique_ptr<Form> form = steps.makeForm(title);
    SetAfterHandler([&form] { form->UpdateViews(); });
    if (start.session) form->AttachSession(*start.session);
    form->RunFormCreate();
    return steps.run(*form);
}

}  // namespace ponzo
