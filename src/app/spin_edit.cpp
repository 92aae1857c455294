/*
 * Builds the spinner from Qt widgets and passes their events to SpinnerControl, which calls back
 * through the SpinnerFront overrides to start timers, show arrows pushed, step or beep. Keys go
 * through an event filter before the line edit sees them, so refused characters never enter the
 * text. The control keeps its own record of the last text, and both text signals and
 * SetTextSilently keep it up to date. Geometry is worked out again in Relayout after each resize
 * event.
 */
#include "app/spin_edit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <qdrawutil.h>

#include "app/keys.h"
#include "window/guard.h"

namespace ponzo {
namespace {

QRect RectOf(const Box& b) { return QRect(b.left, b.top, b.width, b.height); }

}  // namespace

SpinArrowButton::SpinArrowButton(SpinArrow arrow, SpinnerControl& control, QWidget* parent)
    : QAbstractButton(parent), arrow_(arrow), control_(control) {
    setFocusPolicy(Qt::NoFocus);
    // The timer is a member as well as a child: it is destroyed before the QObject base and leaves
    // the child list then, so Qt does not delete it again.
    repeat_.setParent(this);
    connect(&repeat_, &QTimer::timeout, this, [this] { control_.ArrowTimer(arrow_); });
}

void SpinArrowButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QBrush face = palette().brush(QPalette::Button);
    qDrawWinButton(&p, rect(), palette(), isDown(), &face);
    const QColor ink =
        isEnabled() ? QColor(Qt::black) : palette().color(QPalette::Disabled, QPalette::WindowText);
    const bool up = arrow_ == SpinArrow::Up;
    for (int row = 0; row < kTriangleHeight; ++row) p.fillRect(RectOf(TriangleRow(row, up, width(), height())), ink);
}

// The control has the left button; the others are a push button's to ignore.
void SpinArrowButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QAbstractButton::mousePressEvent(event);
    // The base class is not called for the left button, so Qt neither pushes the arrow down nor
    // emits a click; the pushed look comes from the control through ShowArrow.
    control_.ArrowPressed(arrow_);
}

void SpinArrowButton::mouseMoveEvent(QMouseEvent* event) {
    if (!event->buttons().testFlag(Qt::LeftButton)) return event->ignore();
    // Qt keeps sending moves to the pressed widget when the pointer leaves it, so the control is
    // told each time whether the pointer is still over the arrow.
    control_.ArrowMoved(arrow_, Over(event));
}

void SpinArrowButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QAbstractButton::mouseReleaseEvent(event);
    control_.ArrowReleased(arrow_, Over(event));
}

bool SpinArrowButton::Over(const QMouseEvent* event) const { return hitButton(event->position().toPoint()); }

SpinEdit::SpinEdit(QWidget* parent) : QWidget(parent) {
    // These margins keep the client area off the sunken border that paintEvent draws: Relayout
    // places the client in contentsRect.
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

    up_ = new SpinArrowButton(SpinArrow::Up, control_, client_);
    down_ = new SpinArrowButton(SpinArrow::Down, control_, client_);
    up_->setObjectName("up");
    down_->setObjectName("down");

    // Qt emits textEdited for the user's edits only, not for setText, so text set by the program
    // does not arrive here as typing.
    connect(editor_, &QLineEdit::textEdited, this, [this] { control_.TextEdited(editor_->text().toStdU16String()); });
    // Keeps the last text right after changes made past SetTextSilently.
    connect(editor_, &QLineEdit::textChanged, this, [this] { control_.TextSet(editor_->text().toStdU16String()); });

    resize(kDefaultWidth, kDefaultHeight);
    // A resize of a hidden widget delivers its event only when the widget is shown, so the first
    // layout is made directly.
    Relayout();
}

QString SpinEdit::Text() const { return editor_->text(); }

void SpinEdit::SetTextSilently(const QString& text) {
    // The control learns the text first, so it already holds the new one when setText emits
    // textChanged.
    control_.TextSet(text.toStdU16String());
    editor_->setText(text);
}

void SpinEdit::SetSpinnerWidth(int width) { resize(width, height()); }

void SpinEdit::FocusAndSelectAll() {
    editor_->setFocus(Qt::OtherFocusReason);
    editor_->selectAll();
}

bool SpinEdit::Step(int delta) {
    return Guarded([this, delta] {
        // A set onStep takes over the whole step, including the text and onChange. Otherwise text
        // 70 with delta -1 becomes 69 and onChange runs once; without a next text nothing changes,
        // and that is still no error.
        if (onStep) return onStep(delta);
        const auto next = SteppedText(Text().toStdString(), delta);
        if (!next) return;
        SetTextSilently(QString::fromStdString(*next));
        if (onChange) onChange();
    });
}

void SpinEdit::RunChange() {
    Guarded([this] {
        if (onChange) onChange();
    });
}

void SpinEdit::Beep() { QApplication::beep(); }

bool SpinEdit::eventFilter(QObject* watched, QEvent* event) {
    if (watched == editor_ && event->type() == QEvent::KeyPress)
        return FilterKey(static_cast<QKeyEvent*>(event));
    return QWidget::eventFilter(watched, event);
}

bool SpinEdit::FilterKey(QKeyEvent* event) {
    if (control_.KeyPressed(KeyPressOf(*event))) return true;
    const Qt::KeyboardModifiers mods = event->modifiers();
    // Ctrl or Alt alone (or Meta) makes a command such as Ctrl+V, not a typed
    // character; Ctrl+Alt together is AltGr on Windows, which types.
    if (mods.testFlag(Qt::ControlModifier) != mods.testFlag(Qt::AltModifier) || mods.testFlag(Qt::MetaModifier))
        return false;
    const QString text = event->text();
    // Return and the keypad's Enter are both reduced to a carriage return, whatever text the event
    // carries, so Refused sees one form.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || text == QStringLiteral("\r");
    const std::u32string typed = enter ? std::u32string(U"\r") : text.toStdU32String();
    if (!control_.Refused(typed, QLocale().decimalPoint().toStdU32String())) return false;
    // Returning true keeps the key from the line edit; accepting it also keeps Qt from offering it
    // to the parent widgets.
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
    client_->setGeometry(contentsRect());
    const SpinnerLayout layout = ArrangeSpinner(width(), height());
    // The editor and arrows are children of the client, so these boxes count from its corner,
    // inside the border.
    editor_->setGeometry(RectOf(layout.text));
    up_->setGeometry(RectOf(layout.up));
    down_->setGeometry(RectOf(layout.down));
}

}  // namespace ponzo
