#pragma once
// The spinner on Win32: a borderless EDIT and two arrow buttons of our own inside a
// sunken border. Not the common up-down control: that one steps when an arrow is
// pressed and keeps its own repeat timing, while ours steps on the release over the
// arrow and repeats after 400 ms every 100 ms, and the layout that hides the number
// at 21 pixels is fixed to the pixel. What it does is SpinnerControl's; the windows
// here only report their messages to it and carry out what it asks.
#include <windows.h>

#include <functional>
#include <string>

#include "window/spinner_model.h"

namespace ponzo::win {

class SpinEdit : private SpinnerFront {
public:
    // Registers the window classes once per process.
    static void Register(HINSTANCE instance);

    SpinEdit(HWND parent, int id, int left, int top, int width, int height, const std::wstring& text);
    ~SpinEdit() override;
    SpinEdit(const SpinEdit&) = delete;
    SpinEdit& operator=(const SpinEdit&) = delete;

    HWND Handle() const { return frame_; }
    HWND Editor() const { return editor_; }

    // Runs once for every change of the text the user makes (typing, deleting,
    // pasting, cutting, undoing), inside the guard.
    std::function<void()> onChange;
    // A step by an arrow key or arrow button, inside the guard; false when it
    // raised an error.
    std::function<bool(int delta)> onStep;

    std::wstring Text() const;
    void SetTextSilently(const std::wstring& text);
    void SetFont(HFONT font);
    // Moves and resizes the whole spinner; the inside follows.
    void Place(int left, int top, int width, int height);
    void SetWidth(int width);
    void FocusAndSelectAll() override;

private:
    static LRESULT CALLBACK FrameProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK ArrowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK EditorProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR self);
    LRESULT ArrowMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    bool Step(int delta) override { return !onStep || onStep(delta); }
    void RunChange() override;
    void Beep() override { ::MessageBeep(MB_OK); }
    void StartTimer(SpinArrow arrow, int ms) override;
    void PressEnded(SpinArrow arrow) override;
    void ShowArrow(SpinArrow arrow, bool) override { ::InvalidateRect(Arrow(arrow), nullptr, FALSE); }
    HWND Arrow(SpinArrow arrow) const { return arrow == SpinArrow::Up ? up_ : down_; }
    void Relayout();
    void PlaceText(bool resized);
    void ScrollToStart();
    std::u32string DecimalPoint() const;

    HWND frame_ = nullptr;
    HWND editor_ = nullptr;
    HWND up_ = nullptr;
    HWND down_ = nullptr;
    bool silent_ = false;
    int width_ = 0, height_ = 0;  // the outer size
    int lead_ = 0;                // how far left of the text area the text starts
    SpinnerControl control_{*this};
};

}  // namespace ponzo::win
