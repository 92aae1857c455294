#include "app/spin_edit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <cstdint>
#include <qdrawutil.h>

#include "core/convert.h"
#include "app/keys.h"
#include "window/guard.h"
#include "window/spinner_model.h"

namespace ponzo {
namespace {

QRect RectOf(const Box& b) { return QRect(b.left, b.top, b.width, b.height); }

}  // namespace

SpinArrowButton::SpinArrowButton(bool up, QWidget* parent) : QAbstractButton(parent), up_(up) {
    setFocusPolicy(Qt::NoFocus);
    repeat_.setParent(this);
    connect(&repeat_, &QTimer::timeout, this, [this] { RepeatTick(); });
    connect(this, &QAbstractButton::clicked, this, [this] { Fire(); });
}

void SpinArrowButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QBrush face = palette().brush(QPalette::Button);
    qDrawWinButton(&p, rect(), palette(), isDown(), &face);
    const QColor ink =
        isEnabled() ? QColor(Qt::black) : palette().color(QPalette::Disabled, QPalette::WindowText);
    for (int row = 0; row < kTriangleHeight; ++row) p.fillRect(RectOf(TriangleRow(row, up_, width(), height())), ink);
}

void SpinArrowButton::mousePressEvent(QMouseEvent* event) {
    const bool left = event->button() == Qt::LeftButton;
    int delay = 0;
    if (left) {
        delay = press_.Press();
        if (onPress) onPress();
    }
    QAbstractButton::mousePressEvent(event);
    // Our own timer rather than autoRepeat: its ticks keep their 100 ms rhythm while
    // the pointer is away, so steps resume at the next tick after it returns.
    if (left && isDown()) repeat_.start(delay);
}

void SpinArrowButton::mouseMoveEvent(QMouseEvent* event) {
    if (press_.Stopped()) {  // keep the button up after a failed step until the next press
        event->ignore();
        return;
    }
    QAbstractButton::mouseMoveEvent(event);
    press_.Moved(isDown());
}

void SpinArrowButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        repeat_.stop();
        press_.Release(false);  // QAbstractButton clicks on a release over the button
    }
    QAbstractButton::mouseReleaseEvent(event);
}

void SpinArrowButton::RepeatTick() {
    bool fire = false;
    repeat_.start(press_.Tick(fire));
    if (fire && isDown()) Fire();
}

void SpinArrowButton::Fire() {
    if (!onStep || onStep()) return;
    // The error has been shown; the user must press again to go on.
    press_.Stop();
    repeat_.stop();
    setDown(false);
}

SpinEdit::SpinEdit(QWidget* parent) : QWidget(parent) {
    setContentsMargins(kSpinnerBorder, kSpinnerBorder, kSpinnerBorder, kSpinnerBorder);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    // The client area clips the line edit, which is taller than it, and shows the
    // edit's colour in the columns beside the arrows.
    client_ = new QWidget(this);
    client_->setBackgroundRole(QPalette::Base);
    client_->setAutoFillBackground(true);

    editor_ = new QLineEdit(client_);
    editor_->setFrame(false);
    editor_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Every typed character must come as a key event so the filter sees it.
    editor_->setAttribute(Qt::WA_InputMethodEnabled, false);
    editor_->installEventFilter(this);
    setFocusProxy(editor_);

    up_ = new SpinArrowButton(true, client_);
    down_ = new SpinArrowButton(false, client_);
    up_->setObjectName("up");
    down_->setObjectName("down");
    up_->onPress = [this] { FocusAndSelectAll(); };
    down_->onPress = [this] { FocusAndSelectAll(); };
    up_->onStep = [this] { return Step(+1); };
    down_->onStep = [this] { return Step(-1); };

    connect(editor_, &QLineEdit::textEdited, this, [this] { OnTextEdited(); });
    // Keeps the last text right after changes made past SetTextSilently.
    connect(editor_, &QLineEdit::textChanged, this, [this] { changes_.Set(editor_->text().toStdU16String()); });

    resize(kDefaultWidth, kDefaultHeight);
    Relayout();
}

QString SpinEdit::Text() const { return editor_->text(); }

void SpinEdit::SetTextSilently(const QString& text) {
    changes_.Set(text.toStdU16String());
    editor_->setText(text);
}

void SpinEdit::SetSpinnerWidth(int width) { resize(width, height()); }

void SpinEdit::FocusAndSelectAll() {
    editor_->setFocus(Qt::OtherFocusReason);
    editor_->selectAll();
}

bool SpinEdit::Step(int delta) {
    return Guarded([this, delta] {
        if (onStep) {
            onStep(delta);
            return;
        }
        const std::int32_t next = SteppedSpinnerValue(SpinnerValue(Text().toStdString()), delta);
        const QString text = QString::fromStdString(SpinnerText(next));
        if (text == Text()) return;
        SetTextSilently(text);
        if (onChange) onChange();
    });
}

void SpinEdit::OnTextEdited() {
    if (!changes_.Edited(editor_->text().toStdU16String())) return;
    Guarded([this] {
        if (onChange) onChange();
    });
}

bool SpinEdit::eventFilter(QObject* watched, QEvent* event) {
    if (watched == editor_ && event->type() == QEvent::KeyPress)
        return FilterKey(static_cast<QKeyEvent*>(event));
    return QWidget::eventFilter(watched, event);
}

bool SpinEdit::FilterKey(QKeyEvent* event) {
    const KeyEffect effect = KeyEffectFor(KeyPressOf(*event), Focused::Spinner);
    if (effect == KeyEffect::StepUp || effect == KeyEffect::StepDown) {
        Step(effect == KeyEffect::StepUp ? +1 : -1);
        return true;
    }
    const Qt::KeyboardModifiers mods = event->modifiers();
    const bool ctrl = mods.testFlag(Qt::ControlModifier);
    const bool alt = mods.testFlag(Qt::AltModifier);
    // Ctrl or Alt alone (or Meta) makes a command such as Ctrl+V, not a typed
    // character; Ctrl+Alt together is AltGr on Windows, which types.
    const bool command = ctrl != alt || mods.testFlag(Qt::MetaModifier);
    const QString text = event->text();
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || text == QStringLiteral("\r");

    if (command) return false;
    const std::u32string typed = enter ? std::u32string(U"\r") : text.toStdU32String();
    if (!SpinnerRefuses(typed, QLocale().decimalPoint().toStdU32String())) return false;
    QApplication::beep();
    event->accept();
    return true;
}

void SpinEdit::paintEvent(QPaintEvent*) {
    QPainter p(this);
    qDrawWinPanel(&p, rect(), palette(), true);
}

void SpinEdit::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Relayout();
}

void SpinEdit::Relayout() {
    const int w = width();
    const int h = height();
    client_->setGeometry(contentsRect());
    const SpinnerLayout layout = ArrangeSpinner(w, h);
    editor_->setGeometry(RectOf(layout.text));
    up_->setGeometry(RectOf(layout.up));
    down_->setGeometry(RectOf(layout.down));
}

}  // namespace ponzo
