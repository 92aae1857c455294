#include "app/form.h"

#include <QButtonGroup>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <iterator>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include "app/fonts.h"
#include "app/icons.h"
#include "app/image_view.h"
#include "app/radio_group.h"
#include "app/spin_edit.h"
#include "core/convert.h"
#include "core/parameters.h"
#include "window/components.h"
#include "window/guard.h"

namespace ponzo {
namespace {

bool Named(const Component& c, std::string_view name) { return name == c.name; }

// The parameter fields and spinners by the names the component table gives them.
constexpr std::pair<Field, std::string_view> kFieldNames[] = {
    {Field::Edit1, "Edit1"}, {Field::Edit2, "Edit2"}, {Field::Edit3, "Edit3"}, {Field::Edit5, "Edit5"},
    {Field::Edit6, "Edit6"}, {Field::Edit7, "Edit7"}, {Field::Edit8, "Edit8"},
};
constexpr std::pair<Spinner, std::string_view> kSpinnerNames[] = {
    {Spinner::SpinEdit1, "SpinEdit1"}, {Spinner::SpinEdit2, "SpinEdit2"},
};

// What a click on each button runs. BitBtn1's click closes the window instead.
constexpr std::pair<std::string_view, void (*)(TrialCycle&)> kClicks[] = {
    {"Button1", [](TrialCycle& t) { t.Button1Click(); }},
    {"Button2", [](TrialCycle& t) { t.Button2Click(); }},
    {"Button3", [](TrialCycle& t) { t.Button3Click(); }},
    {"Button4", [](TrialCycle& t) { t.Button4Click(); }},
    {"Button5", [](TrialCycle& t) { t.Button5Click(); }},
};

// A push button as the classic controls have it: Enter clicks it while it has the
// focus, and no button is ever a default button.
class PushButton : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat()) {
            click();
            return;
        }
        QPushButton::keyPressEvent(event);
    }
};

// Tab visits the controls by their tab numbers, not by where they stand.
void ChainTabOrder(const std::map<int, std::vector<QWidget*>>& tabStops) {
    QWidget* previous = nullptr;
    for (const auto& [tab, widgets] : tabStops)
        for (QWidget* w : widgets) {
            if (previous) QWidget::setTabOrder(previous, w);
            previous = w;
        }
}

}  // namespace

Form1::Form1(QWidget* parent) : QWidget(parent) {
    setObjectName("Form1");
    setWindowTitle(QString::fromUtf8(kCaption));
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(192, 192, 192));
    setPalette(palette);
    setAutoFillBackground(true);
    setFont(FontFor(FontKind::Window));
    resize(kClientWidth, kClientHeight);
    move(kWindowLeft, kWindowTop);
    // Build everything with its initial values first, then connect: building the
    // window runs no handler.
    ChainTabOrder(Build());
    Wire();
}

Form1::TabStops Form1::Build() {
    TabStops tabStops;
    for (const Component& c : Components()) {
        QWidget* w = nullptr;
        const QString text = QString::fromUtf8(c.text);
        switch (c.kind) {
            case ComponentKind::Label: {
                auto* label = new QLabel(text, this);
                label->setTextFormat(Qt::PlainText);
                label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
                if (Named(c, "Label32")) handles_.label32 = label;
                w = label;
                break;
            }
            case ComponentKind::Edit: {
                auto* edit = new QLineEdit(text, this);
                for (const auto& [field, name] : kFieldNames)
                    if (Named(c, name)) handles_.fields[field] = edit;
                for (const ParameterInfo& info : kParameters)
                    if (Named(c, info.field)) handles_.parameterFields[info.id] = edit;
                w = edit;
                break;
            }
            case ComponentKind::Button: {
                auto* button = new PushButton(text, this);
                if (Named(c, "Button1")) handles_.button1 = button;
                for (const auto& [name, run] : kClicks)
                    if (Named(c, name)) handles_.clicks.emplace_back(button, run);
                w = button;
                break;
            }
            case ComponentKind::CloseButton: {
                auto* button = new PushButton(text, this);
                button->setIcon(QIcon(CloseGlyph()));
                button->setIconSize(QSize(18, 18));
                handles_.bitBtn1 = button;
                w = button;
                break;
            }
            case ComponentKind::Spinner: {
                auto* spin = new SpinEdit(this);
                ApplyFont(spin, c.font);
                spin->SetTextSilently(text);
                for (const auto& [spinner, name] : kSpinnerNames)
                    if (Named(c, name)) handles_.spinners[static_cast<std::size_t>(spinner)] = spin;
                w = spin;
                break;
            }
            case ComponentKind::RadioGroup: {
                const QStringList items = {QString::fromUtf8(kKindItems[0]), QString::fromUtf8(kKindItems[1])};
                auto* group = new RadioGroup(text, items, this);
                for (QAbstractButton* item : group->Items()->buttons()) item->installEventFilter(this);
                // The kind the parameter table starts with; nothing is wired yet.
                group->Items()->button(ParseInteger(DefaultText(Parameter::Kind)))->setChecked(true);
                handles_.radioGroup1 = group;
                w = group;
                break;
            }
            case ComponentKind::Image: {
                const bool test = Named(c, "Image1");
                auto* view = new ImageView(test ? raster1_ : raster2_, this);
                (test ? handles_.image1 : handles_.image2) = view;
                w = view;
                break;
            }
            case ComponentKind::SaveDialog:
                continue;  // never opened: saving takes its path from Edit3 alone
        }
        w->setObjectName(c.name);
        if (c.kind != ComponentKind::Spinner) ApplyFont(w, c.font);
        PlaceTextsByClassicAscent(w);
        w->setGeometry(c.left, c.top, c.width, c.height);
        // A label's width follows its text in the face actually used.
        if (c.kind == ComponentKind::Label) w->resize(w->sizeHint().width(), c.height);
        if (c.tabOrder < 0) w->setFocusPolicy(Qt::NoFocus);
        if (qobject_cast<QPushButton*>(w)) w->installEventFilter(this);
        w->setVisible(c.visible);
        // Labels and images are drawn on the window itself, beneath every control
        // (a widened spinner covers the label beside it).
        if (c.kind == ComponentKind::Label || c.kind == ComponentKind::Image) w->lower();
        if (c.tabOrder >= 0 && c.visible) {
            // A radio group's items take the focus, not its frame.
            if (c.kind == ComponentKind::RadioGroup) {
                const auto items = handles_.radioGroup1->Items()->buttons();
                tabStops[c.tabOrder].assign(items.begin(), items.end());
            } else {
                tabStops[c.tabOrder] = {w};
            }
        }
        controls_[c.name] = w;
    }
    const auto& h = handles_;
    // Every parameter a session puts into the window has a text field, but the kind.
    constexpr std::size_t kParameterTextFields = kFieldParameterCount - 1;
    if (h.fields.size() != std::size(kFieldNames) || !h.spinners[0] || !h.spinners[1] || !h.image1 || !h.image2 ||
        !h.button1 || !h.label32 || h.parameterFields.size() != kParameterTextFields ||
        !h.bitBtn1 || !h.radioGroup1 || h.clicks.size() != std::size(kClicks))
        throw std::logic_error("the component table lacks a control the window uses");
    return tabStops;
}

void Form1::Wire() {
    for (const auto& [button, run] : handles_.clicks)
        connect(button, &QPushButton::clicked, this, [this, run] { Guarded([this, run] { run(trial_); }); });
    connect(handles_.bitBtn1, &QPushButton::clicked, this, &QWidget::close);
    connect(Edit(Field::Edit6), &QLineEdit::textChanged, this, [this] { Guarded([this] { trial_.Edit6Change(); }); });
    connect(handles_.radioGroup1->Items(), &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (checked) Guarded([this] { trial_.RadioGroup1Click(); });
    });
    for (Spinner s : {Spinner::SpinEdit1, Spinner::SpinEdit2}) {
        SpinEdit* spin = Spin(s);
        spin->onChange = [this, s] { trial_.SpinnerChanged(s); };
        spin->onStep = [this, s](int delta) { trial_.StepSpinner(s, delta); };
    }
}

void Form1::RunFormCreate() { Guarded([this] { trial_.FormCreate(); }); }

void Form1::UpdateViews() {
    handles_.image1->Refresh();
    handles_.image2->Refresh();
}

QWidget* Form1::Control(const std::string& name) const {
    const auto it = controls_.find(name);
    return it == controls_.end() ? nullptr : it->second;
}

SpinEdit* Form1::Spin(Spinner spinner) const { return handles_.spinners.at(static_cast<std::size_t>(spinner)); }

QLineEdit* Form1::Edit(Field field) const { return handles_.fields.at(field); }

QLineEdit* Form1::ParameterField(Parameter parameter) const {
    const auto it = handles_.parameterFields.find(parameter);
    return it == handles_.parameterFields.end() ? nullptr : it->second;
}

std::string Form1::FieldText(Field field) const { return Edit(field)->text().toStdString(); }

std::string Form1::SpinnerText(Spinner spinner) const { return Spin(spinner)->Text().toStdString(); }

void Form1::SetSpinnerTextSilently(Spinner spinner, const std::string& text) {
    Spin(spinner)->SetTextSilently(QString::fromStdString(text));
}

void Form1::SetSpinnerWidth(Spinner spinner, int width) { Spin(spinner)->SetSpinnerWidth(width); }

// The canvases are handed out only to paint on: the view shows the new picture at
// the next refresh, also when the painting stops half-way with an error.
Canvas& Form1::TestCanvas() {
    handles_.image1->MarkPainted();
    return canvas1_;
}

Canvas& Form1::ComparisonCanvas() {
    handles_.image2->MarkPainted();
    return canvas2_;
}

int Form1::KindIndex() const { return handles_.radioGroup1->ItemIndex(); }

void Form1::FocusSpinEdit1() { Spin(Spinner::SpinEdit1)->FocusAndSelectAll(); }

void Form1::FocusButton1() { handles_.button1->setFocus(Qt::OtherFocusReason); }

bool Form1::eventFilter(QObject* watched, QEvent* event) {
    // The close button's letter closes the window from any push button or radio
    // item, which take no typed characters; in a text field the key is typed.
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const auto mods = key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
        if (key->key() == Qt::Key_C && mods == Qt::NoModifier) {
            close();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace ponzo
