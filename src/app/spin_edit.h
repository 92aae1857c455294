#pragma once
// The spinner: a frameless line edit and two arrow buttons inside a sunken border.
// Our own widget rather than QSpinBox because its pixel layout, typing filter and
// change rules must match the experiment exactly; in particular it still works when
// it is so narrow that only the arrows show. What it does is SpinnerControl's; the
// widgets here only report their events to it and carry out what it asks.
#include <QAbstractButton>
#include <QWidget>
#include <QString>
#include <QTimer>
#include <functional>

#include "window/spinner_model.h"

class QLineEdit;

namespace ponzo {

// One arrow of the spinner, with its repeat timer.
class SpinArrowButton : public QAbstractButton {
    Q_OBJECT
public:
    SpinArrowButton(SpinArrow arrow, SpinnerControl& control, QWidget* parent);

    QTimer& Timer() { return repeat_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool Over(const QMouseEvent* event) const;

    SpinArrow arrow_;
    SpinnerControl& control_;
    QTimer repeat_;
};

class SpinEdit : public QWidget, private SpinnerFront {
    Q_OBJECT
public:
    static constexpr int kDefaultWidth = 70;
    static constexpr int kDefaultHeight = kSpinnerHeight;

    explicit SpinEdit(QWidget* parent = nullptr);

    // Runs once for every change of the text the user makes (typing, deleting,
    // pasting, cutting, undoing, stepping), inside Guarded.
    std::function<void()> onChange;
    // When set, replaces the default step (value + delta, text set, onChange run).
    std::function<void(int delta)> onStep;

    QString Text() const;
    // Changes the text without running onChange.
    void SetTextSilently(const QString& text);
    QLineEdit* Editor() const { return editor_; }
    SpinArrowButton* UpButton() const { return up_; }
    SpinArrowButton* DownButton() const { return down_; }

    // Resizes keeping the position and the height.
    void SetSpinnerWidth(int width);
    void FocusAndSelectAll() override;

    // A step by the user; false when it raised an error, which has been shown.
    bool Step(int delta) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void RunChange() override;
    void Beep() override;
    void StartTimer(SpinArrow arrow, int ms) override { Arrow(arrow)->Timer().start(ms); }
    void PressEnded(SpinArrow arrow) override { Arrow(arrow)->Timer().stop(); }
    void ShowArrow(SpinArrow arrow, bool pushed) override { Arrow(arrow)->setDown(pushed); }
    SpinArrowButton* Arrow(SpinArrow arrow) const { return arrow == SpinArrow::Up ? up_ : down_; }
    void Relayout();
    bool FilterKey(QKeyEvent* event);

    SpinnerControl control_{*this};
    QWidget* client_;
    QLineEdit* editor_;
    SpinArrowButton* up_;
    SpinArrowButton* down_;
};

}  // namespace ponzo
