#pragma once
// The experiment window: builds its components from the component table, wires
// their events to the trial handlers through the error guard, and gives the
// handlers the controls they read and set.
#include <QWidget>
#include <array>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/parameters.h"
#include "procedure/trial_cycle.h"
#include "stimulus/canvas.h"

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

    TrialCycle& Handlers() { return trial_; }
    QWidget* Control(const std::string& name) const;
    SpinEdit* Spin(Spinner spinner) const;
    const Raster& Image1Raster() const { return raster1_; }
    const Raster& Image2Raster() const { return raster2_; }
    void UpdateViews();

    // The controls a session watches and sets, typed.
    QLineEdit* Edit(Field field) const;
    QLineEdit* ParameterField(Parameter parameter) const;  // nullptr: not a text field
    RadioGroup* RadioGroup1() const { return handles_.radioGroup1; }
    ImageView* Image1() const { return handles_.image1; }
    ImageView* Image2() const { return handles_.image2; }
    QLabel* Label32() const { return handles_.label32; }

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
    // The controls the window's own code reads and sets, typed, bound by their
    // names from the component table while the window is built.
    struct Handles {
        std::map<Field, QLineEdit*> fields;
        std::map<Parameter, QLineEdit*> parameterFields;  // by the parameter table's field names
        std::array<SpinEdit*, 2> spinners{};  // by Spinner
        ImageView* image1 = nullptr;
        ImageView* image2 = nullptr;
        QPushButton* button1 = nullptr;
        QLabel* label32 = nullptr;
        QPushButton* bitBtn1 = nullptr;
        RadioGroup* radioGroup1 = nullptr;
        // The buttons that run a handler when clicked, and the handler.
        std::vector<std::pair<QPushButton*, void (*)(TrialCycle&)>> clicks;
    };
    // The controls that take the focus by Tab, by their tab numbers.
    using TabStops = std::map<int, std::vector<QWidget*>>;

    TabStops Build();
    void Wire();

    Raster raster1_, raster2_;
    Canvas canvas1_{raster1_}, canvas2_{raster2_};
    TrialCycle trial_{*this};
    std::map<std::string, QWidget*> controls_;  // every control by name, for Control()
    Handles handles_;
};

}  // namespace ponzo
