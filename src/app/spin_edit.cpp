#include "app/spin_edit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <algorithm>
#include <cstdint>
#include <qdrawutil.h>

#include "core/convert.h"
#include "window/guard.h"

namespace ponzo {
namespace {

constexpr int kBorder = 2;          // the sunken edge on every side
constexpr int kArrowWidth = 15;
constexpr int kUpHeight = 16;
constexpr int kDownTop = 15;        // the buttons share one row
constexpr int kTriangleWidth = 7;
constexpr int kTriangleHeight = 4;

// Client-area layout, all relative to the outer size so that the two widths the
// window uses (arrows only, and number shown) come out of one rule.
int ArrowLeft(int width) { return width - 20; }
int TextWidth(int width) { return std::max(0, width - 21); }
int TextHeight(int height) { return height - 3; }    // clipped by the client area
int ArrowColumnHeight(int height) { return height - 5; }

bool IsControl(QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; }

bool IsAccepted(QChar c) {
    return IsControl(c) || (c >= u'0' && c <= u'9') || c == u'+' || c == u'-';
}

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
    const int left = (width() - kTriangleWidth) / 2;
    const int top = (height() - kTriangleHeight) / 2;
    // Row by row so the triangle is crisp at any scale: widths 1, 3, 5, 7.
    for (int row = 0; row < kTriangleHeight; ++row) {
        const int half = up_ ? row : kTriangleHeight - 1 - row;
        p.fillRect(left + kTriangleWidth / 2 - half, top + row, 2 * half + 1, 1, ink);
    }
}

void SpinArrowButton::mousePressEvent(QMouseEvent* event) {
    const bool left = event->button() == Qt::LeftButton;
    if (left) {
        stopped_ = false;
        if (onPress) onPress();
    }
    QAbstractButton::mousePressEvent(event);
    // Our own timer rather than autoRepeat: its ticks keep their 100 ms rhythm while
    // the pointer is away, so steps resume at the next tick after it returns.
    if (left && isDown()) repeat_.start(kRepeatDelayMs);
}

void SpinArrowButton::mouseMoveEvent(QMouseEvent* event) {
    if (stopped_) {  // keep the button up after a failed step until the next press
        event->ignore();
        return;
    }
    QAbstractButton::mouseMoveEvent(event);
}

void SpinArrowButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) repeat_.stop();
    QAbstractButton::mouseReleaseEvent(event);  // clicked() on a release over the button
}

void SpinArrowButton::RepeatTick() {
    repeat_.start(kRepeatIntervalMs);
    if (isDown() && !stopped_) Fire();
}

void SpinArrowButton::Fire() {
    if (!onStep || onStep()) return;
    // The error has been shown; the user must press again to go on.
    stopped_ = true;
    repeat_.stop();
    setDown(false);
}

SpinEdit::SpinEdit(QWidget* parent) : QWidget(parent) {
    setContentsMargins(kBorder, kBorder, kBorder, kBorder);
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
    // Keeps last_ right after changes made past SetTextSilently.
    connect(editor_, &QLineEdit::textChanged, this, [this] { last_ = editor_->text(); });

    resize(kDefaultWidth, kDefaultHeight);
    Relayout();
}

QString SpinEdit::Text() const { return editor_->text(); }

void SpinEdit::SetTextSilently(const QString& text) {
    last_ = text;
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
    const QString now = editor_->text();
    if (now == last_) return;  // e.g. a digit typed over the same selected digit
    last_ = now;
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
    const int key = event->key();
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
        Step(key == Qt::Key_Up ? +1 : -1);
        return true;
    }
    const Qt::KeyboardModifiers mods = event->modifiers();
    const bool ctrl = mods.testFlag(Qt::ControlModifier);
    const bool alt = mods.testFlag(Qt::AltModifier);
    // Ctrl or Alt alone (or Meta) makes a command such as Ctrl+V, not a typed
    // character; Ctrl+Alt together is AltGr on Windows, which types.
    const bool command = ctrl != alt || mods.testFlag(Qt::MetaModifier);
    const QString text = event->text();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter || text == QStringLiteral("\r");

    bool refused = enter && !command;
    if (!refused && !command && !text.isEmpty() && text != QLocale().decimalPoint())
        refused = !std::all_of(text.begin(), text.end(), IsAccepted);
    if (!refused) return false;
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
    editor_->setGeometry(0, 0, TextWidth(w), TextHeight(h));
    up_->setGeometry(ArrowLeft(w), 0, kArrowWidth, kUpHeight);
    down_->setGeometry(ArrowLeft(w), kDownTop, kArrowWidth, ArrowColumnHeight(h) - kDownTop);
}

}  // namespace ponzo
