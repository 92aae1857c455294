/*
 * Paints a fixed-size raster in a child window and reports each finished paint to a callback.
 * Register has to run before the first construction, since the constructor creates its window from
 * that class. The constructor hands over the object itself as the creation parameter and Proc
 * works on it from then on, so the object must outlive its window. The raster is held by reference
 * and read again at each paint, so it must live as long.
 */
#include "win/image_view.h"

#include <utility>

#include "win/window_class.h"
#include "window/guard.h"

namespace ponzo::win {
namespace {

constexpr wchar_t kImageClass[] = L"PonzoImage";

}  // namespace

void ImageView::Register(HINSTANCE instance) {
    RegisterWindowClass(instance, kImageClass, Proc);
}

ImageView::ImageView(HWND parent, int id, DWORD style, const Raster& raster, std::function<void(int)> painted, int view)
    : raster_(raster), onPainted_(std::move(painted)), view_(view) {
    const HINSTANCE instance = reinterpret_cast<HINSTANCE>(::GetWindowLongPtrW(parent, GWLP_HINSTANCE));
    // Created at zero size: nothing shows until the window is placed and sized.
    hwnd_ = ::CreateWindowExW(0, kImageClass, L"", style, 0, 0, 0, 0, parent,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, this);
}

LRESULT CALLBACK ImageView::Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    const auto* self = WindowObject<const ImageView>(hwnd, message, lParam);
    if (!self) return ::DefWindowProcW(hwnd, message, wParam, lParam);
    switch (message) {
        case WM_ERASEBKGND:
            return 1;  // the raster covers the whole view
        case WM_PAINT: {
            PAINTSTRUCT ps;
            const HDC dc = ::BeginPaint(hwnd, &ps);
            // One raster pixel on one device pixel: the raster's own rows, top row
            // first (a negative height), never stretched.
            BITMAPINFO info{};
            info.bmiHeader.biSize = sizeof info.bmiHeader;
            info.bmiHeader.biWidth = Raster::kWidth;
            info.bmiHeader.biHeight = -Raster::kHeight;
            info.bmiHeader.biPlanes = 1;
            // A 24-bit DIB has its bytes in blue, green, red order and its rows padded to a
            // multiple of four bytes; the raster's bits must match.
            info.bmiHeader.biBitCount = 24;
            info.bmiHeader.biCompression = BI_RGB;
            ::SetDIBitsToDevice(dc, 0, 0, Raster::kWidth, Raster::kHeight, 0, 0, 0, Raster::kHeight,
                                self->raster_.Bits(), &info, DIB_RGB_COLORS);
            ::EndPaint(hwnd, &ps);
            // Told only after EndPaint, so a time taken in the callback falls after the drawing
            // call.
            if (self->onPainted_) Guarded([self] { self->onPainted_(self->view_); });
            return 0;
        }
        default:
            return ::DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

}  // namespace ponzo::win
