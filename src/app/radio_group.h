#pragma once
// A radio group as the classic controls have it: items in a captioned frame, one
// of them selected, and the selected item the group's only tab stop, so the focus
// enters the group on it from either direction and the arrow keys go on from there.
#include <QGroupBox>
#include <QStringList>

class QAbstractButton;
class QButtonGroup;

namespace ponzo {

class RadioGroup : public QGroupBox {
public:
    // Item 0 starts selected; selecting it here raises nothing.
    RadioGroup(const QString& caption, const QStringList& items, QWidget* parent);

    // The items, numbered from 0; idToggled reports a change of the selection.
    QButtonGroup* Items() const { return items_; }
    int ItemIndex() const;

protected:
    // Focus given to the frame (a click on it, or set by the program) goes on to
    // the selected item.
    void focusInEvent(QFocusEvent* event) override;

private:
    QButtonGroup* items_;
};

}  // namespace ponzo
