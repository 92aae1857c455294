#include "win/form.h"

#include <commctrl.h>

#include <algorithm>
#include <sstream>
#include <stdexcept>
#include <string_view>

#include "core/convert.h"
#include "win/spin_edit.h"
#include "win/text.h"
#include "window/guard.h"
#include "window/look.h"
#include "window/texts.h"

namespace ponzo::win {
namespace {

constexpr wchar_t kFormClass[] = L"PonzoForm1";
constexpr wchar_t kImageClass[] = L"PonzoImage";
constexpr COLORREF kSilver = RGB(192, 192, 192);
constexpr int kFirstId = 1000;
constexpr int kKindItemId = 2000;
// The radio items inside their group, at 96 dpi: as the Qt window places them.
constexpr int kItemLeft = 10;
constexpr int kFirstItemTop = 28;
constexpr int kItemPitch = 30;
constexpr int kItemHeight = 26;

// The face the window asks for; Windows has it under this name and "MS PGothic".
constexpr wchar_t kFace[] = L"ＭＳ Ｐゴシック";

COLORREF ColorFor(FontKind kind) {
    switch (kind) {
        case FontKind::Blue: return RGB(0, 0, 255);
        case FontKind::Teal: return RGB(0, 128, 128);
        case FontKind::Large: return RGB(0, 0, 0);
        default: return ::GetSysColor(COLOR_WINDOWTEXT);
    }
}

bool IsEditLike(HWND hwnd) {
    wchar_t name[16] = {};
    ::GetClassNameW(hwnd, name, 16);
    return std::wstring_view(name) == L"Edit" || std::wstring_view(name) == L"EDIT";
}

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

int TextWidth(HDC dc, const std::wstring& text) {
    SIZE extent{};
    ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    return extent.cx;
}

// The text in the dc's font shortened in the middle to fit width pixels: as much of
// its head and tail as fits around an ellipsis, the head one character longer when
// they cannot be equal. DrawText's ellipses cut a path at its folders or its end.
std::wstring ElideMiddle(HDC dc, const std::wstring& text, int width) {
    if (TextWidth(dc, text) <= width) return text;
    auto kept = [&text](std::size_t keep) {
        std::size_t head = (keep + 1) / 2;
        std::size_t tail = text.size() - (keep - head);
        // A character beyond the BMP stays whole or goes whole.
        auto high = [](wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; };
        auto low = [](wchar_t c) { return c >= 0xDC00 && c <= 0xDFFF; };
        if (head > 0 && high(text[head - 1])) --head;
        if (tail < text.size() && low(text[tail])) ++tail;
        return text.substr(0, head) + L'\u2026' + text.substr(tail);
    };
    // The most characters kept that still fit; none kept leaves the ellipsis.
    std::size_t fits = 0, tooMany = text.size();
    while (tooMany - fits > 1) {
        const std::size_t keep = fits + (tooMany - fits) / 2;
        (TextWidth(dc, kept(keep)) <= width ? fits : tooMany) = keep;
    }
    return kept(fits);
}

// A caption in the window's language, fitted into its box, measured in its font at
// 96 dpi as the table's sizes are.
std::string Caption(const Component& c, const char* japanese) {
    if (WindowLanguage() == Language::Japanese) return japanese;
    const HDC dc = ::CreateCompatibleDC(nullptr);
    const HFONT font = ::CreateFontW(-FontHeight(c.font), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, SHIFTJIS_CHARSET,
                                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, NONANTIALIASED_QUALITY,
                                     DEFAULT_PITCH | FF_DONTCARE, kFace);
    const HGDIOBJ old = ::SelectObject(dc, font);
    std::string text = CaptionFitting(japanese, c, [dc](std::string_view t) { return TextWidth(dc, Wide(t)); });
    ::SelectObject(dc, old);
    ::DeleteObject(font);
    ::DeleteDC(dc);
    return text;
}

struct ImageData {
    const Raster* raster;
    std::function<void(int)>* painted;
    int view;
};

}  // namespace

struct Form1::Child {
    const Component* component;
    HWND hwnd = nullptr;
    int id = 0;
    ImageData image{};
};

void RegisterFormClasses(HINSTANCE instance) {
    WNDCLASSEXW form{};
    form.cbSize = sizeof form;
    form.lpfnWndProc = Form1::WindowProc;
    form.hInstance = instance;
    form.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    form.hbrBackground = nullptr;  // painted silver in WM_ERASEBKGND
    form.hIcon = ::LoadIconW(instance, MAKEINTRESOURCEW(1));
    form.lpszClassName = kFormClass;
    ::RegisterClassExW(&form);

    WNDCLASSEXW image{};
    image.cbSize = sizeof image;
    image.lpfnWndProc = Form1::ImageProc;
    image.hInstance = instance;
    image.lpszClassName = kImageClass;
    ::RegisterClassExW(&image);

    SpinEdit::Register(instance);
}

Form1::Form1(HINSTANCE instance) : instance_(instance) {
    silver_ = ::CreateSolidBrush(kSilver);
    hwnd_ = ::CreateWindowExW(0, kFormClass, Wide(Say(kCaption)).c_str(), WS_OVERLAPPEDWINDOW, kWindowLeft,
                              kWindowTop, kClientWidth, kClientHeight, nullptr, nullptr, instance, this);
    if (!hwnd_) throw std::runtime_error("the window could not be created");
    dpi_ = static_cast<int>(::GetDpiForWindow(hwnd_));
    // Build everything with its initial values first, then wire: building the
    // window runs no handler.
    Build();
    Layout();
    for (Spinner s : {Spinner::SpinEdit1, Spinner::SpinEdit2}) {
        Spin(s).onChange = [this, s] {
            if (wired_) Guarded([this, s] { trial_.SpinnerChanged(s); });
        };
        Spin(s).onStep = [this, s](int delta) { return Guarded([this, s, delta] { trial_.StepSpinner(s, delta); }); };
    }
    wired_ = true;
}

Form1::~Form1() {
    for (auto& spin : spinners_) spin.reset();
    if (hwnd_ && ::IsWindow(hwnd_)) {
        ::SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
        ::DestroyWindow(hwnd_);
    }
    for (auto& [kind, font] : fonts_) ::DeleteObject(font);
    ::DeleteObject(silver_);
    if (glyph_) ::ImageList_Destroy(glyph_);
}

void Form1::Build() {
    // Children stack in the order they are made, the first on top: the controls
    // first, then the labels and images beneath them, so that a widened spinner
    // covers the label beside it.
    auto make = [this](const Component& c, int index) {
        auto control = std::make_unique<Child>();
        control->component = &c;
        control->id = kFirstId + index;
        const HMENU id = reinterpret_cast<HMENU>(static_cast<INT_PTR>(control->id));
        const std::wstring text = Wide(Caption(c, c.text));
        const DWORD child = WS_CHILD | WS_CLIPSIBLINGS | (c.visible ? WS_VISIBLE : 0);
        switch (c.kind) {
            case ComponentKind::Label:
                control->hwnd = ::CreateWindowExW(0, L"STATIC", text.c_str(), child | SS_LEFT | SS_NOPREFIX, 0, 0, 0, 0,
                                                  hwnd_, id, instance_, nullptr);
                break;
            case ComponentKind::Edit:
                control->hwnd = ::CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", text.c_str(),
                                                  child | ES_LEFT | ES_AUTOHSCROLL, 0, 0, 0, 0, hwnd_, id, instance_,
                                                  nullptr);
                break;
            case ComponentKind::Button:
            case ComponentKind::CloseButton:
                control->hwnd = ::CreateWindowExW(0, L"BUTTON", text.c_str(), child | BS_PUSHBUTTON | BS_NOTIFY, 0, 0, 0,
                                                  0, hwnd_, id, instance_, nullptr);
                if (c.kind == ComponentKind::CloseButton) {
                    // The glyph left of the caption, 4 pixels apart.
                    glyph_ = CloseGlyph();
                    BUTTON_IMAGELIST images{glyph_, {0, 0, 4, 0}, BUTTON_IMAGELIST_ALIGN_LEFT};
                    ::SendMessageW(control->hwnd, BCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(&images));
                }
                break;
            case ComponentKind::Spinner: {
                const std::size_t which = std::string_view(c.name) == "SpinEdit1" ? 0 : 1;
                spinners_[which] = std::make_unique<SpinEdit>(hwnd_, control->id, 0, 0, c.width, c.height, text);
                control->hwnd = spinners_[which]->Handle();
                break;
            }
            case ComponentKind::RadioGroup:
                // The items above their frame. Plain radio buttons, checked by us:
                // the selection changes only when the other item is chosen.
                for (int i = 0; i < 2; ++i) {
                    kindItems_[static_cast<std::size_t>(i)] = ::CreateWindowExW(
                        0, L"BUTTON", Wide(Caption(c, kKindItems[i])).c_str(), child | BS_RADIOBUTTON | BS_NOTIFY, 0, 0, 0, 0,
                        hwnd_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kKindItemId + i)), instance_, nullptr);
                }
                control->hwnd = ::CreateWindowExW(0, L"BUTTON", text.c_str(), child | BS_GROUPBOX, 0, 0, 0, 0, hwnd_, id,
                                                  instance_, nullptr);
                break;
            case ComponentKind::Image: {
                const bool test = std::string_view(c.name) == "Image1";
                control->image = ImageData{test ? &raster1_ : &raster2_, &onViewPainted, test ? 0 : 1};
                control->hwnd = ::CreateWindowExW(0, kImageClass, L"", child, 0, 0, 0, 0, hwnd_, id, instance_,
                                                  &control->image);
                break;
            }
            case ComponentKind::SaveDialog:
                return;  // never opened: saving takes its path from Edit3 alone
        }
        controls_.push_back(std::move(control));
    };
    const auto components = Components();
    for (int pass = 0; pass < 2; ++pass)
        for (std::size_t i = 0; i < components.size(); ++i) {
            const Component& c = components[i];
            const bool beneath = c.kind == ComponentKind::Label || c.kind == ComponentKind::Image;
            if (beneath == (pass == 1)) make(c, static_cast<int>(i));
        }
    // The kind the parameter table starts with; nothing is wired yet.
    kind_ = ParseInteger(DefaultText(Parameter::Kind));
    SetKindSilently(kind_);
    active_ = spinners_[0]->Editor();
    for (const char* name : {"Button1", "Button3", "Button4", "Button5", "BitBtn1", "Edit6", "Image1", "Image2"})
        (void)Named(name);  // the table has every control the window wires
}

// The fonts for the layout's scale; the old ones are deleted once no control holds them.
std::map<FontKind, HFONT> Form1::MakeFonts() {
    std::map<FontKind, HFONT> old = std::move(fonts_);
    fonts_.clear();
    auto make = [](int height) {
        return ::CreateFontW(-height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, SHIFTJIS_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, NONANTIALIASED_QUALITY, DEFAULT_PITCH | FF_DONTCARE, kFace);
    };
    for (FontKind kind : {FontKind::Window, FontKind::Blue, FontKind::Teal})
        fonts_[kind] = make(scale_.fontHeight);
    fonts_[FontKind::Large] = make(scale_(kLargeFontHeight));
    return old;
}

int Form1::ClientWidth() const { return scale_(kClientWidth); }
int Form1::ClientHeight() const { return scale_(kClientHeight); }

// Places every control for the window's dpi. Positions and sizes are the table's
// at 96 dpi, scaled by the layout rule; the images stay 400 x 400 device pixels,
// one raster pixel on one device pixel; the spinners keep the width the handlers
// gave them.
void Form1::Layout() {
    scale_ = LayoutScaleForDpi(dpi_);
    const std::map<FontKind, HFONT> oldFonts = MakeFonts();
    const auto& s = scale_;
    HDC dc = ::GetDC(hwnd_);
    for (const auto& control : controls_) {
        const Component& c = *control->component;
        HWND w = control->hwnd;
        const HFONT font = fonts_.count(c.font) ? fonts_[c.font] : fonts_[FontKind::Window];
        const UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
        switch (c.kind) {
            case ComponentKind::Image:
                ::SetWindowPos(w, nullptr, s(c.left), s(c.top), Raster::kWidth, Raster::kHeight, flags);
                break;
            case ComponentKind::Spinner: {
                SpinEdit& spin = Spin(std::string_view(c.name) == "SpinEdit1" ? Spinner::SpinEdit1 : Spinner::SpinEdit2);
                RECT r;
                ::GetWindowRect(w, &r);
                spin.SetFont(font);
                spin.Place(s(c.left), s(c.top), r.right - r.left, s(c.height));
                break;
            }
            case ComponentKind::Label: {
                // A label's width follows its text in the face actually used.
                ::SendMessageW(w, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
                const HGDIOBJ old = ::SelectObject(dc, font);
                int top = s(c.top);
                if (!dataFileName_.empty() && std::string_view(c.name) == "Label32") {
                    // The data file's name: at the table's place the window's foot
                    // cuts off the glyphs' descent, and with it the name's
                    // underscores. It is shortened again for each font, as the dpi
                    // changes.
                    top = std::min(top, ClientHeight() - s(c.height));
                    ::SetWindowTextW(w, ElideMiddle(dc, dataFileName_, ClientWidth() - s(c.left)).c_str());
                }
                int width = TextWidth(dc, WindowText(w));
                // An English caption never runs into the control beside it.
                if (WindowLanguage() != Language::Japanese) width = std::min(width, s(CaptionRoom(c)));
                ::SelectObject(dc, old);
                ::SetWindowPos(w, nullptr, s(c.left), top, width, s(c.height), flags);
                break;
            }
            case ComponentKind::RadioGroup:
                ::SendMessageW(w, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
                ::SetWindowPos(w, nullptr, s(c.left), s(c.top), s(c.width), s(c.height), flags);
                for (int i = 0; i < 2; ++i) {
                    HWND item = kindItems_[static_cast<std::size_t>(i)];
                    ::SendMessageW(item, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
                    ::SetWindowPos(item, nullptr, s(c.left + kItemLeft), s(c.top + kFirstItemTop + i * kItemPitch),
                                   s(c.width - 2 * kItemLeft), s(kItemHeight), flags);
                }
                break;
            default:
                ::SendMessageW(w, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
                ::SetWindowPos(w, nullptr, s(c.left), s(c.top), s(c.width), s(c.height), flags);
                break;
        }
    }
    ::ReleaseDC(hwnd_, dc);
    for (const auto& [kind, font] : oldFonts) ::DeleteObject(font);
    RECT outer{0, 0, ClientWidth(), ClientHeight()};
    ::AdjustWindowRectExForDpi(&outer, static_cast<DWORD>(::GetWindowLongPtrW(hwnd_, GWL_STYLE)), FALSE,
                               static_cast<DWORD>(::GetWindowLongPtrW(hwnd_, GWL_EXSTYLE)), static_cast<UINT>(dpi_));
    ::SetWindowPos(hwnd_, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                   SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
    ::InvalidateRect(hwnd_, nullptr, TRUE);
}

void Form1::RunFormCreate() { Guarded([this] { trial_.FormCreate(); }); }

void Form1::Show(int showCommand) {
    // The designed position, placed exactly: the outer window's top-left corner.
    ::SetWindowPos(hwnd_, nullptr, kWindowLeft, kWindowTop, 0, 0, SWP_NOZORDER | SWP_NOSIZE | SWP_NOACTIVATE);
    ::ShowWindow(hwnd_, showCommand);
    ::UpdateWindow(hwnd_);
}

void Form1::UpdateViews() {
    for (const auto& control : controls_)
        if (control->component->kind == ComponentKind::Image) {
            const std::size_t view = static_cast<std::size_t>(control->image.view);
            if (!dirty_[view]) continue;
            dirty_[view] = false;
            ::InvalidateRect(control->hwnd, nullptr, FALSE);
        }
}

const Form1::Child* Form1::ChildOf(HWND hwnd) const {
    for (const auto& control : controls_)
        if (control->hwnd == hwnd) return control.get();
    return nullptr;
}

const Form1::Child& Form1::Named(const std::string& name) const {
    for (const auto& control : controls_)
        if (name == control->component->name) return *control;
    throw std::logic_error("the component table lacks " + name);
}

HWND Form1::Control(const std::string& name) const { return Named(name).hwnd; }

HWND Form1::Field(ponzo::Field field) const {
    static constexpr const char* kNames[] = {"Edit1", "Edit2", "Edit3", "Edit5", "Edit6", "Edit7", "Edit8"};
    return Named(kNames[static_cast<int>(field)]).hwnd;
}

SpinEdit& Form1::Spin(Spinner spinner) const { return *spinners_[static_cast<std::size_t>(spinner)]; }

std::string Form1::FieldText(ponzo::Field field) const { return Utf8(WindowText(Field(field))); }

std::string Form1::SpinnerText(Spinner spinner) const { return Utf8(Spin(spinner).Text()); }

void Form1::SetSpinnerTextSilently(Spinner spinner, const std::string& text) {
    Spin(spinner).SetTextSilently(Wide(text));
}

// The widths the handlers set (numbers hidden or shown) are device pixels as given,
// at any dpi.
void Form1::SetSpinnerWidth(Spinner spinner, int width) { Spin(spinner).SetWidth(width); }

// The canvases are handed out only to paint on: the view shows the new picture at
// the next update, also when the painting stops half-way with an error.
Canvas& Form1::TestCanvas() {
    dirty_[0] = true;
    return canvas1_;
}

Canvas& Form1::ComparisonCanvas() {
    dirty_[1] = true;
    return canvas2_;
}

void Form1::SetActiveControl(HWND control, bool selectAll) {
    active_ = control;
    // While the window is not active the control is only recorded; it takes the
    // focus when the window is next activated.
    if (::GetActiveWindow() != hwnd_ || ::IsIconic(hwnd_)) return;
    ::SetFocus(control);
    if (selectAll) ::SendMessageW(control, EM_SETSEL, 0, -1);
}

void Form1::FocusSpinEdit1() { SetActiveControl(Spin(Spinner::SpinEdit1).Editor(), true); }

void Form1::FocusButton1() { SetActiveControl(Named("Button1").hwnd, false); }

std::string Form1::ParameterText(Parameter parameter) const {
    if (parameter == Parameter::Kind) return std::to_string(kind_);
    for (const ParameterInfo& info : kParameters)
        if (info.id == parameter) return Utf8(WindowText(Named(info.field).hwnd));
    throw std::logic_error("no field holds that parameter");
}

void Form1::SetFieldTextSilently(const Component& field, const std::string& text) {
    wired_ = false;  // Edit6's change would start a next trial
    ::SetWindowTextW(Named(field.name).hwnd, Wide(text).c_str());
    wired_ = true;
}

void Form1::SetKindSilently(int index) {
    kind_ = index;
    for (int i = 0; i < 2; ++i)
        ::SendMessageW(kindItems_[static_cast<std::size_t>(i)], BM_SETCHECK, i == index ? BST_CHECKED : BST_UNCHECKED, 0);
}

void Form1::SetReadOnly(const Component& control) {
    if (control.kind == ComponentKind::RadioGroup)
        for (HWND item : kindItems_) ::EnableWindow(item, FALSE);
    else
        ::SendMessageW(Named(control.name).hwnd, EM_SETREADONLY, TRUE, 0);
}

void Form1::SetCaption(const std::string& caption) { ::SetWindowTextW(hwnd_, Wide(caption).c_str()); }

void Form1::SetLabel32(const std::string& fileName, const std::string& path) {
    const HWND label = Named("Label32").hwnd;
    dataFileName_ = Wide(fileName);
    std::wstring whole = Wide(path);
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = hwnd_;
    tool.uId = reinterpret_cast<UINT_PTR>(label);
    tool.lpszText = whole.data();
    if (!tip_) {
        tip_ = ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                                 CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hwnd_, nullptr, instance_,
                                 nullptr);
        // A static control lets the mouse through to the window beneath unless it
        // notifies; the tooltip needs the mouse over the label itself.
        ::SetWindowLongPtrW(label, GWL_STYLE, ::GetWindowLongPtrW(label, GWL_STYLE) | SS_NOTIFY);
        ::SendMessageW(tip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    } else {
        ::SendMessageW(tip_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
    }
    Layout();
}

void Form1::SelectKind(int index) {
    if (index == kind_) return;  // the selected item chosen again: nothing runs
    SetKindSilently(index);
    Guarded([this] { trial_.RadioGroup1Click(); });
}

void Form1::Close() {
    if (hwnd_) ::SendMessageW(hwnd_, WM_CLOSE, 0, 0);
}

void Form1::Command(int id, int code, HWND from) {
    if (!wired_) return;
    if (id == kKindItemId || id == kKindItemId + 1) {
        if (code == BN_CLICKED) SelectKind(id - kKindItemId);
        return;
    }
    const Child* control = ChildOf(from);
    if (!control) return;
    const std::string_view name = control->component->name;
    if (code == BN_CLICKED) {
        if (name == "BitBtn1") return Close();  // its click closes the window, and runs nothing else
        static constexpr std::pair<std::string_view, void (*)(TrialCycle&)> kClicks[] = {
            {"Button1", [](TrialCycle& t) { t.Button1Click(); }}, {"Button2", [](TrialCycle& t) { t.Button2Click(); }},
            {"Button3", [](TrialCycle& t) { t.Button3Click(); }}, {"Button4", [](TrialCycle& t) { t.Button4Click(); }},
            {"Button5", [](TrialCycle& t) { t.Button5Click(); }},
        };
        for (const auto& [button, run] : kClicks)
            if (name == button) Guarded([this, run = run] { run(trial_); });
        return;
    }
    if (name == "Edit6" && code == EN_CHANGE) Guarded([this] { trial_.Edit6Change(); });
    if (name == "Edit6" && code == EN_KILLFOCUS && onBackgroundSettled) {
        // Another control took the focus; a box or another window taking it for a
        // while leaves the field as it was.
        const HWND to = ::GetFocus();
        if (to && ::IsChild(hwnd_, to)) onBackgroundSettled();
    }
}

// The controls Tab visits, by their tab numbers; of the radio group, the selected item.
void Form1::MoveTab(bool backwards) {
    std::vector<std::pair<int, HWND>> stops;
    for (const auto& control : controls_) {
        const Component& c = *control->component;
        if (c.tabOrder < 0 || !c.visible) continue;
        HWND w = control->hwnd;
        if (c.kind == ComponentKind::Spinner)
            w = Spin(std::string_view(c.name) == "SpinEdit1" ? Spinner::SpinEdit1 : Spinner::SpinEdit2).Editor();
        if (c.kind == ComponentKind::RadioGroup) {
            if (kind_ < 0 || kind_ > 1 || !::IsWindowEnabled(kindItems_[static_cast<std::size_t>(kind_)])) continue;
            w = kindItems_[static_cast<std::size_t>(kind_)];
        }
        stops.emplace_back(c.tabOrder, w);
    }
    std::sort(stops.begin(), stops.end());
    const HWND focus = ::GetFocus();
    std::size_t at = stops.size();
    for (std::size_t i = 0; i < stops.size(); ++i)
        if (stops[i].second == focus || (focus && (focus == kindItems_[0] || focus == kindItems_[1]) &&
                                          (stops[i].second == kindItems_[0] || stops[i].second == kindItems_[1])))
            at = i;
    if (stops.empty()) return;
    std::size_t next;
    if (at == stops.size())
        next = backwards ? stops.size() - 1 : 0;
    else
        next = backwards ? (at + stops.size() - 1) % stops.size() : (at + 1) % stops.size();
    SetActiveControl(stops[next].second, IsEditLike(stops[next].second));
}

bool Form1::PreTranslate(const MSG& message) {
    if (message.hwnd != hwnd_ && !::IsChild(hwnd_, message.hwnd)) return false;
    const bool ctrl = ::GetKeyState(VK_CONTROL) < 0;
    const bool alt = ::GetKeyState(VK_MENU) < 0;
    if ((message.message == WM_SYSKEYDOWN || message.message == WM_SYSCHAR) &&
        (message.wParam == 'C' || message.wParam == 'c') && !ctrl) {
        // Alt+C: the close button's letter, wherever the focus is.
        if (message.message == WM_SYSKEYDOWN) Close();
        return true;
    }
    if (message.message != WM_KEYDOWN || ctrl || alt) return false;
    if (message.wParam == VK_TAB) {
        MoveTab(::GetKeyState(VK_SHIFT) < 0);
        return true;
    }
    // Enter in the background field settles the grey level typed there.
    if (message.wParam == VK_RETURN && onBackgroundSettled && message.hwnd == Named("Edit6").hwnd)
        onBackgroundSettled();
    wchar_t name[16] = {};
    ::GetClassNameW(message.hwnd, name, 16);
    const bool button = std::wstring_view(name) == L"Button" || std::wstring_view(name) == L"BUTTON";
    if (!button) return false;
    const bool item = message.hwnd == kindItems_[0] || message.hwnd == kindItems_[1];
    // The close button's letter alone closes from a push button or radio item,
    // which take no typed characters.
    if (message.wParam == 'C') {
        Close();
        return true;
    }
    if (message.wParam == VK_RETURN && !item) {
        // Enter clicks the button that has the focus; no button is a default button.
        ::SendMessageW(message.hwnd, BM_CLICK, 0, 0);
        return true;
    }
    if (item && (message.wParam == VK_UP || message.wParam == VK_DOWN || message.wParam == VK_LEFT ||
                 message.wParam == VK_RIGHT)) {
        // An arrow moves to the other item and selects it; the focus moves first, so
        // the next trial the selection runs can move it on.
        const int other = message.hwnd == kindItems_[0] ? 1 : 0;
        SetActiveControl(kindItems_[static_cast<std::size_t>(other)], false);
        SelectKind(other);
        return true;
    }
    return false;
}

std::string Form1::Dump() const {
    std::ostringstream out;
    POINT origin{0, 0};
    ::ClientToScreen(hwnd_, &origin);
    RECT client;
    ::GetClientRect(hwnd_, &client);
    const char* state = ::IsZoomed(hwnd_) ? "maximized" : ::IsIconic(hwnd_) ? "minimized" : "normal";
    out << "window\t" << Utf8(WindowText(hwnd_)) << '\t' << dpi_ << '\t' << origin.x << ' ' << origin.y << '\t'
        << client.right << ' ' << client.bottom << '\t' << state << '\n';
    const HWND focus = ::GetFocus();
    std::string focusName = "-";
    auto line = [&](const std::string& name, HWND w, const std::string& text) {
        RECT r;
        ::GetWindowRect(w, &r);
        POINT corner{r.left, r.top};
        ::ScreenToClient(hwnd_, &corner);
        out << name << '\t' << (::IsWindowVisible(w) ? 1 : 0) << '\t' << corner.x << ' ' << corner.y << ' '
            << (r.right - r.left) << ' ' << (r.bottom - r.top) << '\t' << text << '\n';
    };
    for (const auto& control : controls_) {
        const Component& c = *control->component;
        std::string text = Utf8(WindowText(control->hwnd));
        if (c.kind == ComponentKind::Spinner) {
            const SpinEdit& spin =
                Spin(std::string_view(c.name) == "SpinEdit1" ? Spinner::SpinEdit1 : Spinner::SpinEdit2);
            text = Utf8(spin.Text());
            if (focus == spin.Editor()) focusName = c.name;
        }
        if (focus == control->hwnd) focusName = c.name;
        line(c.name, control->hwnd, text);
    }
    for (int i = 0; i < 2; ++i) {
        const HWND item = kindItems_[static_cast<std::size_t>(i)];
        const std::string name = "RadioGroup1." + std::to_string(i);
        line(name, item, ::SendMessageW(item, BM_GETCHECK, 0, 0) == BST_CHECKED ? "checked" : "");
        if (focus == item) focusName = name;
    }
    out << "focus\t" << focusName << '\n';
    if (tip_) {
        // Label32's tooltip, as the tooltip control holds it.
        std::wstring tip(4096, L'\0');
        TTTOOLINFOW tool{};
        tool.cbSize = sizeof tool;
        tool.hwnd = hwnd_;
        tool.uId = reinterpret_cast<UINT_PTR>(Named("Label32").hwnd);
        tool.lpszText = tip.data();
        ::SendMessageW(tip_, TTM_GETTEXTW, tip.size(), reinterpret_cast<LPARAM>(&tool));
        out << "Label32.tip\t" << Utf8(tip.c_str()) << '\n';
    }
    return out.str();
}

LRESULT CALLBACK Form1::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        auto* self = static_cast<Form1*>(create->lpCreateParams);
        self->hwnd_ = hwnd;
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<Form1*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!self) return ::DefWindowProcW(hwnd, message, wParam, lParam);
    return self->Handle(message, wParam, lParam);
}

LRESULT Form1::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_ERASEBKGND: {
            RECT r;
            ::GetClientRect(hwnd_, &r);
            ::FillRect(reinterpret_cast<HDC>(wParam), &r, silver_);
            return 1;
        }
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORBTN: {
            const HDC dc = reinterpret_cast<HDC>(wParam);
            const HWND w = reinterpret_cast<HWND>(lParam);
            const Child* control = ChildOf(w);
            FontKind font = control ? control->component->font : FontKind::Window;
            if (::GetParent(w) != hwnd_) font = FontKind::Large;  // a spinner's edit
            ::SetTextColor(dc, ColorFor(font));
            // Text fields keep the window colour, read-only or not; the rest stand
            // on the window's silver.
            if (IsEditLike(w)) {
                ::SetBkColor(dc, ::GetSysColor(COLOR_WINDOW));
                return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_WINDOW));
            }
            ::SetBkColor(dc, kSilver);
            return reinterpret_cast<LRESULT>(silver_);
        }
        case WM_COMMAND:
            Command(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
            return 0;
        case WM_ACTIVATE:
            if (LOWORD(wParam) == WA_INACTIVE) {
                const HWND focus = ::GetFocus();
                if (focus && ::IsChild(hwnd_, focus)) active_ = focus;
            } else if (active_ && !HIWORD(wParam)) {
                // The focus goes to the active control, its whole text selected.
                ::SetFocus(active_);
                if (IsEditLike(active_)) ::SendMessageW(active_, EM_SETSEL, 0, -1);
            }
            return 0;
        case WM_DPICHANGED: {
            // Moved to a screen of another dpi: the controls follow, the images stay 1:1.
            dpi_ = HIWORD(wParam);
            const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
            ::SetWindowPos(hwnd_, nullptr, suggested->left, suggested->top, 0, 0,
                           SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOSIZE);
            Layout();
            return 0;
        }
        case WM_CLOSE:
            // No question asked; a session writes what it holds first.
            if (closing_) return 0;
            closing_ = true;
            if (onClosing) Guarded(onClosing);
            ::DestroyWindow(hwnd_);
            return 0;
        case WM_DESTROY:
            ::PostQuitMessage(0);
            return 0;
        default:
            return ::DefWindowProcW(hwnd_, message, wParam, lParam);
    }
}

LRESULT CALLBACK Form1::ImageProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    const auto* image = reinterpret_cast<const ImageData*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!image) return ::DefWindowProcW(hwnd, message, wParam, lParam);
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
            info.bmiHeader.biBitCount = 24;
            info.bmiHeader.biCompression = BI_RGB;
            ::SetDIBitsToDevice(dc, 0, 0, Raster::kWidth, Raster::kHeight, 0, 0, 0, Raster::kHeight,
                                image->raster->Bits(), &info, DIB_RGB_COLORS);
            ::EndPaint(hwnd, &ps);
            if (*image->painted) Guarded([image] { (*image->painted)(image->view); });
            return 0;
        }
        default:
            return ::DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

}  // namespace ponzo::win
