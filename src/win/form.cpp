#include "win/form.h"

#include <commctrl.h>

#include <algorithm>
#include <stdexcept>
#include <string_view>

#include "core/convert.h"
#include "win/fonts.h"
#include "win/icons.h"
#include "win/image_view.h"
#include "win/radio_group.h"
#include "win/spin_edit.h"
#include "win/text.h"
#include "window/guard.h"
#include "window/look.h"
#include "window/session_driver.h"
#include "window/texts.h"

namespace ponzo::win {
namespace {

constexpr wchar_t kFormClass[] = L"PonzoForm1";
constexpr wchar_t kApplicationClass[] = L"PonzoApplication";
constexpr int kFirstId = 1000;
constexpr int kKindItemId = 2000;

HMENU Id(int id) { return reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)); }

Spinner SpinnerNamed(std::string_view name) { return name == "SpinEdit1" ? Spinner::SpinEdit1 : Spinner::SpinEdit2; }

}  // namespace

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

    WNDCLASSEXW application{};
    application.cbSize = sizeof application;
    application.lpfnWndProc = Form1::ApplicationProc;
    application.hInstance = instance;
    application.hIcon = form.hIcon;
    application.lpszClassName = kApplicationClass;
    ::RegisterClassExW(&application);

    ImageView::Register(instance);
    SpinEdit::Register(instance);
}

Form1::Form1(HINSTANCE instance, const std::string& title) : instance_(instance) {
    silver_ = ::CreateSolidBrush(ToColorRef(kSilver));
    // A popup, so that no minimum size is imposed on it; at the window's corner, so
    // that where a window system gives it a pixel the window covers it.
    application_ = ::CreateWindowExW(0, kApplicationClass, Wide(title).c_str(),
                                     WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, kWindowLeft, kWindowTop, 0,
                                     0, nullptr, nullptr, instance, this);
    if (!application_) throw std::runtime_error("the application window could not be created");
    hwnd_ = ::CreateWindowExW(0, kFormClass, Wide(Say(kCaption)).c_str(), WS_OVERLAPPEDWINDOW, kWindowLeft,
                              kWindowTop, kClientWidth, kClientHeight, application_, nullptr, instance, this);
    if (!hwnd_) throw std::runtime_error("the window could not be created");
    dpi_ = static_cast<int>(::GetDpiForWindow(hwnd_));
    // Build everything with its initial values first, then wire: building the
    // window runs no handler.
    Build();
    Layout();
    for (Spinner s : {Spinner::SpinEdit1, Spinner::SpinEdit2}) {
        Spin(s).onChange = [this, s] {
            if (wired_) Guarded([this, s] { SpinnerChanged(s); });
        };
        Spin(s).onStep = [this, s](int delta) { return Guarded([this, s, delta] { StepSpinner(s, delta); }); };
    }
    wired_ = true;
}

Form1::~Form1() {
    CancelLater();
    for (auto& spin : spinners_) spin.reset();
    if (hwnd_ && ::IsWindow(hwnd_)) {
        ::SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
        ::DestroyWindow(hwnd_);
    }
    if (application_ && ::IsWindow(application_)) {
        ::SetWindowLongPtrW(application_, GWLP_USERDATA, 0);
        ::DestroyWindow(application_);
    }
    ::DeleteObject(silver_);
    if (glyph_) ::ImageList_Destroy(glyph_);
}

void Form1::Build() {
    // Children stack in the order they are made, the first on top: the controls
    // first, then the labels and images beneath them, so that a widened spinner
    // covers the label beside it.
    const auto components = Components();
    for (int pass = 0; pass < 2; ++pass)
        for (std::size_t i = 0; i < components.size(); ++i) {
            const Component& c = components[i];
            const bool beneath = c.kind == ComponentKind::Label || c.kind == ComponentKind::Image;
            if (beneath == (pass == 1)) Make(c, kFirstId + static_cast<int>(i));
        }
    // The kind the parameter table starts with; nothing is wired yet.
    radioGroup_->SetItemIndex(ParseInteger(DefaultText(Parameter::Kind)));
    active_ = spinners_[0]->Editor();
    for (const char* name : {"Button1", "Button3", "Button4", "Button5", "BitBtn1", "Edit6", "Image1", "Image2"})
        (void)Named(name);  // the table has every control the window wires
}

void Form1::Make(const Component& c, int id) {
    const std::wstring text = Wide(Caption(c, c.text));
    const DWORD child = WS_CHILD | WS_CLIPSIBLINGS | (c.visible ? WS_VISIBLE : 0);
    HWND hwnd = nullptr;
    switch (c.kind) {
        case ComponentKind::Label:
            hwnd = ::CreateWindowExW(0, L"STATIC", text.c_str(), child | SS_LEFT | SS_NOPREFIX, 0, 0, 0, 0, hwnd_, Id(id),
                                     instance_, nullptr);
            break;
        case ComponentKind::Edit:
            hwnd = ::CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", text.c_str(), child | ES_LEFT | ES_AUTOHSCROLL, 0, 0, 0,
                                     0, hwnd_, Id(id), instance_, nullptr);
            break;
        case ComponentKind::Button:
        case ComponentKind::CloseButton:
            hwnd = ::CreateWindowExW(0, L"BUTTON", text.c_str(), child | BS_PUSHBUTTON | BS_NOTIFY, 0, 0, 0, 0, hwnd_,
                                     Id(id), instance_, nullptr);
            if (c.kind == ComponentKind::CloseButton) {
                // The glyph left of the caption, 4 pixels apart.
                glyph_ = CloseGlyph();
                BUTTON_IMAGELIST images{glyph_, {0, 0, 4, 0}, BUTTON_IMAGELIST_ALIGN_LEFT};
                ::SendMessageW(hwnd, BCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(&images));
            }
            break;
        case ComponentKind::Spinner: {
            auto& spin = spinners_[static_cast<std::size_t>(SpinnerNamed(c.name))];
            spin = std::make_unique<SpinEdit>(hwnd_, id, 0, 0, c.width, c.height, text);
            hwnd = spin->Handle();
            break;
        }
        case ComponentKind::RadioGroup:
            radioGroup_ = std::make_unique<RadioGroup>(
                hwnd_, id, kKindItemId, child, text,
                std::array<std::wstring, 2>{Wide(Caption(c, kKindItems[0])), Wide(Caption(c, kKindItems[1]))});
            hwnd = radioGroup_->Frame();
            break;
        case ComponentKind::Image: {
            const int view = std::string_view(c.name) == "Image1" ? 0 : 1;
            auto& image = views_[static_cast<std::size_t>(view)];
            image = std::make_unique<ImageView>(hwnd_, id, child, RasterOf(view),
                                             [this](int painted) { ViewPainted(painted); }, view);
            hwnd = image->Handle();
            break;
        }
        case ComponentKind::SaveDialog:
            return;  // never opened: saving takes its path from Edit3 alone
    }
    controls_.push_back(Child{&c, hwnd});
}

int Form1::ClientWidth() const { return scale_(kClientWidth); }
int Form1::ClientHeight() const { return scale_(kClientHeight); }

// Places every control for the window's dpi. Positions and sizes are the table's
// at 96 dpi, scaled by the layout rule; the images stay 400 x 400 device pixels,
// one raster pixel on one device pixel; the spinners keep the width the handlers
// gave them.
void Form1::Layout() {
    scale_ = LayoutScaleForDpi(dpi_);
    // The old fonts go once no control holds them.
    const std::unique_ptr<WindowFonts> oldFonts = std::move(fonts_);
    fonts_ = std::make_unique<WindowFonts>(scale_);
    const auto& s = scale_;
    HDC dc = ::GetDC(hwnd_);
    for (const Child& control : controls_) {
        const Component& c = *control.component;
        HWND w = control.hwnd;
        const HFONT font = fonts_->For(c.font);
        const UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
        switch (c.kind) {
            case ComponentKind::Image:
                ::SetWindowPos(w, nullptr, s(c.left), s(c.top), Raster::kWidth, Raster::kHeight, flags);
                break;
            case ComponentKind::Spinner: {
                RECT r;
                ::GetWindowRect(w, &r);
                SpinEdit& spin = Spin(SpinnerNamed(c.name));
                spin.SetFont(font);
                spin.Place(s(c.left), s(c.top), r.right - r.left, s(c.height));
                break;
            }
            case ComponentKind::Label: {
                // A label's width follows its text in the face actually used.
                ::SendMessageW(w, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
                const HGDIOBJ old = ::SelectObject(dc, font);
                int top = s(c.top);
                int width = 0;
                if (!dataFileName_.empty() && std::string_view(c.name) == "Label32") {
                    // The data file's name, placed for each font as the dpi changes.
                    const LabelPlace place = DataFileLabel(Utf8(dataFileName_), scale_, [dc](std::string_view t) {
                        return TextWidth(dc, Wide(t));
                    });
                    ::SetWindowTextW(w, Wide(place.text).c_str());
                    top = place.top;
                    width = place.width;
                } else {
                    width = TextWidth(dc, WindowText(w));
                    // An English caption never runs into the control beside it.
                    if (WindowLanguage() != Language::Japanese) width = std::min(width, s(CaptionRoom(c)));
                }
                ::SelectObject(dc, old);
                ::SetWindowPos(w, nullptr, s(c.left), top, width, s(c.height), flags);
                break;
            }
            case ComponentKind::RadioGroup:
                radioGroup_->Place(c, s, font);
                break;
            default:
                ::SendMessageW(w, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
                ::SetWindowPos(w, nullptr, s(c.left), s(c.top), s(c.width), s(c.height), flags);
                break;
        }
    }
    ::ReleaseDC(hwnd_, dc);
    RECT outer{0, 0, ClientWidth(), ClientHeight()};
    ::AdjustWindowRectExForDpi(&outer, static_cast<DWORD>(::GetWindowLongPtrW(hwnd_, GWL_STYLE)), FALSE,
                               static_cast<DWORD>(::GetWindowLongPtrW(hwnd_, GWL_EXSTYLE)), static_cast<UINT>(dpi_));
    ::SetWindowPos(hwnd_, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                   SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
    ::InvalidateRect(hwnd_, nullptr, TRUE);
}


void Form1::UpdateViews() {
    for (const auto& view : views_) view->Refresh();
}

const Form1::Child* Form1::ChildOf(HWND hwnd) const {
    for (const Child& control : controls_)
        if (control.hwnd == hwnd) return &control;
    return nullptr;
}

const Form1::Child& Form1::Named(const std::string& name) const {
    for (const Child& control : controls_)
        if (name == control.component->name) return control;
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

void Form1::MarkPainted(int view) { views_[static_cast<std::size_t>(view)]->MarkPainted(); }

int Form1::KindIndex() const { return radioGroup_->ItemIndex(); }

void Form1::Close() {
    if (hwnd_) ::SendMessageW(hwnd_, WM_CLOSE, 0, 0);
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
            ::SetBkColor(dc, ToColorRef(kSilver));
            return reinterpret_cast<LRESULT>(silver_);
        }
        case WM_COMMAND:
            Command(HIWORD(wParam), reinterpret_cast<HWND>(lParam));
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
        case WM_SYSCOMMAND:
            // Minimised, the window goes with its application window into the task
            // bar, rather than alone to the foot of the desktop.
            if ((wParam & 0xFFF0) == SC_MINIMIZE) {
                Minimize();
                return 0;
            }
            return ::DefWindowProcW(hwnd_, message, wParam, lParam);
        case WM_CLOSE:
            // No question asked; a session writes what it holds first.
            if (closing_) return 0;
            closing_ = true;
            WindowClosing();
            ::DestroyWindow(hwnd_);
            return 0;
        case WM_DESTROY:
            ::PostQuitMessage(0);
            return 0;
        default:
            return ::DefWindowProcW(hwnd_, message, wParam, lParam);
    }
}


}  // namespace ponzo::win
