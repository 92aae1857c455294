// The window's own keys in the Qt window, by the table the shared form is tested
// with over a recording toolkit: the same key on the same control does the same here.
#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QKeyEvent>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "app/form.h"
#include "window/guard.h"
#include "window_key_cases.h"

namespace ponzo {
namespace {

// Collects messages so that the test can require, after the whole table, that no handler failed.
struct QuietBox : ErrorBox {
    std::vector<std::string> texts;
    void Show(const std::string&, const std::string& text) override { texts.push_back(text); }
};

// Builds the press a keyboard would send. Qt reports Shift+Tab as Backtab with the shift modifier
// still set. A key without a translation is recorded as a failure and sent as Key_unknown.
QKeyEvent QtKey(const KeyPress& k) {
    Qt::Key key = Qt::Key_unknown;
    QString text;
    switch (k.key) {
        case Key::Tab: key = k.shift ? Qt::Key_Backtab : Qt::Key_Tab; break;
        case Key::Enter: key = Qt::Key_Return, text = "\r"; break;
        case Key::C: key = Qt::Key_C, text = k.shift ? "C" : "c"; break;
        case Key::Up: key = Qt::Key_Up; break;
        case Key::Down: key = Qt::Key_Down; break;
        default: ADD_FAILURE() << "no Qt key for the table's key"; break;
    }
    return QKeyEvent(QEvent::KeyPress, key, k.shift ? Qt::ShiftModifier : Qt::NoModifier, text, k.autoRepeat);
}

class QtWindowKeys : public ::testing::Test {
protected:
    void SetUp() override { InstallErrorBox(&box, "ponzo"); }
    void TearDown() override {
        // The handler captures this fixture, so it must be gone before the fixture is.
        SetAfterHandler(nullptr);
        InstallErrorBox(nullptr, "");
    }

    // Turns a table name into the widget that takes the keys: "RadioGroup1.2" is the button with
    // id 2, read from the last character, so ids have one digit. For a spinner it is the inner
    // editor.
    QWidget* Named(const std::string& name) const {
        if (name.rfind("RadioGroup1.", 0) == 0) return form->RadioGroup1()->Items()->button(name.back() - '0');
        if (name == "SpinEdit1" || name == "SpinEdit2")
            return form->Spin(name == "SpinEdit1" ? Spinner::SpinEdit1 : Spinner::SpinEdit2)->Editor();
        return form->Control(name);
    }
    // The reverse of Named. It climbs from the focused widget to the form's direct child, so an
    // inner editor reports its spinner. Radio items are recognised first, before the climb reaches
    // their group. Null gives "".
    std::string NameOf(QWidget* w) const {
        for (; w && w != form.get(); w = w->parentWidget()) {
            if (auto* item = qobject_cast<QAbstractButton*>(w); item && item->group() == form->RadioGroup1()->Items())
                return "RadioGroup1." + std::to_string(form->RadioGroup1()->Items()->id(item));
            if (w->parentWidget() == form.get()) return w->objectName().toStdString();
        }
        return "";
    }

    QuietBox box;
    std::unique_ptr<Form1> form;
};

TEST_F(QtWindowKeys, EachKeyOfTheTableDoesWhatTheSharedFormSays) {
    for (const WindowKeyCase& k : WindowKeyCases()) {
        // Each case gets a fresh form, so focus or a closed window cannot carry over.
        form = std::make_unique<Form1>();
        // The lambda reads form when it runs, so it serves whichever form is current.
        SetAfterHandler([this] { form->UpdateViews(); });
        form->RunFormCreate();
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        std::vector<std::string> clicks;
        for (QPushButton* button : form->findChildren<QPushButton*>())
            QObject::connect(button, &QPushButton::clicked, [&clicks, button] {
                clicks.push_back(button->objectName().toStdString());
            });
        QObject::connect(form->RadioGroup1()->Items(), &QButtonGroup::idClicked,
                         [&clicks](int id) { clicks.push_back("RadioGroup1." + std::to_string(id)); });
        const std::string focused = k.focused;
        // With nothing focused, the key goes to the form itself.
        QWidget* target = form.get();
        if (focused.empty()) {
            if (QWidget* w = QApplication::focusWidget()) w->clearFocus();
        } else {
            target = Named(focused);
            target->setFocus(Qt::OtherFocusReason);
            ASSERT_EQ(NameOf(QApplication::focusWidget()), focused) << k.what;
        }
        QKeyEvent key = QtKey(k.key);
        QApplication::sendEvent(target, &key);
        EXPECT_EQ(clicks, k.clicks) << k.what;
        EXPECT_EQ(!form->isVisible(), k.closed) << k.what;
        if (!k.closed) {
            // A null focusAfter means that the focus stays where it was.
            EXPECT_EQ(NameOf(QApplication::focusWidget()), k.focusAfter ? k.focusAfter : focused) << k.what;
        }
        // The connections refer to clicks, so the form goes before that vector does.
        form.reset();
    }
    EXPECT_TRUE(box.texts.empty());
}

}  // namespace
}  // namespace ponzo
