#include "app/radio_group.h"

#include <QButtonGroup>
#include <QKeyEvent>
#include <QRadioButton>

namespace ponzo {
namespace {

constexpr int kItemLeft = 10;
constexpr int kFirstItemTop = 28;
constexpr int kItemPitch = 30;
constexpr int kItemHeight = 26;

// Only the selected item takes the focus by Tab and Shift+Tab; the others take it
// by a click alone.
void MakeSelectedItemTheTabStop(const QButtonGroup* items) {
    for (QAbstractButton* item : items->buttons())
        item->setFocusPolicy(item->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
}

class RadioItem : public QRadioButton {
public:
    using QRadioButton::QRadioButton;

protected:
    // The item answers a click anywhere on its row, not only on its mark and text.
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

    void focusInEvent(QFocusEvent* event) override {
        // Qt makes the focused item the group's tab stop here; ours stays the selected.
        QRadioButton::focusInEvent(event);
        if (group()) MakeSelectedItemTheTabStop(group());
    }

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

RadioGroup::RadioGroup(const QString& caption, const QStringList& items, QWidget* parent)
    : QGroupBox(caption, parent), items_(new QButtonGroup(this)) {
    // A click on the frame gives the focus to the group, which hands it on.
    setFocusPolicy(Qt::ClickFocus);
    for (int i = 0; i < items.size(); ++i) items_->addButton(new RadioItem(items.at(i), this), i);
    if (!items.isEmpty()) items_->button(0)->setChecked(true);
    MakeSelectedItemTheTabStop(items_);
    // Connected after the first selection, and ahead of any handler: whatever
    // changes the selection, by the user or by the program, moves the tab stop.
    connect(items_, &QButtonGroup::buttonToggled, this, [this] { MakeSelectedItemTheTabStop(items_); });
}

int RadioGroup::ItemIndex() const { return items_->checkedId(); }

void RadioGroup::focusInEvent(QFocusEvent* event) {
    if (QAbstractButton* selected = items_->checkedButton())
        selected->setFocus(event->reason());
    else
        QGroupBox::focusInEvent(event);
}

void RadioGroup::resizeEvent(QResizeEvent* event) {
    QGroupBox::resizeEvent(event);
    const auto buttons = items_->buttons();
    for (int i = 0; i < buttons.size(); ++i)
        buttons.at(i)->setGeometry(kItemLeft, kFirstItemTop + kItemPitch * i, width() - 2 * kItemLeft, kItemHeight);
}

}  // namespace ponzo
