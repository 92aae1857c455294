#include "app/form.h"

#include <QApplication>
#include <QButtonGroup>
#include <QFontDatabase>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <vector>

#include "app/components.h"
#include "app/fonts.h"
#include "app/guard.h"
#include "app/icons.h"
#include "app/image_view.h"
#include "app/spin_edit.h"
#include "core/convert.h"
#include "core/parameters.h"

namespace ponzo {
namespace {

const char* FieldName(Field field) {
    switch (field) {
        case Field::Edit1: return "Edit1";
        case Field::Edit2: return "Edit2";
        case Field::Edit3: return "Edit3";
        case Field::Edit5: return "Edit5";
        case Field::Edit6: return "Edit6";
        case Field::Edit7: return "Edit7";
        case Field::Edit8: return "Edit8";
    }
    return "";
}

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

// A radio item answers a click anywhere on its row, not only on its mark and text.
class RadioItem : public QRadioButton {
public:
    using QRadioButton::QRadioButton;

protected:
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

    // An arrow key moves to the neighbouring item (wrapping) and selects it. The
    // focus moves first, so a next trial run by the selection can move it on.
    void keyPressEvent(QKeyEvent* event) override {
        const int key = event->key();
        QButtonGroup* items = group();
        if (!items || (key != Qt::Key_Up && key != Qt::Key_Down && key != Qt::Key_Left && key != Qt::Key_Right)) {
            QRadioButton::keyPressEvent(event);
            return;
        }
        const auto buttons = items->buttons();
        const auto count = buttons.size();
        const auto step = (key == Qt::Key_Down || key == Qt::Key_Right) ? 1 : count - 1;
        QAbstractButton* next = buttons.at((buttons.indexOf(this) + step) % count);
        next->setFocus(Qt::TabFocusReason);
        if (!next->isChecked()) next->click();
    }
};

}  // namespace

void UseWindowFontForApplication() {
    const QFont system = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    QApplication::setFont(FontFor(FontKind::Window));
    QApplication::setFont(system, "QMenu");
}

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
    Build();
    SetTabOrder();
    Wire();
}

void Form1::Build() {
    for (const Component& c : Components()) {
        QWidget* w = nullptr;
        const QString text = QString::fromUtf8(c.text);
        switch (c.kind) {
            case ComponentKind::Label: {
                auto* label = new QLabel(text, this);
                label->setTextFormat(Qt::PlainText);
                label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
                w = label;
                break;
            }
            case ComponentKind::Edit:
                w = new QLineEdit(text, this);
                break;
            case ComponentKind::Button:
                w = new PushButton(text, this);
                break;
            case ComponentKind::CloseButton: {
                auto* button = new PushButton(text, this);
                button->setIcon(QIcon(CloseGlyph()));
                button->setIconSize(QSize(18, 18));
                w = button;
                break;
            }
            case ComponentKind::Spinner: {
                auto* spin = new SpinEdit(this);
                ApplyFont(spin, c.font);
                spin->SetTextSilently(text);
                w = spin;
                break;
            }
            case ComponentKind::RadioGroup: {
                auto* box = new QGroupBox(text, this);
                kindGroup_ = new QButtonGroup(box);
                for (int i = 0; i < 2; ++i) {
                    auto* item = new RadioItem(QString::fromUtf8(kKindItems[i]), box);
                    item->setGeometry(10, 28 + 30 * i, c.width - 20, 26);
                    item->installEventFilter(this);
                    kindGroup_->addButton(item, i);
                }
                kindGroup_->button(ParseInteger(DefaultText(Parameter::Kind)))->setChecked(true);
                w = box;
                break;
            }
            case ComponentKind::Image:
                w = new ImageView(std::string(c.name) == "Image1" ? raster1_ : raster2_, this);
                break;
            case ComponentKind::SaveDialog:
                continue;  // never opened: saving takes its path from Edit3 alone
        }
        w->setObjectName(c.name);
        if (c.kind != ComponentKind::Spinner) ApplyFont(w, c.font);
        w->setGeometry(c.left, c.top, c.width, c.height);
        // A label's width follows its text in the face actually used.
        if (c.kind == ComponentKind::Label) w->resize(w->sizeHint().width(), c.height);
        if (c.tabOrder < 0) w->setFocusPolicy(Qt::NoFocus);
        if (qobject_cast<QPushButton*>(w)) w->installEventFilter(this);
        w->setVisible(c.visible);
        // Labels and images are drawn on the window itself, beneath every control
        // (a widened spinner covers the label beside it).
        if (c.kind == ComponentKind::Label || c.kind == ComponentKind::Image) w->lower();
        controls_[c.name] = w;
    }
}

void Form1::SetTabOrder() {
    std::map<int, std::vector<QWidget*>> byTab;
    for (const Component& c : Components()) {
        if (c.tabOrder < 0 || !c.visible) continue;
        if (c.kind == ComponentKind::RadioGroup)
            byTab[c.tabOrder] = {kindGroup_->button(0), kindGroup_->button(1)};
        else
            byTab[c.tabOrder] = {controls_.at(c.name)};
    }
    QWidget* previous = nullptr;
    for (const auto& [tab, widgets] : byTab)
        for (QWidget* w : widgets) {
            if (previous) QWidget::setTabOrder(previous, w);
            previous = w;
        }
}

void Form1::Wire() {
    auto button = [this](const char* name) { return static_cast<QPushButton*>(controls_.at(name)); };
    connect(button("Button1"), &QPushButton::clicked, this, [this] { Guarded([this] { trial_.Button1Click(); }); });
    connect(button("Button2"), &QPushButton::clicked, this, [this] { Guarded([this] { trial_.Button2Click(); }); });
    connect(button("Button3"), &QPushButton::clicked, this, [this] { Guarded([this] { trial_.Button3Click(); }); });
    connect(button("Button4"), &QPushButton::clicked, this, [this] { Guarded([this] { trial_.Button4Click(); }); });
    connect(button("Button5"), &QPushButton::clicked, this, [this] { Guarded([this] { trial_.Button5Click(); }); });
    connect(button("BitBtn1"), &QPushButton::clicked, this, &QWidget::close);
    connect(Edit(Field::Edit6), &QLineEdit::textChanged, this, [this] { Guarded([this] { trial_.Edit6Change(); }); });
    connect(kindGroup_, &QButtonGroup::idToggled, this, [this](int, bool checked) {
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
    static_cast<ImageView*>(controls_.at("Image1"))->Refresh();
    static_cast<ImageView*>(controls_.at("Image2"))->Refresh();
}

QWidget* Form1::Control(const std::string& name) const {
    const auto it = controls_.find(name);
    return it == controls_.end() ? nullptr : it->second;
}

SpinEdit* Form1::Spin(Spinner spinner) const {
    return static_cast<SpinEdit*>(controls_.at(spinner == Spinner::SpinEdit1 ? "SpinEdit1" : "SpinEdit2"));
}

QLineEdit* Form1::Edit(Field field) const { return static_cast<QLineEdit*>(controls_.at(FieldName(field))); }

std::string Form1::FieldText(Field field) const { return Edit(field)->text().toStdString(); }

std::string Form1::SpinnerText(Spinner spinner) const { return Spin(spinner)->Text().toStdString(); }

void Form1::SetSpinnerTextSilently(Spinner spinner, const std::string& text) {
    Spin(spinner)->SetTextSilently(QString::fromStdString(text));
}

void Form1::SetSpinnerWidth(Spinner spinner, int width) { Spin(spinner)->SetSpinnerWidth(width); }

// The canvases are handed out only to paint on: the view shows the new picture at
// the next refresh, also when the painting stops half-way with an error.
Canvas& Form1::TestCanvas() {
    static_cast<ImageView*>(controls_.at("Image1"))->MarkPainted();
    return canvas1_;
}

Canvas& Form1::ComparisonCanvas() {
    static_cast<ImageView*>(controls_.at("Image2"))->MarkPainted();
    return canvas2_;
}

int Form1::KindIndex() const { return kindGroup_->checkedId(); }

void Form1::FocusSpinEdit1() { Spin(Spinner::SpinEdit1)->FocusAndSelectAll(); }

void Form1::FocusButton1() { controls_.at("Button1")->setFocus(Qt::OtherFocusReason); }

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
