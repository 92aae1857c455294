#include "app/radio_group.h"

#include <QButtonGroup>
#include <QFocusEvent>
#include <QRadioButton>


namespace ponzo {
namespace {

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

}  // namespace ponzo
