#pragma once
// Shows a stimulus raster unscaled: one raster pixel on one device pixel, whatever
// the window's dpi.
#include <windows.h>

#include <functional>

#include "stimulus/canvas.h"

namespace ponzo::win {

class ImageView {
public:
    // Registers the window class once per process.
    static void Register(HINSTANCE instance);

    // style: the child window's; painted is told, inside the guard, each time the
    // view has painted, with view.
    ImageView(HWND parent, int id, DWORD style, const Raster& raster, std::function<void(int view)> painted, int view);
    ImageView(const ImageView&) = delete;
    ImageView& operator=(const ImageView&) = delete;

    HWND Handle() const { return hwnd_; }

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    HWND hwnd_ = nullptr;
    const Raster& raster_;
    std::function<void(int)> onPainted_;
    int view_;
};

}  // namespace ponzo::win
