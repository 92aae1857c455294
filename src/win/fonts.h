#pragma once
// The window's fonts and text colours by the component table's font kinds, and the
// measuring of a label's text in them.
#include <windows.h>

#include <map>
#include <string>

#include "core/color.h"
#include "window/components.h"

namespace ponzo::win {

// One font for each kind at a layout's scale, deleted with the set: the window font's
// height for the window's kinds, the large font's for the spinners.
class WindowFonts {
public:
    explicit WindowFonts(const LayoutScale& scale);
    ~WindowFonts();
    WindowFonts(const WindowFonts&) = delete;
    WindowFonts& operator=(const WindowFonts&) = delete;

    // FontKind::None and any kind without a font of its own take the window font.
    HFONT For(FontKind kind) const;

private:
    std::map<FontKind, HFONT> fonts_;
};

COLORREF ColorFor(FontKind kind);
inline COLORREF ToColorRef(const Rgb& c) { return RGB(c.red, c.green, c.blue); }

// The width of text in the dc's font, in pixels.
int TextWidth(HDC dc, const std::wstring& text);

}  // namespace ponzo::win
