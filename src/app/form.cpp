/*
 * Makes the experiment window's controls out of Qt widgets and ties them to the shared window
 * code. Make turns a component row into a widget and files it in controls_, where the later
 * lookups by name find it. Qt's signals, key presses, paints and focus changes go to the shared
 * handlers, and the overrides carry that code's requests back to the widgets. The silent setters
 * keep the program's own changes from running the actions a participant's input would.
 */
#include "app/form.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTimer>

#include "app/fonts.h"
#include "app/icons.h"
#include "app/image_view.h"
#include "app/keys.h"
#include "window/guard.h"
#include "window/look.h"
#include "window/texts.h"

namespace ponzo {
namespace {

QString Q(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Every key pressed in the window, whichever control has the focus, before that
// control sees it: the window's own keys (a forced-choice answer, Tab, the close
// button's letter, Enter on a button, the arrows on a kind item) are taken here.
class WindowKeys : public QObject {
public:
    explicit WindowKeys(QWidget& form, std::function<bool(QWidget*, const QKeyEvent&)> key)
        : QObject(&form), form_(form), key_(std::move(key)) {
        // As a child of the form this object is deleted with it, and Qt then drops the filter.
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The filter sits on the application and sees the events of all its objects; a key press
        // also passes through the QWindow, which is no widget and is skipped here.
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
        auto* widget = static_cast<QWidget*>(watched);
        // Returning true ends the delivery, so the control does not see the key. Keys pressed in
        // another window, such as a message box, pass untouched.
        return widget->window() == &form_ && key_(widget, *static_cast<QKeyEvent*>(event));
    }

private:
    QWidget& form_;
    std::function<bool(QWidget*, const QKeyEvent&)> key_;
};

}  // namespace

Form1::Form1(QWidget* parent) : QWidget(parent) {
    setObjectName("Form1");
    setWindowTitle(QString::fromStdString(Say(kCaption)));
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(kSilver.red, kSilver.green, kSilver.blue));
    setPalette(palette);
    setAutoFillBackground(true);
    setFont(FontFor(FontKind::Window));
    resize(kClientWidth, kClientHeight);
    move(kWindowLeft, kWindowTop);
    // Qt scales the whole window itself: the layout is the table's.
    Build();
    Layout(LayoutScale{});
    // Tab is the shared form's; Qt's own chain, which gives the first focus and
    // moves it from a control that can no longer take it, follows the same order.
    QWidget* previous = nullptr;
    // Links neighbours in pairs: stop A, a group of two items and stop B give A to item 0, item 0
    // to item 1, item 1 to B. The widgets must exist by now, so this follows Build.
    for (const Component* c : TabStops()) {
        QList<QWidget*> stops{Control(c->name)};
        if (c->kind == ComponentKind::RadioGroup) {
            stops.clear();
            for (QAbstractButton* item : radioGroup1_->Items()->buttons()) stops << item;
        }
        for (QWidget* w : stops) {
            if (previous) QWidget::setTabOrder(previous, w);
            previous = w;
        }
    }
    new WindowKeys(*this, [this](QWidget* w, const QKeyEvent& key) { return KeyDown(ControlOf(w), KeyPressOf(key)); });
}

// The handlers and controls_ keep the address of c, so the row must live as long as the window.
void Form1::Make(const Component& c, const std::string& text, const std::array<std::string, 2>& items) {
    QWidget* w = nullptr;
    switch (c.kind) {
        case ComponentKind::Label: {
            auto* label = new QLabel(Q(text), this);
            label->setTextFormat(Qt::PlainText);
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            w = label;
            break;
        }
        case ComponentKind::Edit: {
            auto* edit = new QLineEdit(Q(text), this);
            if (c.action == Action::Edit6Change) {
                edit->installEventFilter(this);  // settled when the focus goes
                // Connected after the constructor has set the initial text, which therefore runs
                // no action. textChanged also fires for setText, so SetTextSilently has to block
                // it.
                connect(edit, &QLineEdit::textChanged, this, [this, &c] { RunControlAction(c.action); });
            }
            w = edit;
            break;
        }
        case ComponentKind::Button:
        case ComponentKind::CloseButton: {
            auto* button = new QPushButton(Q(text), this);
            if (c.kind == ComponentKind::CloseButton) {
                button->setIcon(QIcon(CloseGlyph()));
                button->setIconSize(QSize(kGlyphSize, kGlyphSize));
            }
            connect(button, &QPushButton::clicked, this, [this, &c] { Clicked(c); });
            w = button;
            break;
        }
        case ComponentKind::Spinner: {
            auto* spin = new SpinEdit(this);
            spin->SetTextSilently(Q(text));
            const Spinner s = *SpinnerOf(c);
            spin->onChange = [this, s] { SpinnerChanged(s); };
            spin->onStep = [this, s](int delta) { StepSpinner(s, delta); };
            spinners_[static_cast<std::size_t>(s)] = spin;
            w = spin;
            break;
        }
        case ComponentKind::RadioGroup: {
            radioGroup1_ = new RadioGroup(Q(text), {Q(items[0]), Q(items[1])}, this);
            // A switch from item 0 to item 1 toggles both, giving (0, false) and (1, true); the
            // test lets the action run once.
            connect(radioGroup1_->Items(), &QButtonGroup::idToggled, this, [this, &c](int, bool checked) {
                if (checked) RunControlAction(c.action);
            });
            w = radioGroup1_;
            break;
        }
        case ComponentKind::Image: {
            // Image1 is view 0 and any other image view 1, the numbers Repaint and ViewPainted use
            // too.
            const std::size_t view = std::string_view(c.name) == "Image1" ? 0 : 1;
            views_[view] = new ImageView(RasterOf(static_cast<int>(view)), this);
            views_[view]->installEventFilter(this);  // a session times its trials from the paint
            w = views_[view];
            break;
        }
        // Gets no widget and no entry in controls_, so Control gives null for its name.
        case ComponentKind::SaveDialog:
            return;
    }
    w->setObjectName(c.name);
    ApplyFont(w, c.font);
    PlaceTextsByClassicAscent(w);
    if (c.tabOrder < 0) w->setFocusPolicy(Qt::NoFocus);
    w->setVisible(c.visible);
    // Labels and images are drawn on the window itself, beneath every control.
    if (c.kind == ComponentKind::Label || c.kind == ComponentKind::Image) w->lower();
    controls_[c.name] = {&c, w};
}

QWidget* Form1::Widget(ponzo::Control c) const {
    // A name without an entry throws here, while Control returns null. An item of 0 or more picks
    // the kind button with that id.
    QWidget* w = controls_.at(c.component->name).second;
    return c.item >= 0 ? radioGroup1_->Items()->button(c.item) : w;
}

// Climbs from w towards the form, so that a widget inside a control counts as that control. A kind
// item is tested first, since further up its group would answer for it. Null, the form itself and
// widgets of other windows give nullopt.
std::optional<ponzo::Control> Form1::ControlOf(QWidget* w) const {
    for (; w && w != this; w = w->parentWidget()) {
        if (auto* item = qobject_cast<QAbstractButton*>(w); item && item->group() == radioGroup1_->Items())
            return ponzo::Control{&ComponentNamed("RadioGroup1"), radioGroup1_->Items()->id(item)};
        if (w->parentWidget() == this) {
            const auto it = controls_.find(w->objectName().toStdString());
            if (it != controls_.end()) return ponzo::Control{it->second.first};
        }
    }
    return std::nullopt;
}

void Form1::Place(ponzo::Control c, const Box& box) {
    // The box is in window coordinates, but setGeometry takes the parent's: with the group at
    // (100, 200), an item's box at (110, 220) is set at (10, 20). The group must therefore be
    // placed before its items.
    QRect r(box.left, box.top, box.width, box.height);
    // The kind items stand inside their frame.
    if (c.item >= 0) r.translate(-radioGroup1_->pos());
    Widget(c)->setGeometry(r);
}

Box Form1::Bounds(ponzo::Control c) const {
    const QRect r = Widget(c)->geometry();
    return {r.x(), r.y(), r.width(), r.height()};
}

int Form1::CaptionWidth(const Component& c, std::string_view text) const {
    // A control of kind None keeps the font it inherits from the window, so it is measured in that
    // one.
    return QFontMetrics(FontFor(c.font == FontKind::None ? FontKind::Window : c.font)).horizontalAdvance(Q(text));
}

// Measured as the label itself lays its text out.
int Form1::TextWidth(const Component& c, std::string_view text) {
    auto* label = static_cast<QLabel*>(Control(c.name));
    // The measured text stays in the label after the call.
    label->setText(Q(text));
    return label->sizeHint().width();
}

std::string Form1::Text(ponzo::Control c) const {
    QWidget* w = Widget(c);
    if (auto* label = qobject_cast<QLabel*>(w)) return label->text().toStdString();
    if (auto* edit = qobject_cast<QLineEdit*>(w)) return edit->text().toStdString();
    if (auto* button = qobject_cast<QAbstractButton*>(w)) return button->text().toStdString();
    if (auto* spin = qobject_cast<SpinEdit*>(w)) return spin->Text().toStdString();
    if (c.component->kind == ComponentKind::RadioGroup) return radioGroup1_->title().toStdString();
    return {};
}

void Form1::SetTextSilently(const Component& c, const std::string& text) {
    QWidget* w = Control(c.name);
    if (auto* spin = qobject_cast<SpinEdit*>(w)) return spin->SetTextSilently(Q(text));
    if (auto* label = qobject_cast<QLabel*>(w)) return label->setText(Q(text));
    const QSignalBlocker block(w);  // Edit6's change would start a next trial
    // Spinners and labels have returned above, so c must be an Edit row here.
    static_cast<QLineEdit*>(w)->setText(Q(text));
}

void Form1::SetToolTip(const Component& c, const std::string& text) { Control(c.name)->setToolTip(Q(text)); }

void Form1::Focus(ponzo::Control c, bool byTab) {
    QWidget* w = Widget(c);
    // A line edit reached by Tab selects its whole text itself.
    if (byTab) return w->setFocus(Qt::TabFocusReason);
    if (auto* spin = qobject_cast<SpinEdit*>(w)) return spin->FocusAndSelectAll();
    w->setFocus(Qt::OtherFocusReason);
}

std::optional<ponzo::Control> Form1::FocusedControl() const { return ControlOf(QApplication::focusWidget()); }

// For buttons and kind items only; Qt ignores the click on a disabled one.
void Form1::Click(ponzo::Control c) { static_cast<QAbstractButton*>(Widget(c))->click(); }

QWidget* Form1::Control(const std::string& name) const {
    const auto it = controls_.find(name);
    return it == controls_.end() ? nullptr : it->second.second;
}

QLabel* Form1::Label32() const { return static_cast<QLabel*>(Control("Label32")); }

// Only asks for a paint: it comes later from the event loop, several requests may become one, and
// eventFilter reports it then.
void Form1::Repaint(int view) { views_[static_cast<std::size_t>(view)]->update(); }

void Form1::SetKindSilently(int index) {
    // Set without the click that would start another next trial.
    QButtonGroup* group = radioGroup1_->Items();
    QAbstractButton* item = group->button(index);
    // Checking one item unchecks the other, whose own signals are not blocked; the block on the
    // group is what keeps both changes from Make's handler.
    const QSignalBlocker blockGroup(group), blockItem(item);
    item->setChecked(true);
}

void Form1::SetReadOnly(const Component& control) {
    // A read-only edit can still take the focus; a disabled kind item cannot, and CanFocus says
    // so.
    if (control.kind == ComponentKind::Edit) static_cast<QLineEdit*>(Control(control.name))->setReadOnly(true);
    if (control.kind == ComponentKind::RadioGroup)
        for (QAbstractButton* item : radioGroup1_->Items()->buttons()) item->setEnabled(false);
}

// The work runs from the event loop, after the current handler has returned; if the form is
// destroyed first, it is dropped.
void Form1::RunLater(std::function<void()> work) { QTimer::singleShot(0, this, std::move(work)); }

void Form1::closeEvent(QCloseEvent* event) {
    WindowClosing();
    QWidget::closeEvent(event);
}

// What a session follows of the views and the background field.
bool Form1::eventFilter(QObject* watched, QEvent* event) {
    // A filter runs before its target, so this reports the paint just before the view draws
    // itself.
    if (event->type() == QEvent::Paint && (watched == views_[0] || watched == views_[1]))
        ViewPainted(watched == views_[0] ? 0 : 1);
    if (event->type() == QEvent::FocusOut) {
        // Another control took the focus; a box or another window taking it for a
        // while leaves the field as it was.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) BackgroundSettled();
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace ponzo
