// The English window, offscreen: every caption in English, in its box, and no label
// running into another control; the Japanese window as it has always been.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <memory>

#include "app/form.h"
#include "app/radio_group.h"
#include "window/components.h"
#include "window/texts.h"

namespace ponzo {
namespace {

// Kana, kanji and full-width forms lie at U+3000 or above: 閉 (U+9589) counts, while a dash such as
// — (U+2014) may stand in an English caption.
bool HasJapanese(const QString& text) {
    for (const QChar c : text)
        if (c.unicode() >= 0x3000) return true;
    return false;
}

// The text a control shows, ampersands of mnemonics left out.
QString Caption(QWidget* w) {
    if (auto* label = qobject_cast<QLabel*>(w)) return label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(w)) return button->text().remove('&');
    if (auto* group = qobject_cast<QGroupBox*>(w)) return group->title();
    return {};
}

class EnglishWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // Captions are chosen while the form is built, so the language comes first. It is shared
        // by the whole process, hence TearDown puts Japanese back for later tests.
        SetWindowLanguage(Language::English);
        form = std::make_unique<Form1>();
    }
    void TearDown() override {
        form.reset();
        SetWindowLanguage(Language::Japanese);
    }
    std::unique_ptr<Form1> form;
};

TEST_F(EnglishWindow, EveryCaptionIsEnglishFitsItsBoxAndNoLabelRunsIntoAnotherControl) {
    EXPECT_EQ(form->windowTitle().toStdString(), Say(kCaption));
    for (const Component& c : Components()) {
        QWidget* w = form->Control(c.name);
        // Edits and spinners hold values, not captions; they still count below as neighbours a
        // label must not touch.
        if (!w || !c.visible || c.kind == ComponentKind::Edit || c.kind == ComponentKind::Spinner) continue;
        const QString text = Caption(w);
        EXPECT_FALSE(HasJapanese(text)) << c.name << ": " << text.toStdString();
        // Every control keeps the table's place.
        EXPECT_EQ(w->pos(), QPoint(c.left, c.top)) << c.name;
        // CaptionRoom leaves out the button's frame, so this bound is tighter than the widget's
        // width.
        if (auto* button = qobject_cast<QPushButton*>(w)) {
            EXPECT_LE(button->fontMetrics().horizontalAdvance(text), CaptionRoom(c)) << c.name;
        }
        if (c.kind != ComponentKind::Label) continue;
        EXPECT_LE(w->fontMetrics().horizontalAdvance(text), w->width()) << c.name << " is cut";
        for (const Component& other : Components()) {
            QWidget* o = form->Control(other.name);
            if (&other == &c || !o || !other.visible) continue;
            // Touching edges pass: a label at left 10, width 50 covers pixels 10 to 59, so a
            // neighbour may start at 60 but not at 59.
            EXPECT_FALSE(w->geometry().intersects(o->geometry()))
                << c.name << " runs into " << other.name << ": " << text.toStdString();
        }
    }
    // The two items are not entries of the component table, so the loop above never reaches their
    // captions.
    for (QAbstractButton* item : form->RadioGroup1()->Items()->buttons()) EXPECT_FALSE(HasJapanese(item->text()));
}

TEST(JapaneseWindow, TheCaptionsAreTheWindowsOwn) {
    // Stops here if an earlier test left English set, since the comparisons below would then
    // mislead.
    ASSERT_EQ(WindowLanguage(), Language::Japanese);
    Form1 form;
    EXPECT_EQ(form.windowTitle().toStdString(), kCaption);
    for (const char* name : {"Button1", "Button4", "Label6", "Label32"})
        EXPECT_EQ(Caption(form.Control(name)).toStdString(), ComponentNamed(name).text);
    // Checked against a literal because Caption drops ampersands, which a table text with a
    // mnemonic would still contain.
    EXPECT_EQ(Caption(form.Control("BitBtn1")).toStdString(), "閉じる(C)");
}

}  // namespace
}  // namespace ponzo
