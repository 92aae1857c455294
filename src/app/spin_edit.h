#pragma once
// The spinner: a frameless line edit and two arrow buttons inside a sunken border.
// Our own widget rather than QSpinBox because its pixel layout, typing filter and
// change rules must match the experiment exactly; in particular it still works when
// it is so narrow that only the arrows show.
#include <QAbstractButton>
#include <QWidget>
#include <QString>
#include <QTimer>
#include <functional>

#include "window/spinner_model.h"

class QLineEdit;

namespace ponzo {

// One arrow of the spinner. Steps on a release over it and, while held, after a
// first pause and then at a steady rate whenever the pointer is over it.
class SpinArrowButton : public QAbstractButton {
    Q_OBJECT
public:
    SpinArrowButton(bool up, QWidget* parent);

    std::function<void()> onPress;  // before the button goes down
    std::function<bool()> onStep;   // false: the step failed, stop repeating

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void RepeatTick();
    void Fire();

    bool up_;
    ArrowPress press_;
    QTimer repeat_;
};

class SpinEdit : public QWidget {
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
    void FocusAndSelectAll();

    // A step by the user; false when it raised an error, which has been shown.
    bool Step(int delta);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Relayout();
    bool FilterKey(QKeyEvent* event);
    void OnTextEdited();

    QWidget* client_;
    QLineEdit* editor_;
    SpinArrowButton* up_;
    SpinArrowButton* down_;
    SpinnerChanges changes_;
};

}  // namespace ponzo
