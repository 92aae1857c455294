#pragma once
// The one boundary between the window toolkit and the program's own code. Every
// place where the toolkit calls in (a Qt slot, event override or timer; a Win32
// window procedure) goes through Guarded: an Exception raised inside ends the whole
// chain of handlers and is shown in the error box; it never crosses Qt's signal and
// event machinery or Windows' message dispatch.
#include <functional>
#include <string>

namespace ponzo {

// Shows an error to the user. The real one is a modal message box; tests install
// one that records what it was asked to show.
class ErrorBox {
public:
    virtual ~ErrorBox() = default;
    // caption: the application title; text: the message with its full stop.
    virtual void Show(const std::string& caption, const std::string& text) = 0;
    // A message that is no error (a session's end), with the information icon.
    virtual void Inform(const std::string& caption, const std::string& text) { Show(caption, text); }
};

// The box and caption used by Guarded; the box is not owned.
void InstallErrorBox(ErrorBox* box, std::string caption);

// Work to do after every guarded entry, such as repainting the stimulus views.
void SetAfterHandler(std::function<void()> after);

// Shows a message in the installed box, as an error of the program is shown.
void ShowErrorBox(const std::string& message);

// Shows a message that is no error in the installed box, as it is; returns once it
// is dismissed.
void ShowInformationBox(const std::string& text);

// Runs body; returns false when it raised an Exception, which has then been shown.
bool Guarded(const std::function<void()>& body);

}  // namespace ponzo
