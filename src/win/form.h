#pragma once
// The experiment window on Win32's own controls: built from the component table,
// its events wired to the trial handlers through the one guard, and the controls
// handed to the handlers as FormControls, as the Qt window does.
#include <windows.h>

#include <commctrl.h>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/parameters.h"
#include "procedure/trial_cycle.h"
#include "stimulus/canvas.h"
#include "window/components.h"

namespace ponzo::win {

class SpinEdit;

class Form1 : public FormControls {
public:
    explicit Form1(HINSTANCE instance);
    ~Form1() override;
    Form1(const Form1&) = delete;
    Form1& operator=(const Form1&) = delete;

    HWND Handle() const { return hwnd_; }
    TrialCycle& Trial() { return trial_; }

    // Runs the start-up trial; an error is shown and start-up goes on.
    void RunFormCreate();
    // Shows the window as the program was asked to start: normal, maximised or
    // minimised without activation.
    void Show(int showCommand);
    // Handles the keys the window gives a meaning of its own (Tab, the close
    // button's letter, Enter on a button, the arrows on a radio item); true when the
    // message was taken.
    bool PreTranslate(const MSG& message);
    // Repaints the views whose rasters were painted since.
    void UpdateViews();

    // What a session needs besides FormControls.
    HWND Control(const std::string& name) const;
    std::string ParameterText(Parameter parameter) const;
    void SetFieldTextSilently(const Component& field, const std::string& text);
    void SetKindSilently(int index);
    void SetReadOnly(const Component& control);
    void SetCaption(const std::string& caption);
    // The label that says nothing is saved names the data file instead: raised so its
    // whole text cell shows, shortened in the middle where the room to the client's
    // right edge is too small, the whole path in its tooltip.
    void SetLabel32(const std::string& fileName, const std::string& path);
    const Raster& ComparisonRaster() const { return raster2_; }
    // Told as the window closes, before it goes.
    std::function<void()> onClosing;
    // Told as a view paints (0 test, 1 comparison), and as the background field is
    // left for another control or settled with Enter.
    std::function<void(int view)> onViewPainted;
    std::function<void()> onBackgroundSettled;

    // The controls' names, texts, places (client pixels), visibility and the focus,
    // one line each, for tests.
    std::string Dump() const;

    // FormControls
    std::string FieldText(Field field) const override;
    std::string SpinnerText(Spinner spinner) const override;
    void SetSpinnerTextSilently(Spinner spinner, const std::string& text) override;
    void SetSpinnerWidth(Spinner spinner, int width) override;
    int KindIndex() const override { return kind_; }
    Canvas& TestCanvas() override;
    Canvas& ComparisonCanvas() override;
    const Raster& TestRaster() const override { return raster1_; }
    void FocusSpinEdit1() override;
    void FocusButton1() override;

private:
    friend void RegisterFormClasses(HINSTANCE instance);
    struct Child;
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK ImageProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
    void Build();
    void Layout();
    std::map<FontKind, HFONT> MakeFonts();
    void Command(int id, int code, HWND from);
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

    HINSTANCE instance_;
    HWND hwnd_ = nullptr;
    int dpi_ = 96;
    LayoutScale scale_;
    std::map<FontKind, HFONT> fonts_;
    HBRUSH silver_ = nullptr;
    HIMAGELIST glyph_ = nullptr;
    std::vector<std::unique_ptr<Child>> controls_;
    std::array<std::unique_ptr<SpinEdit>, 2> spinners_;
    std::array<HWND, 2> kindItems_{};
    int kind_ = 0;
    HWND active_ = nullptr;   // the control that has or gets the focus
    bool wired_ = false;      // building the window runs no handler
    bool closing_ = false;
    std::wstring dataFileName_;  // Label32's whole text, when it names the data file
    HWND tip_ = nullptr;         // its tooltip
    std::array<bool, 2> dirty_{};  // the views whose rasters changed since their last paint
    Raster raster1_, raster2_;
    Canvas canvas1_{raster1_}, canvas2_{raster2_};
    TrialCycle trial_{*this};
};

// Registers the window classes once per process.
void RegisterFormClasses(HINSTANCE instance);

}  // namespace ponzo::win
