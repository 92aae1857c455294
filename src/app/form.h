#pragma once
// The experiment window on Qt: its controls built from the component table, their
// events wired to the table's actions through the one guard, the controls handed to
// the handlers as FormControls, and Qt's ways of doing what a session asks.
#include <QLineEdit>
#include <QWidget>
#include <array>
#include <functional>
#include <map>
#include <string>

#include "app/radio_group.h"
#include "app/spin_edit.h"
#include "core/parameters.h"
#include "procedure/trial_cycle.h"
#include "stimulus/canvas.h"
#include "window/components.h"
#include "window/window_form.h"

class QLabel;
class QPushButton;

namespace ponzo {

class ImageView;

class Form1 : public QWidget, public WindowForm {
public:
    explicit Form1(QWidget* parent = nullptr);

    QWidget* Control(const std::string& name) const;
    SpinEdit* Spin(Spinner spinner) const;
    void UpdateViews() override;

    // The controls a session watches and sets, typed.
    QLineEdit* Edit(Field field) const;
    QLineEdit* FieldOf(const Component& c) const;  // nullptr: not a text field
    RadioGroup* RadioGroup1() const { return radioGroup1_; }
    ImageView* Image1() const { return views_[0]; }
    ImageView* Image2() const { return views_[1]; }
    QLabel* Label32() const;

    // FormControls, each a call of its Qt control.
    std::string FieldText(Field field) const override { return Edit(field)->text().toStdString(); }
    std::string SpinnerText(Spinner spinner) const override { return Spin(spinner)->Text().toStdString(); }
    void SetSpinnerTextSilently(Spinner s, const std::string& text) override {
        Spin(s)->SetTextSilently(QString::fromStdString(text));
    }
    void SetSpinnerWidth(Spinner spinner, int width) override { Spin(spinner)->SetSpinnerWidth(width); }
    int KindIndex() const override { return radioGroup1_->ItemIndex(); }
    void FocusSpinEdit1() override { Spin(Spinner::SpinEdit1)->FocusAndSelectAll(); }
    void FocusButton1() override { controls_.at("Button1")->setFocus(Qt::OtherFocusReason); }

protected:
    void MarkPainted(int view) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // WindowPort: Qt's ways, with the signals blocked where a change would start a
    // next trial.
    void SetFieldSilently(const Component& field, const std::string& text) override;
    void SetKindSilently(int index) override;
    void SetReadOnly(const Component& control) override;
    void ShowDataFile(const std::string& fileName, const std::string& path) override;
    void SetCaption(const std::string& caption) override { setWindowTitle(QString::fromStdString(caption)); }
    void RunLater(std::function<void()> work) override;
    void CloseWindow() override { close(); }

    QWidget* Make(const Component& c);
    void Wire(const Component& c, QWidget* w);

    std::map<std::string, QWidget*> controls_;  // every control by its name in the table
    std::map<Field, QLineEdit*> fields_;
    std::array<SpinEdit*, 2> spinners_{};
    std::array<ImageView*, 2> views_{};
    RadioGroup* radioGroup1_ = nullptr;
};

}  // namespace ponzo
