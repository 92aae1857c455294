#include "win/icons.h"

#include <optional>

#include "win/fonts.h"
#include "window/look.h"

namespace ponzo::win {

// The close button's glyph from the look's pixels, on olive,
// which the image list draws transparent.
HIMAGELIST CloseGlyph() {
    constexpr COLORREF kOlive = RGB(128, 128, 0);  // no colour of the glyph's own
    const HDC screen = ::GetDC(nullptr);
    const HDC dc = ::CreateCompatibleDC(screen);
    const HBITMAP bitmap = ::CreateCompatibleBitmap(screen, kGlyphSize, kGlyphSize);
    ::ReleaseDC(nullptr, screen);
    const HGDIOBJ oldBitmap = ::SelectObject(dc, bitmap);
    for (int y = 0; y < kGlyphSize; ++y)
        for (int x = 0; x < kGlyphSize; ++x) {
            const std::optional<Rgb> ink = CloseGlyphPixel(x, y);
            ::SetPixelV(dc, x, y, ink ? ToColorRef(*ink) : kOlive);
        }
    ::SelectObject(dc, oldBitmap);
    ::DeleteDC(dc);
    const HIMAGELIST list = ::ImageList_Create(kGlyphSize, kGlyphSize, ILC_COLOR24 | ILC_MASK, 1, 0);
    ::ImageList_AddMasked(list, bitmap, kOlive);
    ::DeleteObject(bitmap);
    return list;
}

}  // namespace ponzo::win
