#pragma once
// The experiment window on Qt: its controls built from the component table, their
// events wired to the table's actions through the one guard, and the controls
// handed to the handlers as FormControls.
#include <QWidget>
#include <array>
#include <map>
#include <string>

#include "core/parameters.h"
#include "procedure/trial_cycle.h"
#include "stimulus/canvas.h"
#include "window/components.h"
#include "window/window_form.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace ponzo {

class ImageView;
class RadioGroup;
class SpinEdit;

class Form1 : public QWidget, public WindowForm {
public:
    explicit Form1(QWidget* parent = nullptr);

    QWidget* Control(const std::string& name) const;
    SpinEdit* Spin(Spinner spinner) const;
    void UpdateViews();

    // The controls a session watches and sets, typed.
    QLineEdit* Edit(Field field) const;
    QLineEdit* FieldOf(const Component& c) const;  // nullptr: not a text field
    RadioGroup* RadioGroup1() const { return radioGroup1_; }
    ImageView* Image1() const { return views_[0]; }
    ImageView* Image2() const { return views_[1]; }
    QLabel* Label32() const;

    // FormControls
    std::string FieldText(Field field) const override;
    std::string SpinnerText(Spinner spinner) const override;
    void SetSpinnerTextSilently(Spinner spinner, const std::string& text) override;
    void SetSpinnerWidth(Spinner spinner, int width) override;
    int KindIndex() const override;
    void FocusSpinEdit1() override;
    void FocusButton1() override;

protected:
    void MarkPainted(int view) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* Make(const Component& c);
    void Wire(const Component& c, QWidget* w);

    std::map<std::string, QWidget*> controls_;  // every control by its name in the table
    std::map<Field, QLineEdit*> fields_;
    std::array<SpinEdit*, 2> spinners_{};
    std::array<ImageView*, 2> views_{};
    RadioGroup* radioGroup1_ = nullptr;
};

}  // namespace ponzo
