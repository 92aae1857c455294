#pragma once
// The experiment window on Qt: the shared Form1's controls made of Qt's widgets,
// their signals and events handed to it, and Qt's ways of doing what a session asks.
#include <QLineEdit>
#include <QWidget>
#include <array>
#include <functional>
#include <map>
#include <string>

#include "app/radio_group.h"
#include "app/spin_edit.h"
#include "window/window_form.h"

class QLabel;

namespace ponzo {

class ImageView;

class Form1 : public QWidget, public WindowForm {
public:
    explicit Form1(QWidget* parent = nullptr);

    QWidget* Control(const std::string& name) const;
    SpinEdit* Spin(Spinner spinner) const { return spinners_.at(static_cast<std::size_t>(spinner)); }

    // The controls a session watches and sets, typed.
    QLineEdit* Edit(Field field) const { return static_cast<QLineEdit*>(Control(ComponentOf(field).name)); }
    RadioGroup* RadioGroup1() const { return radioGroup1_; }
    QLabel* Label32() const;

    void SetSpinnerWidth(Spinner spinner, int width) override { Spin(spinner)->SetSpinnerWidth(width); }
    int KindIndex() const override { return radioGroup1_->ItemIndex(); }

protected:
    void Repaint(int view) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // The shared form's controls, made of Qt's widgets.
    void Make(const Component& c, const std::string& text, const std::array<std::string, 2>& items) override;
    void Place(ponzo::Control c, const Box& box) override;
    Box Bounds(ponzo::Control c) const override;
    bool Visible(ponzo::Control c) const override { return Widget(c)->isVisible(); }
    int CaptionWidth(const Component& c, std::string_view text) const override;
    int TextWidth(const Component& c, std::string_view text) override;
    std::string Text(ponzo::Control c) const override;
    void SetTextSilently(const Component& c, const std::string& text) override;
    void SetToolTip(const Component& c, const std::string& text) override;
    void Focus(ponzo::Control c, bool byTab) override;
    std::optional<ponzo::Control> FocusedControl() const override;
    bool CanFocus(ponzo::Control c) const override { return Widget(c)->isEnabled(); }
    void Click(ponzo::Control c) override;
    QWidget* Widget(ponzo::Control c) const;
    std::optional<ponzo::Control> ControlOf(QWidget* w) const;

    // WindowPort: Qt's ways, with the signals blocked where a change would start a
    // next trial.
    void SetKindSilently(int index) override;
    void SetReadOnly(const Component& control) override;
    void SetCaption(const std::string& caption) override { setWindowTitle(QString::fromStdString(caption)); }
    void RunLater(std::function<void()> work) override;
    void CloseWindow() override { close(); }

    std::map<std::string, std::pair<const Component*, QWidget*>> controls_;  // by their names in the table
    std::array<SpinEdit*, 2> spinners_{};
    std::array<ImageView*, 2> views_{};
    RadioGroup* radioGroup1_ = nullptr;
};

}  // namespace ponzo
