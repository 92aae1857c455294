/*
 * Builds the experiment window out of Win32 child controls and turns the messages they send into
 * calls on the shared form. The constructor makes the owner window, then the form window, lets
 * Build create the children through Make, places them with Relayout and only then wires the
 * spinners' handlers. Make records each created window in controls_, which HwndOf and ControlOf
 * search to go from component to window and back. WindowProc finds the object behind a window and
 * passes its messages to Handle, which paints the background, colours the controls, keeps track of
 * the focus, follows dpi changes and closes the window.
 */
#include "win/form.h"

#include <commctrl.h>

#include <stdexcept>
#include <string_view>

#include "win/fonts.h"
#include "win/icons.h"
#include "win/image_view.h"
#include "win/radio_group.h"
#include "win/spin_edit.h"
#include "win/text.h"
#include "win/window_class.h"
#include "window/guard.h"
#include "window/look.h"
#include "window/texts.h"

namespace ponzo::win {
namespace {

constexpr wchar_t kFormClass[] = L"PonzoForm1";
constexpr wchar_t kApplicationClass[] = L"PonzoApplication";
// A component's child id is this plus its index in the table, so the third entry gets 1002; the
// ids stay clear of kKindItemId while the table has no more than 1000 entries.
constexpr int kFirstId = 1000;
constexpr int kKindItemId = 2000;

// CreateWindowExW takes a child's id in its menu parameter; widening to INT_PTR first makes the
// integer as wide as the handle it is cast to.
HMENU Id(int id) { return reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)); }

// The width of text in the font, measured on the dc.
int Measure(HDC dc, HFONT font, std::string_view text) {
    // The font selected before is put back on the dc, since a font must not be deleted while a dc
    // still holds it.
    const HGDIOBJ old = ::SelectObject(dc, font);
    const int width = TextWidth(dc, Wide(text));
    ::SelectObject(dc, old);
    return width;
}

}  // namespace

// Must run before a Form1 is constructed: CreateWindowExW fails for a class name that is not
// registered.
void RegisterFormClasses(HINSTANCE instance) {
    // The form is painted silver in WM_ERASEBKGND.
    const HICON icon = ::LoadIconW(instance, MAKEINTRESOURCEW(1));
    RegisterWindowClass(instance, kFormClass, Form1::WindowProc, nullptr, icon);
    RegisterWindowClass(instance, kApplicationClass, Form1::ApplicationProc, nullptr, icon);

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
    // The size is provisional: Relayout replaces it with the outer size that gives the wanted
    // client area at the window's dpi. Passing application_ as parent to a window without WS_CHILD
    // makes it the owner.
    hwnd_ = ::CreateWindowExW(0, kFormClass, Wide(Say(kCaption)).c_str(), WS_OVERLAPPEDWINDOW, kWindowLeft,
                              kWindowTop, kClientWidth, kClientHeight, application_, nullptr, instance, this);
    if (!hwnd_) throw std::runtime_error("the window could not be created");
    // Read before Relayout, which takes both the scale and the frame size from dpi_.
    dpi_ = static_cast<int>(::GetDpiForWindow(hwnd_));
    // Children stack in the order they are made, the first on top.
    Build();
    // The first activation gives the focus to active_, so the window opens in the first spinner's
    // editor. It can be taken only after Build, as Make is what fills spinners_.
    active_ = spinners_[0]->Editor();
    Relayout();
    // Each callback captures its spinner by value, because s is gone once the loop ends. A change
    // is dropped while wired_ is false; a step is not held back by that flag, and hands the result
    // of Guarded to its caller.
    for (Spinner s : {Spinner::SpinEdit1, Spinner::SpinEdit2}) {
        Spin(ComponentOf(s)).onChange = [this, s] {
            if (wired_) Guarded([this, s] { SpinnerChanged(s); });
        };
        Spin(ComponentOf(s)).onStep = [this, s](int delta) {
            return Guarded([this, s, delta] { StepSpinner(s, delta); });
        };
    }
    wired_ = true;
}

// Queued work is dropped first, so that none of it runs on a form that is going away; the brush
// and the image list go last, when no window uses them any more.
Form1::~Form1() {
    CancelLater();
    for (auto& spin : spinners_) spin.reset();
    // The owned window goes before its owner, because destroying an owner destroys what it owns.
    // IsWindow is asked since WM_CLOSE may already have destroyed hwnd_, which keeps its old
    // value. Clearing the user data detaches the object from the messages that destruction still
    // sends.
    for (HWND w : {hwnd_, application_})
        if (w && ::IsWindow(w)) {
            ::SetWindowLongPtrW(w, GWLP_USERDATA, 0);
            ::DestroyWindow(w);
        }
    ::DeleteObject(silver_);
    if (glyph_) ::ImageList_Destroy(glyph_);
}

void Form1::Make(const Component& c, const std::string& caption, const std::array<std::string, 2>& items) {
    // The index comes from the address, so c must be the element of Components() itself; a copy
    // would give a meaningless id. controls_ keeps that same address, and lookups compare it.
    const int id = kFirstId + static_cast<int>(&c - Components().data());
    const std::wstring text = Wide(caption);
    // Most kinds are created at zero size and get their real place from Relayout; a component not
    // marked visible is created hidden.
    const DWORD child = WS_CHILD | WS_CLIPSIBLINGS | (c.visible ? WS_VISIBLE : 0);
    HWND hwnd = nullptr;
    switch (c.kind) {
        case ComponentKind::Label:
            // SS_NOPREFIX shows an ampersand in the caption as it is, instead of underlining the
            // letter after it.
            hwnd = ::CreateWindowExW(0, L"STATIC", text.c_str(), child | SS_LEFT | SS_NOPREFIX, 0, 0, 0, 0, hwnd_, Id(id),
                                     instance_, nullptr);
            break;
        case ComponentKind::Edit:
            hwnd = ::CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", text.c_str(), child | ES_LEFT | ES_AUTOHSCROLL, 0, 0, 0,
                                     0, hwnd_, Id(id), instance_, nullptr);
            break;
        case ComponentKind::Button:
        case ComponentKind::CloseButton:
            // BS_NOTIFY makes the button report focus changes to the parent as well as clicks.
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
            auto& spin = spinners_[static_cast<std::size_t>(*SpinnerOf(c))];
            spin = std::make_unique<SpinEdit>(hwnd_, id, 0, 0, c.width, c.height, text);
            hwnd = spin->Handle();
            break;
        }
        case ComponentKind::RadioGroup:
            radioGroup_ = std::make_unique<RadioGroup>(hwnd_, id, kKindItemId, child, text,
                                                       std::array<std::wstring, 2>{Wide(items[0]), Wide(items[1])});
            hwnd = radioGroup_->Frame();
            break;
        case ComponentKind::Image: {
            // Image1 is view 0 and an image of another name is view 1; the same index picks the
            // slot in views_ and the raster, and is the one Repaint takes.
            const int view = std::string_view(c.name) == "Image1" ? 0 : 1;
            auto& image = views_[static_cast<std::size_t>(view)];
            image = std::make_unique<ImageView>(hwnd_, id, child, RasterOf(view),
                                                [this](int painted) { ViewPainted(painted); }, view);
            hwnd = image->Handle();
            break;
        }
        // A save dialog has no child window, so it is left out of controls_ and HwndOf throws if
        // asked for it.
        case ComponentKind::SaveDialog:
            return;
    }
    controls_.emplace_back(&c, hwnd);
}

// An item of 0 or more means a radio button inside the group, a negative one the component itself.
// Asking for a component that has no window is a programming error and throws.
HWND Form1::HwndOf(Control c) const {
    if (c.item >= 0) return radioGroup_->Item(c.item);
    for (const auto& [component, hwnd] : controls_)
        if (component == c.component) return hwnd;
    throw std::logic_error(std::string("the window lacks ") + c.component->name);
}

// The inverse of HwndOf, except that a spinner is also found by its editor, the window that takes
// the focus. Null, as GetFocus may return, and windows that are not the form's give no control.
std::optional<Control> Form1::ControlOf(HWND hwnd) const {
    if (!hwnd) return std::nullopt;
    if (const int item = radioGroup_->ItemOf(hwnd); item >= 0) return Control{&ComponentNamed("RadioGroup1"), item};
    for (Spinner s : {Spinner::SpinEdit1, Spinner::SpinEdit2})
        if (hwnd == Spin(ComponentOf(s)).Editor()) return Control{&ComponentOf(s)};
    for (const auto& [component, w] : controls_)
        if (w == hwnd) return Control{component};
    return std::nullopt;
}

SpinEdit& Form1::Spin(const Component& c) const { return *spinners_[static_cast<std::size_t>(*SpinnerOf(c))]; }

// Places every control for the window's dpi, by the shared layout, in fonts made for
// it; the old fonts go once no control holds them.
void Form1::Relayout() {
    const LayoutScale scale = LayoutScaleForDpi(dpi_);
    const std::unique_ptr<WindowFonts> oldFonts = std::move(fonts_);
    fonts_ = std::make_unique<WindowFonts>(scale);
    Layout(scale);
    // AdjustWindowRectExForDpi grows the client rectangle outwards by the frame, so left and top
    // turn negative: a client width of 400 with borders of 8 gives -8 to 408, an outer width of
    // 416.
    RECT outer{0, 0, scale(kClientWidth), scale(kClientHeight)};
    ::AdjustWindowRectExForDpi(&outer, static_cast<DWORD>(::GetWindowLongPtrW(hwnd_, GWL_STYLE)), FALSE,
                               static_cast<DWORD>(::GetWindowLongPtrW(hwnd_, GWL_EXSTYLE)), static_cast<UINT>(dpi_));
    ::SetWindowPos(hwnd_, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                   SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
    ::InvalidateRect(hwnd_, nullptr, TRUE);
}

void Form1::Place(Control c, const Box& box) {
    const HFONT font = fonts_->For(c.component->font);
    if (c.item < 0 && c.component->kind == ComponentKind::Spinner) {
        Spin(*c.component).SetFont(font);
        return Spin(*c.component).Place(box.left, box.top, box.width, box.height);
    }
    const HWND w = HwndOf(c);
    // The FALSE asks for no redraw on each font change, as Relayout invalidates the whole window
    // at the end. An image shows no text and gets no font.
    if (c.component->kind != ComponentKind::Image) ::SendMessageW(w, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    ::SetWindowPos(w, nullptr, box.left, box.top, box.width, box.height, SWP_NOZORDER | SWP_NOACTIVATE);
}

Box Form1::Bounds(Control c) const {
    RECT r;
    ::GetWindowRect(HwndOf(c), &r);
    // Only the corner is converted from screen to client coordinates; width and height are
    // differences and stay the same. A control at screen x 310 in a client area starting at 300
    // has left 10.
    POINT corner{r.left, r.top};
    ::ScreenToClient(hwnd_, &corner);
    return {corner.x, corner.y, r.right - r.left, r.bottom - r.top};
}

// Captions are fitted in the fonts of the table's sizes, whatever the dpi.
int Form1::CaptionWidth(const Component& c, std::string_view text) const {
    // Made on first use and kept, hence the mutable member; a memory dc is enough to measure with.
    if (!captionFonts_) captionFonts_ = std::make_unique<WindowFonts>(LayoutScale{});
    const HDC dc = ::CreateCompatibleDC(nullptr);
    const int width = Measure(dc, captionFonts_->For(c.font), text);
    ::DeleteDC(dc);
    return width;
}

// Unlike CaptionWidth, this measures in the fonts now on the controls, so the result grows with
// the dpi; fonts_ must already have been made by Relayout.
int Form1::TextWidth(const Component& c, std::string_view text) {
    const HDC dc = ::GetDC(hwnd_);
    const int width = Measure(dc, fonts_->For(c.font), text);
    ::ReleaseDC(hwnd_, dc);
    return width;
}

std::string Form1::Text(Control c) const {
    // A spinner's text is in its editor, whereas HwndOf gives its frame.
    if (c.item < 0 && c.component->kind == ComponentKind::Spinner) return Utf8(Spin(*c.component).Text());
    return Utf8(WindowText(HwndOf(c)));
}

// Set with the handlers unwired: Edit6's change would start a next trial.
void Form1::SetTextSilently(const Component& c, const std::string& text) {
    if (c.kind == ComponentKind::Spinner) return Spin(c).SetTextSilently(Wide(text));
    // An edit control sends its change notification before SetWindowTextW returns, so lowering the
    // flag around the call is enough.
    wired_ = false;
    ::SetWindowTextW(HwndOf({&c}), Wide(text).c_str());
    wired_ = true;
}

void Form1::Focus(Control c, bool) {
    const HWND w = c.item < 0 && c.component->kind == ComponentKind::Spinner ? Spin(*c.component).Editor() : HwndOf(c);
    SetActiveControl(w, IsEditLike(w));
}

void Form1::Click(Control c) {
    // A radio item goes straight to SelectKind; other controls get BM_CLICK, which makes a button
    // notify the form just as a mouse click does.
    if (c.item >= 0) return SelectKind(c.item);
    ::SendMessageW(HwndOf(c), BM_CLICK, 0, 0);
}

// The widths the handlers set (numbers hidden or shown) are device pixels as given,
// at any dpi.
void Form1::SetSpinnerWidth(Spinner spinner, int width) { Spin(ComponentOf(spinner)).SetWidth(width); }

// Nothing is erased first, and the painting follows with the view's next WM_PAINT.
void Form1::Repaint(int view) { ::InvalidateRect(views_[static_cast<std::size_t>(view)]->Handle(), nullptr, FALSE); }

int Form1::KindIndex() const { return radioGroup_->ItemIndex(); }

LRESULT CALLBACK Form1::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = WindowObject<Form1>(hwnd, message, lParam);
    // Messages arrive before CreateWindowExW returns and the constructor can assign hwnd_, and
    // Handle needs it for them. The few sent ahead of WM_NCCREATE have no object yet and take the
    // default handling.
    if (message == WM_NCCREATE) self->hwnd_ = hwnd;
    if (!self) return ::DefWindowProcW(hwnd, message, wParam, lParam);
    return self->Handle(message, wParam, lParam);
}

LRESULT Form1::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_ERASEBKGND: {
            RECT r;
            ::GetClientRect(hwnd_, &r);
            ::FillRect(reinterpret_cast<HDC>(wParam), &r, silver_);
            // Nonzero tells Windows that the background is already erased.
            return 1;
        }
        // A read-only or disabled edit asks with WM_CTLCOLORSTATIC instead of WM_CTLCOLOREDIT, so
        // the three messages share one path and IsEditLike, not the message, decides the
        // background.
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORBTN: {
            const HDC dc = reinterpret_cast<HDC>(wParam);
            const HWND w = reinterpret_cast<HWND>(lParam);
            const std::optional<Control> control = ControlOf(w);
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
            // Windows does not free a brush returned here, so one silver_ serves every request
            // until the destructor deletes it.
            return reinterpret_cast<LRESULT>(silver_);
        }
        case WM_COMMAND:
            Command(HIWORD(wParam), reinterpret_cast<HWND>(lParam));
            return 0;
        case WM_ACTIVATE:
            if (LOWORD(wParam) == WA_INACTIVE) {
                const HWND focus = ::GetFocus();
                // IsChild also accepts deeper descendants, so a spinner's editor inside its frame
                // is remembered; if the focus is elsewhere, the earlier active_ stands.
                if (focus && ::IsChild(hwnd_, focus)) active_ = focus;
            } else if (active_ && !HIWORD(wParam)) {
                // The focus goes to the active control, its whole text selected.
                ::SetFocus(active_);
                if (IsEditLike(active_)) ::SendMessageW(active_, EM_SETSEL, 0, -1);
            }
            // DefWindowProcW is skipped on purpose, as it would move the focus to the form window
            // itself.
            return 0;
        case WM_DPICHANGED: {
            // Moved to a screen of another dpi: the controls follow, the images stay 1:1.
            dpi_ = HIWORD(wParam);
            const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
            ::SetWindowPos(hwnd_, nullptr, suggested->left, suggested->top, 0, 0,
                           SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOSIZE);
            // Only the corner of the suggested rectangle is used above; the size comes from the
            // layout, which reads the dpi_ just stored, for example 144 on a screen at 150%.
            Relayout();
            return 0;
        }
        // The low four bits of wParam belong to the system and are masked off: 0xF022 still counts
        // as SC_MINIMIZE, 0xF020.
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
            // Set before WindowClosing, so that a second WM_CLOSE arriving while it runs is
            // ignored; the controls still exist then and can be read.
            closing_ = true;
            WindowClosing();
            ::DestroyWindow(hwnd_);
            return 0;
        // Ends the message loop; the application window remains until the destructor.
        case WM_DESTROY:
            ::PostQuitMessage(0);
            return 0;
        default:
            return ::DefWindowProcW(hwnd_, message, wParam, lParam);
    }
}

}  // namespace ponzo::win
