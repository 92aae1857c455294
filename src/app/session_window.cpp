/*
 * Joins the shared SessionDriver to the Qt window. The driver reaches the controls through the
 * overrides here, while the event filter tells it of paints, a finished background entry and the
 * window's closing. SetFieldSilently and SetKindSilently write under signal blockers, so the
 * program's own changes are not taken for the participant's.
 */
#include "app/session_window.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTimer>

#include "app/form.h"
#include "app/image_view.h"
#include "app/radio_group.h"
#include "window/components.h"

namespace ponzo {

SessionWindow::SessionWindow(Form1& form, session::Session& session, std::function<void(const std::string&)> inform)
    : QObject(&form),
      SessionDriver(form, form.Trial(), session),
      form_(form),
      inform_(std::move(inform)),
      image1_(form.Image1()),
      image2_(form.Image2()),
      edit6_(form.Edit(Field::Edit6)) {
    for (QObject* watched : {image1_, image2_, static_cast<QObject*>(edit6_), static_cast<QObject*>(&form)})
        watched->installEventFilter(this);
    // Started in this body rather than in the driver's constructor: the members are set by now and
    // virtual calls reach this class's overrides.
    Start();
}

void SessionWindow::SetFieldSilently(const Component& field, const std::string& text) {
    QLineEdit* edit = form_.FieldOf(field);
    const QSignalBlocker block(edit);  // Edit6's change would start a next trial
    edit->setText(QString::fromStdString(text));
}

void SessionWindow::SetKindSilently(int index) {
    // Set without the click that would start another next trial.
    QButtonGroup* group = form_.RadioGroup1()->Items();
    // The index is the id RadioGroup gave the item, counted from 0; it must name an existing item,
    // since button() returns null for any other.
    QAbstractButton* item = group->button(index);
    const QSignalBlocker blockGroup(group), blockItem(item);
    item->setChecked(true);
}

void SessionWindow::SetReadOnly(const Component& control) {
    if (QLineEdit* field = form_.FieldOf(control)) field->setReadOnly(true);
    // Radio buttons have no read-only state, so they are disabled instead.
    if (control.kind == ComponentKind::RadioGroup)
        for (QAbstractButton* item : form_.RadioGroup1()->Items()->buttons()) item->setEnabled(false);
}

void SessionWindow::ShowDataFile(const std::string& fileName, const std::string& path) {
    QLabel* label = form_.Label32();
    // Measured as the label itself lays its text out.
    const LabelPlace place = DataFileLabel(fileName, LayoutScale{}, [label](std::string_view text) {
        label->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
        return label->sizeHint().width();
    });
    // Measuring left the last tried text in the label, so the chosen one is set here.
    label->setText(QString::fromStdString(place.text));
    label->setToolTip(QString::fromStdString(path));
    label->setGeometry(place.left, place.top, place.width, place.height);
}

void SessionWindow::SetCaption(const std::string& caption) {
    form_.setWindowTitle(QString::fromStdString(caption));
}

// A zero timer runs the work from the event loop, after the current handler has returned; with
// this object as its context, waiting work is dropped if the object is destroyed.
void SessionWindow::RunLater(std::function<void()> work) { QTimer::singleShot(0, this, std::move(work)); }

void SessionWindow::ShowSessionEnd(const std::string& text) { inform_(text); }

// The close event sent here passes the filter below, so WindowClosing runs as it does when the
// user closes the window.
void SessionWindow::CloseWindow() { form_.close(); }

bool SessionWindow::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::Paint:
            if (watched == image1_ || watched == image2_) ViewPainted(watched == image1_ ? 0 : 1);
            break;
        case QEvent::FocusOut: {
            // Another control took the focus; a box or another window taking it
            // for a while leaves the field as it was.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (watched == edit6_ && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                BackgroundSettled();
            break;
        }
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // The focus stays in the field here, so leaving it later calls BackgroundSettled
            // again.
            if (watched == edit6_ && (key == Qt::Key_Return || key == Qt::Key_Enter)) BackgroundSettled();
            break;
        }
        case QEvent::Close:
            if (watched == &form_) WindowClosing();
            break;
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace ponzo
