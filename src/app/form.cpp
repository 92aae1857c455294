#include "app/form.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <algorithm>
#include <stdexcept>

#include "app/fonts.h"
#include "app/icons.h"
#include "app/image_view.h"
#include "app/keys.h"
#include "app/radio_group.h"
#include "app/spin_edit.h"
#include "core/convert.h"
#include "window/guard.h"
#include "window/key_policy.h"
#include "window/look.h"
#include "window/session_driver.h"
#include "window/texts.h"

namespace ponzo {
namespace {

// Every key pressed in the window, whichever control has the focus, before that
// control sees it: a forced-choice answer is taken here and goes no further.
class AnswerKeys : public QObject {
public:
    explicit AnswerKeys(Form1& form) : QObject(&form), form_(form) { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
        if (static_cast<QWidget*>(watched)->window() != &form_) return false;
        return form_.KeyPressed(KeyPressOf(*static_cast<QKeyEvent*>(event)));
    }

private:
    Form1& form_;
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
    // Build everything with its initial values first, then connect: building the
    // window runs no handler.
    for (const Component& c : Components())
        if (QWidget* w = Make(c)) controls_[c.name] = w;
    if (fields_.size() != 7 || !spinners_[0] || !spinners_[1] || !views_[0] || !views_[1] || !radioGroup1_)
        throw std::logic_error("the component table lacks a control the window uses");
    // Tab visits the controls by their tab numbers, not by where they stand; a radio
    // group's items take the focus, not its frame.
    QWidget* previous = nullptr;
    for (const Component* c : TabStops()) {
        QList<QWidget*> stops{controls_.at(c->name)};
        if (c->kind == ComponentKind::RadioGroup) {
            stops.clear();
            for (QAbstractButton* item : radioGroup1_->Items()->buttons()) stops << item;
        }
        for (QWidget* w : stops) {
            if (previous) QWidget::setTabOrder(previous, w);
            previous = w;
        }
    }
    for (const Component& c : Components())
        if (controls_.count(c.name)) Wire(c, controls_.at(c.name));
    new AnswerKeys(*this);
}

QWidget* Form1::Make(const Component& c) {
    QWidget* w = nullptr;
    // Captions in the window's language, fitted into their boxes in their own font.
    const QFontMetrics metrics(FontFor(c.font == FontKind::None ? FontKind::Window : c.font));
    auto fitted = [&](const char* japanese) {
        return QString::fromStdString(CaptionFitting(japanese, c, [&](std::string_view t) {
            return metrics.horizontalAdvance(QString::fromUtf8(t.data(), static_cast<qsizetype>(t.size())));
        }));
    };
    const QString text = fitted(c.text);
    switch (c.kind) {
        case ComponentKind::Label: {
            auto* label = new QLabel(text, this);
            label->setTextFormat(Qt::PlainText);
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            w = label;
            break;
        }
        case ComponentKind::Edit: {
            auto* edit = new QLineEdit(text, this);
            if (const auto field = ponzo::FieldOf(c)) fields_[*field] = edit;
            if (c.action == Action::Edit6Change) edit->installEventFilter(this);  // settled: Enter, focus out
            w = edit;
            break;
        }
        case ComponentKind::Button:
        case ComponentKind::CloseButton: {
            auto* button = new QPushButton(text, this);
            if (c.kind == ComponentKind::CloseButton) {
                button->setIcon(QIcon(CloseGlyph()));
                button->setIconSize(QSize(kGlyphSize, kGlyphSize));
            }
            button->installEventFilter(this);
            w = button;
            break;
        }
        case ComponentKind::Spinner: {
            auto* spin = new SpinEdit(this);
            spin->SetTextSilently(text);
            spinners_[static_cast<std::size_t>(*SpinnerOf(c))] = spin;
            w = spin;
            break;
        }
        case ComponentKind::RadioGroup: {
            const QStringList items = {fitted(kKindItems[0]), fitted(kKindItems[1])};
            auto* group = new RadioGroup(text, items, this);
            for (QAbstractButton* item : group->Items()->buttons()) item->installEventFilter(this);
            // The kind the parameter table starts with; nothing is wired yet.
            group->Items()->button(ParseInteger(DefaultText(Parameter::Kind)))->setChecked(true);
            radioGroup1_ = group;
            w = group;
            break;
        }
        case ComponentKind::Image: {
            const std::size_t view = std::string_view(c.name) == "Image1" ? 0 : 1;
            views_[view] = new ImageView(RasterOf(static_cast<int>(view)), this);
            views_[view]->installEventFilter(this);  // a session times its trials from the paint
            w = views_[view];
            break;
        }
        case ComponentKind::SaveDialog:
            return nullptr;  // never opened: saving takes its path from Edit3 alone
    }
    w->setObjectName(c.name);
    ApplyFont(w, c.font);
    PlaceTextsByClassicAscent(w);
    w->setGeometry(c.left, c.top, c.width, c.height);
    // A label's width follows its text in the face actually used.
    if (c.kind == ComponentKind::Label)
        w->resize(WindowLanguage() == Language::Japanese ? w->sizeHint().width()
                                                          : std::min(w->sizeHint().width(), CaptionRoom(c)),
                  c.height);
    if (c.tabOrder < 0) w->setFocusPolicy(Qt::NoFocus);
    w->setVisible(c.visible);
    // Labels and images are drawn on the window itself, beneath every control (a
    // widened spinner covers the label beside it).
    if (c.kind == ComponentKind::Label || c.kind == ComponentKind::Image) w->lower();
    return w;
}

void Form1::Wire(const Component& c, QWidget* w) {
    const Action action = c.action;
    if (auto* button = qobject_cast<QPushButton*>(w)) {
        if (action == Action::Close)
            connect(button, &QPushButton::clicked, this, &QWidget::close);
        else
            connect(button, &QPushButton::clicked, this, [this, action] { RunControlAction(action); });
    } else if (action == Action::Edit6Change) {
        connect(static_cast<QLineEdit*>(w), &QLineEdit::textChanged, this, [this, action] { RunControlAction(action); });
    } else if (action == Action::RadioGroup1Click) {
        connect(radioGroup1_->Items(), &QButtonGroup::idToggled, this, [this, action](int, bool checked) {
            if (checked) RunControlAction(action);
        });
    } else if (const auto s = SpinnerOf(c)) {
        spinners_[static_cast<std::size_t>(*s)]->onChange = [this, s] { SpinnerChanged(*s); };
        spinners_[static_cast<std::size_t>(*s)]->onStep = [this, s](int delta) { StepSpinner(*s, delta); };
    }
}

void Form1::UpdateViews() {
    for (ImageView* view : views_) view->Refresh();
}

QWidget* Form1::Control(const std::string& name) const {
    const auto it = controls_.find(name);
    return it == controls_.end() ? nullptr : it->second;
}

QLabel* Form1::Label32() const { return static_cast<QLabel*>(controls_.at("Label32")); }

SpinEdit* Form1::Spin(Spinner spinner) const { return spinners_.at(static_cast<std::size_t>(spinner)); }

QLineEdit* Form1::Edit(Field field) const { return fields_.at(field); }

QLineEdit* Form1::FieldOf(const Component& c) const {
    const auto field = ponzo::FieldOf(c);
    return field ? Edit(*field) : nullptr;
}

void Form1::MarkPainted(int view) { views_[static_cast<std::size_t>(view)]->MarkPainted(); }

void Form1::SetFieldSilently(const Component& field, const std::string& text) {
    QLineEdit* edit = FieldOf(field);
    const QSignalBlocker block(edit);  // Edit6's change would start a next trial
    edit->setText(QString::fromStdString(text));
}

void Form1::SetKindSilently(int index) {
    // Set without the click that would start another next trial.
    QButtonGroup* group = radioGroup1_->Items();
    QAbstractButton* item = group->button(index);
    const QSignalBlocker blockGroup(group), blockItem(item);
    item->setChecked(true);
}

void Form1::SetReadOnly(const Component& control) {
    if (QLineEdit* field = FieldOf(control)) field->setReadOnly(true);
    if (control.kind == ComponentKind::RadioGroup)
        for (QAbstractButton* item : radioGroup1_->Items()->buttons()) item->setEnabled(false);
}

void Form1::ShowDataFile(const std::string& fileName, const std::string& path) {
    QLabel* label = Label32();
    // Measured as the label itself lays its text out.
    const LabelPlace place = DataFileLabel(fileName, LayoutScale{}, [label](std::string_view text) {
        label->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
        return label->sizeHint().width();
    });
    label->setText(QString::fromStdString(place.text));
    label->setToolTip(QString::fromStdString(path));
    label->setGeometry(place.left, place.top, place.width, place.height);
}

void Form1::RunLater(std::function<void()> work) { QTimer::singleShot(0, this, std::move(work)); }

void Form1::closeEvent(QCloseEvent* event) {
    WindowClosing();
    QWidget::closeEvent(event);
}

// What a session follows of the views and the background field, and the keys of
// the window's own on its push buttons and radio items.
bool Form1::eventFilter(QObject* watched, QEvent* event) {
    const auto edit6 = fields_.find(Field::Edit6);  // events come while the window is built
    const bool background = edit6 != fields_.end() && watched == edit6->second;
    switch (event->type()) {
        case QEvent::Paint:
            if (watched == views_[0] || watched == views_[1]) ViewPainted(watched == views_[0] ? 0 : 1);
            return QWidget::eventFilter(watched, event);
        case QEvent::FocusOut: {
            // Another control took the focus; a box or another window taking it
            // for a while leaves the field as it was.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (background && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                BackgroundSettled();
            return QWidget::eventFilter(watched, event);
        }
        case QEvent::KeyPress:
            break;
        default:
            return QWidget::eventFilter(watched, event);
    }
    auto* key = static_cast<QKeyEvent*>(event);
    if (background) {
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) BackgroundSettled();
        return QWidget::eventFilter(watched, event);
    }
    auto* button = qobject_cast<QAbstractButton*>(watched);
    const bool item = button && button->group() == radioGroup1_->Items();
    switch (KeyEffectFor(KeyPressOf(*key), item ? Focused::KindItem : Focused::Button)) {
        case KeyEffect::Close:
            close();
            return true;
        case KeyEffect::Click:
            button->click();
            return true;
        case KeyEffect::OtherKindItem:
            radioGroup1_->ChooseNext(button);
            return true;
        default:
            return QWidget::eventFilter(watched, event);
    }
}

}  // namespace ponzo
