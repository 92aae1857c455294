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

class QLabel;
class QLineEdit;
class QPushButton;

namespace ponzo {

class ImageView;
class RadioGroup;
class SpinEdit;

class Form1 : public QWidget, public FormControls {
public:
    explicit Form1(QWidget* parent = nullptr);

    // Runs the start-up trial; an error is shown and start-up goes on.
    void RunFormCreate();

    TrialCycle& Trial() { return trial_; }
    QWidget* Control(const std::string& name) const;
    SpinEdit* Spin(Spinner spinner) const;
    const Raster& ComparisonRaster() const { return raster2_; }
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
    Canvas& TestCanvas() override;
    Canvas& ComparisonCanvas() override;
    const Raster& TestRaster() const override { return raster1_; }
    void FocusSpinEdit1() override;
    void FocusButton1() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* Make(const Component& c);
    void Wire(const Component& c, QWidget* w);

    Raster raster1_, raster2_;
    Canvas canvas1_{raster1_}, canvas2_{raster2_};
    TrialCycle trial_{*this};
    std::map<std::string, QWidget*> controls_;  // every control by its name in the table
    std::map<Field, QLineEdit*> fields_;
    std::array<SpinEdit*, 2> spinners_{};
    std::array<ImageView*, 2> views_{};
    RadioGroup* radioGroup1_ = nullptr;
};

}  // namespace ponzo
