#include "win/icons.h"

#include <initializer_list>

namespace ponzo::win {

// The close button's glyph, 18 x 18: an open door under a green lamp, on olive,
// which the image list draws transparent.
HIMAGELIST CloseGlyph() {
    constexpr int kSize = 18;
    constexpr COLORREF kOlive = RGB(128, 128, 0);
    const HDC screen = ::GetDC(nullptr);
    const HDC dc = ::CreateCompatibleDC(screen);
    const HBITMAP bitmap = ::CreateCompatibleBitmap(screen, kSize, kSize);
    ::ReleaseDC(nullptr, screen);
    const HGDIOBJ oldBitmap = ::SelectObject(dc, bitmap);
    const HBRUSH olive = ::CreateSolidBrush(kOlive);
    const RECT all{0, 0, kSize, kSize};
    ::FillRect(dc, &all, olive);
    const HGDIOBJ oldPen = ::SelectObject(dc, ::GetStockObject(BLACK_PEN));
    const HBRUSH frame = ::CreateSolidBrush(RGB(128, 128, 128));
    const HBRUSH leaf = ::CreateSolidBrush(RGB(128, 64, 0));
    const HBRUSH lamp = ::CreateSolidBrush(RGB(0, 200, 0));
    const HGDIOBJ oldBrush = ::SelectObject(dc, frame);
    ::Rectangle(dc, 4, 5, 14, 18);
    ::SelectObject(dc, leaf);
    const POINT door[] = {{4, 5}, {9, 7}, {9, 17}, {4, 17}};
    ::Polygon(dc, door, 4);
    ::SelectObject(dc, lamp);
    ::Ellipse(dc, 6, 0, 11, 5);
    ::SelectObject(dc, oldBrush);
    ::SelectObject(dc, oldPen);
    ::SelectObject(dc, oldBitmap);
    ::DeleteDC(dc);
    for (HBRUSH b : {olive, frame, leaf, lamp}) ::DeleteObject(b);
    const HIMAGELIST list = ::ImageList_Create(kSize, kSize, ILC_COLOR24 | ILC_MASK, 1, 0);
    ::ImageList_AddMasked(list, bitmap, kOlive);
    ::DeleteObject(bitmap);
    return list;
}

}  // namespace ponzo::win
