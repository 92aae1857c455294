#include "win/fonts.h"

#include "win/text.h"
#include "window/look.h"
#include "window/texts.h"

namespace ponzo::win {
namespace {

// The face the window asks for, the first of the look's: Windows has it under this
// name and the next; GDI takes one face, and falls back by its own rules.
HFONT MakeFont(int height) {
    return ::CreateFontW(-height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, SHIFTJIS_CHARSET, OUT_DEFAULT_PRECIS,
                         CLIP_DEFAULT_PRECIS, NONANTIALIASED_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                         Wide(kFaces[0]).c_str());
}

}  // namespace

WindowFonts::WindowFonts(const LayoutScale& scale) {
    for (FontKind kind : {FontKind::Window, FontKind::Blue, FontKind::Teal}) fonts_[kind] = MakeFont(scale.fontHeight);
    fonts_[FontKind::Large] = MakeFont(scale(kLargeFontHeight));
}

WindowFonts::~WindowFonts() {
    for (const auto& [kind, font] : fonts_) ::DeleteObject(font);
}

HFONT WindowFonts::For(FontKind kind) const {
    const auto it = fonts_.find(kind);
    return it != fonts_.end() ? it->second : fonts_.at(FontKind::Window);
}

COLORREF ColorFor(FontKind kind) {
    const std::optional<Rgb> color = TextColor(kind);
    return color ? ToColorRef(*color) : ::GetSysColor(COLOR_WINDOWTEXT);
}

int TextWidth(HDC dc, const std::wstring& text) {
    SIZE extent{};
    ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    return extent.cx;
}

}  // namespace ponzo::win
