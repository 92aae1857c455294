#pragma once
// The experiment window on Win32's own controls: the shared Form1's controls made
// as child windows, their notifications and keys handed to it, and Win32's ways of
// doing what a session asks.
#include <windows.h>

#include <commctrl.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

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
    // Hands the window's keys to the shared form before the focused control sees
    // them; true when the message was taken.
    bool PreTranslate(const MSG& message);

    // The window's caption, place and state, the task bar's entry, every control and
    // the data file's tooltip, one line each, for tests.
    std::string Dump() const;

    void SetSpinnerWidth(Spinner spinner, int width) override;
    int KindIndex() const override;

protected:
    void Repaint(int view) override;

private:
    // The shared form's controls, as child windows.
    void Make(const Component& c, const std::string& text, const std::array<std::string, 2>& items) override;
    void Place(Control c, const Box& box) override;
    Box Bounds(Control c) const override;
    bool Visible(Control c) const override { return ::IsWindowVisible(HwndOf(c)) != FALSE; }
    int CaptionWidth(const Component& c, std::string_view text) const override;
    int TextWidth(const Component& c, std::string_view text) override;
    std::string Text(Control c) const override;
    void SetTextSilently(const Component& c, const std::string& text) override;
    void SetToolTip(const Component& c, const std::string& text) override;
    void Focus(Control c, bool byTab) override;
    std::optional<Control> FocusedControl() const override { return ControlOf(::GetFocus()); }
    bool CanFocus(Control c) const override { return ::IsWindowEnabled(HwndOf(c)) != FALSE; }
    void Click(Control c) override;

    // WindowPort (session_port.cpp): Win32's ways.
    void SetKindSilently(int index) override;
    void SetReadOnly(const Component& control) override;
    void SetCaption(const std::string& caption) override;
    void RunLater(std::function<void()> work) override;
    static void CancelLater();  // the work not yet run, dropped with the window
    void CloseWindow() override { ::SendMessageW(hwnd_, WM_CLOSE, 0, 0); }

    friend void RegisterFormClasses(HINSTANCE instance);
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK ApplicationProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
    // The layout for the window's dpi, its fonts made for it.
    void Relayout();
    void Command(int code, HWND from);
    void SelectKind(int index);
    void SetActiveControl(HWND control, bool selectAll);
    // A control's window (a spinner's frame), and the control a window (a spinner's
    // edit too) belongs to.
    HWND HwndOf(Control c) const;
    std::optional<Control> ControlOf(HWND hwnd) const;
    SpinEdit& Spin(const Component& c) const;
    void Minimize();

    HINSTANCE instance_;
    // The application window: no size, beneath the window it owns, its caption the
    // application title. The task bar lists unowned windows, so it shows that title
    // while the window keeps its caption; minimising the window minimises it.
    HWND application_ = nullptr;
    HWND hwnd_ = nullptr;
    int dpi_ = 96;
    std::unique_ptr<WindowFonts> fonts_;
    mutable std::unique_ptr<WindowFonts> captionFonts_;  // at 96 dpi, made for an English window
    HBRUSH silver_ = nullptr;
    HIMAGELIST glyph_ = nullptr;
    std::vector<std::pair<const Component*, HWND>> controls_;
    std::array<std::unique_ptr<SpinEdit>, 2> spinners_;
    std::array<std::unique_ptr<ImageView>, 2> views_;
    std::unique_ptr<RadioGroup> radioGroup_;
    HWND active_ = nullptr;   // the control that has or gets the focus
    bool wired_ = false;      // building the window runs no handler
    bool closing_ = false;
    HWND tip_ = nullptr;      // the data file label's tooltip
};

// Registers the window classes once per process.
void RegisterFormClasses(HINSTANCE instance);

// An edit control (a text field or a spinner's editor).
bool IsEditLike(HWND hwnd);

}  // namespace ponzo::win
