#pragma once
// The experiment window on Win32's own controls: built from the component table,
// its events wired to the trial handlers through the one guard, and the controls
// handed to the handlers as FormControls, as the Qt window does.
#include <windows.h>

#include <commctrl.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/parameters.h"
#include "procedure/trial_cycle.h"
#include "stimulus/canvas.h"
#include "window/components.h"
#include "window/window_form.h"

namespace ponzo::win {

class ImageView;
class RadioGroup;
class SpinEdit;
class WindowFonts;

class Form1 : public WindowForm {
public:
    // title: the application's, which the task bar shows (see application_).
    Form1(HINSTANCE instance, const std::string& title);
    ~Form1() override;
    Form1(const Form1&) = delete;
    Form1& operator=(const Form1&) = delete;

    HWND Handle() const { return hwnd_; }

    // Shows the window as the program was asked to start: normal, maximised or
    // minimised without activation.
    void Show(int showCommand);
    // Handles the keys the window gives a meaning of its own (Tab, the close
    // button's letter, Enter on a button, the arrows on a radio item); true when the
    // message was taken.
    bool PreTranslate(const MSG& message);
    void UpdateViews() override;
    HWND Control(const std::string& name) const;

    // The controls' names, texts, places (client pixels), visibility and the focus,
    // one line each, for tests.
    std::string Dump() const;

    // FormControls
    std::string FieldText(Field field) const override;
    std::string SpinnerText(Spinner spinner) const override;
    void SetSpinnerTextSilently(Spinner spinner, const std::string& text) override;
    void SetSpinnerWidth(Spinner spinner, int width) override;
    int KindIndex() const override;
    void FocusSpinEdit1() override;
    void FocusButton1() override;

protected:
    void MarkPainted(int view) override;

private:
    // WindowPort (session_port.cpp): the handlers unwired where a change would start
    // a next trial.
    void SetFieldSilently(const Component& field, const std::string& text) override;
    void SetKindSilently(int index) override;
    void SetReadOnly(const Component& control) override;
    // Label32 is raised so its whole text cell shows, shortened in the middle where
    // the room to the client's right edge is too small, the whole path in its tooltip.
    void ShowDataFile(const std::string& fileName, const std::string& path) override;
    void SetCaption(const std::string& caption) override;
    void RunLater(std::function<void()> work) override;
    static void CancelLater();  // the work not yet run, dropped with the window
    void CloseWindow() override { ::SendMessageW(hwnd_, WM_CLOSE, 0, 0); }

    friend void RegisterFormClasses(HINSTANCE instance);
    struct Child {
        const Component* component;
        HWND hwnd = nullptr;
    };
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK ApplicationProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
    void Build();
    void Make(const Component& c, int id);
    void Layout();
    void Command(int code, HWND from);
    void SelectKind(int index);
    void MoveTab(bool backwards);
    void SetActiveControl(HWND control, bool selectAll);
    const Child* ChildOf(HWND hwnd) const;
    const Child& Named(const std::string& name) const;
    HWND Field(ponzo::Field field) const;
    SpinEdit& Spin(Spinner spinner) const;
    int ClientWidth() const;
    int ClientHeight() const;
    void Close();
    void Minimize();

    HINSTANCE instance_;
    // The application window: no size, beneath the window it owns, its caption the
    // application title. The task bar lists unowned windows, so it shows that title
    // while the window keeps its caption; minimising the window minimises it.
    HWND application_ = nullptr;
    HWND hwnd_ = nullptr;
    int dpi_ = 96;
    LayoutScale scale_;
    std::unique_ptr<WindowFonts> fonts_;
    HBRUSH silver_ = nullptr;
    HIMAGELIST glyph_ = nullptr;
    std::vector<Child> controls_;
    std::array<std::unique_ptr<SpinEdit>, 2> spinners_;
    std::array<std::unique_ptr<ImageView>, 2> views_;
    std::unique_ptr<RadioGroup> radioGroup_;
    HWND active_ = nullptr;   // the control that has or gets the focus
    bool wired_ = false;      // building the window runs no handler
    bool closing_ = false;
    std::wstring dataFileName_;  // Label32's whole text, when it names the data file
    HWND tip_ = nullptr;         // its tooltip
};

// Registers the window classes once per process.
void RegisterFormClasses(HINSTANCE instance);

// An edit control (a text field or a spinner's editor).
bool IsEditLike(HWND hwnd);

}  // namespace ponzo::win
