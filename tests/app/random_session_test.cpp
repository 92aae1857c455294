// A long random session on the real window, offscreen: keys, typed and pasted
// texts, clicks, arrow holds, kind changes and saves, drawn from a seeded generator.
// After every input the window must have handled it in time, kept its layout, and
// show the comparison stimulus that its controls call for.
//
//   PONZO_RANDOM_SEED=n      replays a session (the seed is printed on failure)
//   PONZO_RANDOM_STEPS=n     number of inputs
//   PONZO_RANDOM_LIMIT_MS=n  processor time allowed for one input event
#include <gtest/gtest.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/form.h"
#include "app/spin_edit.h"
#include "core/convert.h"
#include "export/bmp.h"
#include "read_file.h"
#include "stimulus/figures.h"
#include "temp_folder.h"
#include "window/components.h"
#include "window/guard.h"

#if defined(__SANITIZE_ADDRESS__)
// GCC announces the address sanitizer with a macro and Clang through __has_feature. The query
// below has its own nested #if because a preprocessor without __has_feature can't parse it.
#define PONZO_UNDER_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PONZO_UNDER_SANITIZER 1
#endif
#endif

namespace ponzo {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

#ifdef PONZO_UNDER_SANITIZER
// Instrumented code runs several times slower, so the ordinary limit would report events that are
// not slow in themselves.
constexpr long kDefaultLimitMs = 2000;
#else
constexpr long kDefaultLimitMs = 100;
#endif

// An unset or empty variable gives the fallback. Other text goes through strtol, which reads the
// leading number: "12x" gives 12, and a text without a number gives 0.
long EnvNumber(const char* name, long fallback) {
    const char* text = std::getenv(name);
    return text && *text ? std::strtol(text, nullptr, 10) : fallback;
}

// The text is stored before onShow runs, so the callback already finds the message in the list.
// The caption is not kept.
struct RecordingBox : ErrorBox {
    std::vector<std::string> texts;
    std::function<void()> onShow;
    void Show(const std::string&, const std::string& text) override {
        texts.push_back(text);
        if (onShow) onShow();
    }
};

// What the last comparison painting read from the controls.
struct Painted {
    // Kept as texts, just as the controls held them, so that Matches can repeat the painting with
    // the same input, blanks and signs included.
    std::string edit6, edit7, edit8, spin1, spin2;
};

// FocusRandomField draws an index from 0 to 8 for these nine names. A name added here needs that
// range changed too.
const char* const kFieldNames[] = {"Edit1", "Edit2", "Edit3", "Edit4", "Edit5", "Edit6", "Edit7", "Edit8", "Edit13"};
// The fields that SetField fills and Repair mends. Edit3 is absent because it holds the path for
// Save.
const char* const kNumberFields[] = {"Edit1", "Edit2", "Edit5", "Edit6", "Edit7", "Edit8"};

// Run opens a window, then repeats one random input followed by Check until the steps are used up
// or a check fails. The inputs note trouble in problem_ and slow_, which Check turns into a
// failure. A session changes the working directory and HOME of the whole process and puts them
// back at its end, so two must not overlap.
class Session {
public:
    Session(std::uint64_t seed, long steps, long limitMs)
        : seed_(seed), steps_(steps), limitMs_(static_cast<double>(limitMs)), rng_(seed) {
        // Typed paths, relative or in Windows form, land in the session's own folder.
        oldCwd_ = fs::current_path();
        fs::current_path(dir_);
        if (const char* home = std::getenv("HOME")) oldHome_ = home;
        setenv("HOME", dir_.c_str(), 1);
        fs::create_directory(dir_ / "sub");
        // The temporary stream closes at the end of this statement, so the file is complete before
        // its write permission is taken away.
        std::ofstream(dir_ / "readonly.bmp") << "old";
        // Save expects writing here to be refused. Permission bits bind ordinary users but not
        // root, so that expectation rests on running as an ordinary user.
        fs::permissions(dir_ / "readonly.bmp", fs::perms::owner_read | fs::perms::group_read);
        // Marks that the controls may no longer agree with the picture. The next completed
        // comparison painting clears the mark.
        box_.onShow = [this] { errorSincePainting_ = true; };
        InstallErrorBox(&box_, "ponzo");
    }

    ~Session() {
        // The handler dereferences form_, so it goes before the form does. The working directory
        // is moved back in this body, before the member temp_ is destroyed.
        SetAfterHandler(nullptr);
        InstallErrorBox(nullptr, "");
        form_.reset();
        fs::current_path(oldCwd_);
        setenv("HOME", oldHome_.c_str(), 1);
    }

    void Run() {
        std::printf("random session: seed %llu, %ld inputs, %.0f ms per input event\n",
                    static_cast<unsigned long long>(seed_), steps_, limitMs_);
        Open();
        for (step_ = 1; step_ <= steps_; ++step_) {
            NextInput();
            // A closed window is replaced before Check, which reads the controls of a live, shown
            // form. The check after a close thus examines the new window's first painting.
            if (!form_->isVisible()) {  // a close key or the close button
                ++reopens_;
                Open();
            }
            // Stops at the first failure. Later inputs would only build on a state already known
            // to be wrong.
            if (!Check()) return;
            if (step_ % 1000 == 0) ClearSavedFiles();
        }
        std::printf("random session done: slowest event %.1f ms of processor time (%s), %.1f ms in all; "
                    "%d error boxes, %d live checks, %d saves (%d refused), %d reopens\n",
                    maxCpuMs_, maxCpuInput_.c_str(), maxWallMs_, static_cast<int>(box_.texts.size()) + boxesBefore_,
                    liveChecks_, saves_, refusedSaves_, reopens_);
    }

private:
    // ---- the window -----------------------------------------------------------------

    void Open() {
        // The count is carried over before the list is cleared. The total in the closing summary
        // is boxesBefore_ plus the current list.
        boxesBefore_ += static_cast<int>(box_.texts.size());
        box_.texts.clear();
        // Between reset() and the new form there is none, and the old handler would dereference a
        // null pointer.
        SetAfterHandler(nullptr);
        form_.reset();
        form_ = std::make_unique<Form1>();
        SetAfterHandler([this] { form_->UpdateViews(); });
        // Set before RunFormCreate so that the very first painting is recorded. Check compares
        // against painted_ after every step and needs it filled from the start.
        form_->Trial().onComparisonPainted = [this] {
            painted_ = Painted{Text("Edit6"), Text("Edit7"), Text("Edit8"), Spin(Spinner::SpinEdit1)->Text().toStdString(),
                               Spin(Spinner::SpinEdit2)->Text().toStdString()};
            errorSincePainting_ = false;
        };
        form_->RunFormCreate();
        form_->show();
        form_->activateWindow();
        // Not a failure: the session goes on, and Focused falls back to the form when no widget
        // has the focus.
        if (!QTest::qWaitForWindowActive(form_.get())) std::printf("the window did not become active\n");
    }

    QWidget* W(const char* name) const { return form_->Control(name); }
    QLineEdit* E(const char* name) const { return static_cast<QLineEdit*>(W(name)); }
    SpinEdit* Spin(Spinner s) const { return form_->Spin(s); }
    std::string Text(const char* name) const { return E(name)->text().toStdString(); }
    QWidget* Focused() const {
        QWidget* w = QApplication::focusWidget();
        return w ? w : form_.get();
    }

    // Climbs from the widget to the nearest ancestor with a name. The arrow buttons' own names are
    // passed over, so a click on one is reported under its spinner.
    std::string NameOf(QWidget* w) const {
        for (QWidget* p = w; p; p = p->parentWidget())
            if (!p->objectName().isEmpty() && p->objectName() != "up" && p->objectName() != "down")
                return p->objectName().toStdString();
        return "?";
    }

    // ---- randomness ---------------------------------------------------------------------

    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    // Every draw takes from the one generator, so a seed fixes the whole session. Adding, removing
    // or reordering a draw changes what every seed stands for. The standard leaves the
    // distributions' algorithms open, so another standard library may play a different session
    // from the same seed.
    bool Chance(double p) { return std::bernoulli_distribution(p)(rng_); }
    // Each element is equally likely, so a value repeated in an array comes up that much more
    // often.
    template <typename T, std::size_t N>
    const T& OneOf(const T (&items)[N]) {
        return items[Pick(static_cast<int>(N))];
    }

    // ---- inputs ---------------------------------------------------------------------------

    void Describe(std::string what) {
        // Must be called before the matching Timed, which files its slowest time under input_.
        input_ = std::move(what);
        history_.push_back(std::to_string(step_) + ": " + input_);
        // Only the last 12 inputs are kept for the failure message. The seed is what replays the
        // rest.
        if (history_.size() > 12) history_.pop_front();
    }

    static double ThreadCpuMs() {
        timespec t{};
        // This clock stands still while the thread sleeps or waits for a processor. A reading of 1
        // s and 5,000,000 ns becomes 1000 + 5 = 1005 ms.
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
    }

    // Runs one event and the events it posts. The limit holds for the processor time
    // the event takes, so other work on the machine does not count against it; an
    // event that blocks shows in the wall-clock time, allowed ten times the limit.
    // A deliberate wait is not counted.
    template <typename F>
    void Timed(F&& event, double waitedMs = 0) {
        const auto start = Clock::now();
        const double cpuStart = ThreadCpuMs();
        event();
        // Delivers the updates and other events that the input posted, so their cost counts as
        // part of it.
        QCoreApplication::processEvents();
        const double cpu = ThreadCpuMs() - cpuStart;
        const double wall = std::chrono::duration<double, std::milli>(Clock::now() - start).count() - waitedMs;
        if (cpu > maxCpuMs_) {
            maxCpuMs_ = cpu;
            maxCpuInput_ = input_;
        }
        maxWallMs_ = std::max(maxWallMs_, wall);
        // With a limit of 100, 120 ms of processor time fails, while 5 ms of it within 900 ms of
        // wall-clock time passes. Only the first slow event is kept; Check reports it at the end
        // of the step.
        if ((cpu > limitMs_ || wall > 10 * limitMs_) && slow_.empty())
            slow_ = "an event took " + std::to_string(cpu) + " ms of processor time, " + std::to_string(wall) +
                    " ms in all";
    }

    void NextInput() {
        // One roll decides the kind of input. The bounds are running totals, so the shares are 28
        // key, 14 typing, 5 paste, 20 click, 6 hold, 4 kind, 5 save, 13 set and 5 repair, 100 in
        // all. Changing one bound shifts the share of both its neighbours.
        const int roll = Pick(100);
        if (roll < 28) return PressKey();
        if (roll < 42) return TypeText();
        if (roll < 47) return Paste();
        if (roll < 67) return Click();
        if (roll < 73) return Hold();
        if (roll < 77) return ChangeKind();
        if (roll < 82) return Save();
        if (roll < 95) return SetField();
        return Repair();
    }

    void PressKey() {
        // Repetition sets the weights: Up and Down are 3 of the 26 entries each and Tab is 2, so
        // the session mostly steps spinners and moves about.
        static const Qt::Key keys[] = {Qt::Key_Up,    Qt::Key_Up,   Qt::Key_Up,     Qt::Key_Down, Qt::Key_Down,
                                       Qt::Key_Down,  Qt::Key_Tab,  Qt::Key_Tab,    Qt::Key_Backtab, Qt::Key_Return,
                                       Qt::Key_Escape, Qt::Key_Left, Qt::Key_Right, Qt::Key_Home, Qt::Key_End,
                                       Qt::Key_Backspace, Qt::Key_Delete, Qt::Key_Space, Qt::Key_A, Qt::Key_C,
                                       Qt::Key_X, Qt::Key_0, Qt::Key_5, Qt::Key_9, Qt::Key_Minus, Qt::Key_Plus};
        const Qt::Key key = OneOf(keys);
        const bool shift = Chance(0.1);
        // Taken before the key is sent, since the key may move the focus or close the window. The
        // description then names the widget that received it.
        QWidget* target = Focused();
        Describe("key " + std::to_string(static_cast<int>(key)) + (shift ? "+Shift" : "") + " on " + NameOf(target));
        Timed([&] { QTest::keyClick(target, key, shift ? Qt::ShiftModifier : Qt::NoModifier); });
    }

    // A character a person might type: mostly digits and signs, some letters,
    // blanks and full-width digits.
    QString RandomCharacter() {
        // Each of these characters, the full-width digits included, is a single QChar, so one
        // index always picks a whole character.
        static const QString alphabet = QString::fromUtf8("0123456789012345678901234567890123456789+-+- $xXabcz.０１２９");
        return QString(alphabet.at(Pick(static_cast<int>(alphabet.size()))));
    }

    void FocusRandomField() {
        // Eleven places to type: 0 to 8 are the named fields, 9 and 10 the two spinner editors.
        const int n = Pick(11);
        QWidget* w = n < 9 ? static_cast<QWidget*>(E(kFieldNames[n]))
                           : Spin(n == 9 ? Spinner::SpinEdit1 : Spinner::SpinEdit2)->Editor();
        // The point stays at least 3 pixels from either side. The lower bound of 1 keeps Pick's
        // range from being empty when an editor is 6 pixels wide or less.
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(3 + Pick(std::max(1, w->width() - 6)), w->height() / 2));
        // With everything selected, the next text replaces the old one; otherwise it is inserted
        // at the caret.
        if (Chance(0.6)) QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);  // select all
    }

    void TypeText() {
        // In the other cases the text goes to whatever has the focus, which may be a button.
        if (Chance(0.6)) Timed([&] { FocusRandomField(); });
        // Nine times out of ten 1 to 6 characters, otherwise up to 40.
        const int length = 1 + Pick(Chance(0.1) ? 40 : 6);
        std::string typed;
        // A character can close the window, as C does on a button, and the rest must not be sent
        // to a closed one.
        for (int i = 0; i < length && form_->isVisible(); ++i) {
            const QString ch = RandomCharacter();
            typed += ch.toStdString();
            Describe("type '" + typed + "' into " + NameOf(Focused()));
            // Looked up again for each character, since the previous one may have moved the focus.
            QWidget* target = Focused();
            Timed([&] {
                const char16_t c = ch.at(0).unicode();
                // The char overload of keyClick maps ASCII alone to key codes.
                if (c < 0x80)
                    QTest::keyClick(target, static_cast<char>(c));
                else  // no key code: the text alone, as an input method would send it
                    QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, ch, Qt::NoModifier);
            });
        }
    }

    QString LongText() {
        // Texts that strain the fields and the conversion: up to 4099 equal digits, a number
        // behind as many as 299 blanks, a number too big for 64 bits, 32 set bits in hexadecimal,
        // the lowest 32-bit integer, full-width digits, and random characters, possibly none.
        switch (Pick(7)) {
            case 0: return QString(100 + Pick(4000), QChar(u'0' + Pick(10)));
            case 1: return QString(" ").repeated(Pick(300)) + QString::number(Pick(500));
            case 2: return QStringLiteral("99999999999999999999");
            case 3: return QStringLiteral("$FFFFFFFF");
            case 4: return QStringLiteral("-2147483648");
            case 5: return QString::fromUtf8("１２３４５");
            default: {
                QString s;
                for (int i = Pick(2000); i > 0; --i) s += RandomCharacter();
                return s;
            }
        }
    }

    void Paste() {
        Timed([&] { FocusRandomField(); });
        auto* edit = qobject_cast<QLineEdit*>(Focused());
        // If the click didn't leave a line edit focused, the step ends here without pasting. Check
        // still runs.
        if (!edit) return;
        const QString text = LongText();
        const bool clipboard = Chance(0.5);
        // Only the first 20 characters are named, since the text can be thousands long.
        Describe(std::string(clipboard ? "paste" : "insert") + " " + std::to_string(text.size()) + " characters '" +
                 text.left(20).toStdString() + "' into " + NameOf(edit));
        // Ctrl+V goes through the field's key handling and the clipboard, while insert() changes
        // the text with no key event at all.
        if (clipboard) {
            QGuiApplication::clipboard()->setText(text);
            Timed([&] { QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier); });
        } else {
            Timed([&] { edit->insert(text); });
        }
    }

    void ClickAt(QWidget* w, const std::string& name) {
        // Covers the whole widget, edges included. A widget without width or height gets
        // coordinate 0, because Pick needs at least one value to choose from.
        const QPoint at(Pick(std::max(1, w->width())), Pick(std::max(1, w->height())));
        Describe("click " + name);
        Timed([&] { QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, at); });
    }

    void Click() {
        std::vector<std::pair<QWidget*, std::string>> targets;
        for (const Component& c : Components()) {
            if (!c.visible || c.kind == ComponentKind::SaveDialog) continue;
            // The close button ends the session's window: rarely.
            if (std::string(c.name) == "BitBtn1" && !Chance(0.01)) continue;
            QWidget* w = W(c.name);
            // A spinner offers three targets, its editor and both arrows, instead of its outer
            // widget.
            if (c.kind == ComponentKind::Spinner) {
                auto* spin = static_cast<SpinEdit*>(w);
                targets.push_back({spin->Editor(), std::string(c.name) + ".editor"});
                targets.push_back({spin->UpButton(), std::string(c.name) + ".up"});
                targets.push_back({spin->DownButton(), std::string(c.name) + ".down"});
            } else if (c.kind == ComponentKind::RadioGroup) {
                // The group counts as a target beside its items, so clicks on the bare frame and
                // caption happen too.
                targets.push_back({w, c.name});
                for (auto* item : w->findChildren<QRadioButton*>()) targets.push_back({item, "kind item"});
            } else {
                targets.push_back({w, c.name});
            }
        }
        // Every target is equally likely, so labels and images, which stand in the same list, get
        // their share of clicks.
        const auto& [widget, name] = targets[static_cast<std::size_t>(Pick(static_cast<int>(targets.size())))];
        ClickAt(widget, name);
    }

    // Holds an arrow button: press, repeat ticks while held (the pointer sometimes
    // wandering off and back), release over it or away from it.
    void Hold() {
        SpinEdit* spin = Spin(Chance(0.7) ? Spinner::SpinEdit1 : Spinner::SpinEdit2);
        SpinArrowButton* arrow = Chance(0.5) ? spin->UpButton() : spin->DownButton();
        const QPoint inside = arrow->rect().center();
        // To the left of the button and below it, beyond its own area.
        const QPoint outside(-8, arrow->height() + 8);
        // Usually 0 to 7 ticks and now and then up to 39. With 0 the hold is a plain press and
        // release.
        const int ticks = Pick(Chance(0.2) ? 40 : 8);
        Describe("hold " + NameOf(spin) + (arrow == spin->UpButton() ? " up" : " down") + " for " +
                 std::to_string(ticks) + " ticks");
        Timed([&] { QTest::mousePress(arrow, Qt::LeftButton, Qt::NoModifier, inside); });
        auto* timer = arrow->findChild<QTimer*>();
        bool away = false;
        for (int i = 0; i < ticks && form_->isVisible(); ++i) {
            if (Chance(0.1)) {
                away = !away;
                Timed([&] { QTest::mouseMove(arrow, away ? outside : inside); });
            }
            if (timer) {
                // The repeat timer's tick, driven here so the session stays reproducible.
                if (!timer->isActive()) break;
                Timed([&] {
                    // QTimer reacts only to an event carrying its own id, and then emits its
                    // timeout as if the interval had passed.
                    QTimerEvent tick(timer->timerId());
                    QCoreApplication::sendEvent(timer, &tick);
                });
            } else {
                const int wait = kRepeatIntervalMs;
                // The wait is passed along so that it is taken off the wall-clock time and only
                // the work during it is judged.
                Timed([&] { QTest::qWait(wait); }, wait);
            }
        }
        // Releases the button whatever ended the loop, short of a closed window, so that no arrow
        // stays pressed into the next input.
        if (form_->isVisible()) Timed([&] { QTest::mouseRelease(arrow, Qt::LeftButton, Qt::NoModifier, Chance(0.8) ? inside : outside); });
    }

    void ChangeKind() {
        const auto items = W("RadioGroup1")->findChildren<QRadioButton*>();
        if (items.size() < 2) return;
        // The item may be the one already selected, so choosing the current kind again is
        // exercised as well.
        QRadioButton* item = items.at(Pick(2));
        if (Chance(0.5)) {
            Describe("click kind item " + item->text().toStdString());
            Timed([&] { QTest::mouseClick(item, Qt::LeftButton); });
        } else {
            static const Qt::Key keys[] = {Qt::Key_Up, Qt::Key_Down, Qt::Key_Left, Qt::Key_Right};
            const Qt::Key key = OneOf(keys);
            Describe("arrow key " + std::to_string(static_cast<int>(key)) + " on kind item " + item->text().toStdString());
            Timed([&] {
                item->setFocus(Qt::TabFocusReason);
                QTest::keyClick(item, key);
            });
        }
    }

    // Replaces a field's whole text without keys, as a paste over a selection does.
    void Replace(QLineEdit* edit, const QString& text) {
        // insert() replaces the selection as one edit, where typing the same text would change the
        // field once per character. An empty text leaves the field empty.
        edit->setFocus(Qt::OtherFocusReason);
        edit->selectAll();
        edit->insert(text);
    }

    void Save() {
        struct Target {
            std::string typed;
            bool good;
        };
        const std::string d = dir_.string();
        // The flag says whether the save must succeed. The relative path lands in the session's
        // folder, the working directory; "sub" is a folder; "readonly.bmp" has no write
        // permission; /dev/null takes everything, and /dev/full can be opened but fails on
        // writing.
        const Target targets[] = {{d + "/good.bmp", true},        {d + "/sub/good.bmp", true},
                                  {"relative.bmp", true},          {"c:\\home.bmp", true},
                                  {"/dev/null", true},             {d + "/missing/x.bmp", false},
                                  {d + "/sub", false},             {"", false},
                                  {d + "/readonly.bmp", false},    {"/dev/full", false}};
        const Target& t = OneOf(targets);
        Describe("save to '" + t.typed + "'");
        // A refusal is recognised by a new message since this point, so the count is taken before
        // the path is entered.
        const std::size_t boxes = box_.texts.size();
        Timed([&] { Replace(E("Edit3"), QString::fromStdString(t.typed)); });
        auto* button = static_cast<QPushButton*>(W("Button3"));
        if (Chance(0.5)) {
            Timed([&] { QTest::mouseClick(button, Qt::LeftButton); });
        } else {
            Timed([&] {
                button->setFocus(Qt::TabFocusReason);
                QTest::keyClick(button, Qt::Key_Return);
            });
        }
        ++saves_;
        const bool refused = box_.texts.size() > boxes;
        refusedSaves_ += refused ? 1 : 0;
        // Equal flags are the two wrong outcomes: refused though good, or accepted though bad.
        if (refused == t.good) {
            problem_ = t.good ? "a good save was refused: " + box_.texts.back() : "a bad save was not refused";
            return;
        }
        // A refused save has no picture to compare, and the devices don't keep what was written to
        // them.
        if (refused || t.typed.starts_with("/dev/")) return;
        // The file holds the test stimulus exactly as it is shown.
        const fs::path path = t.typed == "c:\\home.bmp" ? dir_ / "home.bmp" : fs::path(t.typed);
        const std::string bytes = testing_files::ReadFile(path);
        auto expected = std::make_unique<BmpFile>();
        EncodeBmp(form_->TestRaster(), *expected);
        // The size comes first: std::equal takes no end for the second range and would read past
        // it for a longer file.
        if (bytes.size() != expected->size() || !std::equal(bytes.begin(), bytes.end(), expected->begin(),
                                                            [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; }))
            problem_ = "the saved file is not the test stimulus on screen";
    }

    // A value typed or pasted over a whole field: mostly usable, sometimes extreme or none.
    void SetField() {
        static const char* const values[] = {"0",   "1",   "-1",  "100", "170", "250", "255", "399", "400", "-400",
                                             "128", "37",  "2147483647", "-2147483648", "$FFFFFFFF", "0x10",
                                             " 42", "abc", "",    "+5",  "12 "};
        const bool spinner = Chance(0.25);
        QLineEdit* edit = spinner ? Spin(Chance(0.5) ? Spinner::SpinEdit1 : Spinner::SpinEdit2)->Editor()
                                  : E(OneOf(kNumberFields));
        // Usable values more often than not, so that the session spends time in working states.
        const char* value = Chance(0.6) ? values[Pick(11)] : OneOf(values);
        Describe(std::string("set ") + NameOf(edit) + " to '" + value + "'");
        Timed([&] { Replace(edit, QString::fromUtf8(value)); });
    }

    // Puts a usable number back into every number field that holds none, as an
    // experimenter would, so that the session keeps reaching working states.
    void Repair() {
        static const char* const values[] = {"0", "100", "170", "250", "255", "128", "60"};
        for (const char* name : kNumberFields) {
            // A field that holds a number is left alone, so one call makes anything from no input
            // to six, each described and timed by itself.
            if (TryParseInteger(Text(name))) continue;
            const char* value = OneOf(values);
            Describe(std::string("repair ") + name + " with '" + value + "'");
            Timed([&] { Replace(E(name), QString::fromUtf8(value)); });
        }
    }

    void ClearSavedFiles() {
        for (const auto& e : fs::directory_iterator(dir_)) {
            const std::string name = e.path().filename().string();
            // readonly.bmp must survive because Save counts on its being there. Subfolders are not
            // entered, so "sub" stays as a target.
            if (e.is_regular_file() && name != "readonly.bmp") fs::remove(e.path());
        }
    }

    // ---- invariants -----------------------------------------------------------------------

    bool Fail(const std::string& what) {
        std::string history;
        for (const auto& h : history_) history += "\n  " + h;
        // ADD_FAILURE only records the failure and carries on. Check passes on the false below,
        // and that is what stops Run. Replaying just step_ inputs is enough, because the number of
        // steps has no influence on what is drawn.
        ADD_FAILURE() << "seed " << seed_ << ", step " << step_ << " (" << input_ << "): " << what
                      << "\nlast inputs:" << history << "\nreplay: PONZO_RANDOM_SEED=" << seed_
                      << " PONZO_RANDOM_STEPS=" << step_;
        return false;
    }

    bool Check() {
        // What the input methods noted comes first, as it names the cause more closely than a
        // difference in the picture.
        if (!problem_.empty()) return Fail(problem_);
        if (!slow_.empty()) return Fail(slow_);
        const int w1 = Spin(Spinner::SpinEdit1)->width(), w2 = Spin(Spinner::SpinEdit2)->width();
        // Both spinners must be hidden or both shown; a mixture or any width in between is an
        // error.
        if (w1 != w2 || (w1 != kHiddenSpinnerWidth && w1 != kShownSpinnerWidth))
            return Fail("spinner widths " + std::to_string(w1) + " and " + std::to_string(w2));
        for (const char* image : {"Image1", "Image2"})
            if (W(image)->size() != QSize(Raster::kWidth, Raster::kHeight)) return Fail(std::string(image) + " resized");

        // The picture is the one the last comparison painting made.
        ComparisonFields fields{painted_.edit7, painted_.edit8, painted_.edit6, painted_.spin1, painted_.spin2};
        // This must hold even after an error. painted_ changes only when a comparison painting
        // reports itself, so a painting that failed must have left the raster as it was.
        if (!Matches(fields)) return Fail("the comparison stimulus is not what its last painting drew");

        // With no error since that painting, the spinners and the background field
        // still hold what it read (each of their changes repaints), and the picture
        // is a fresh painting of the current controls. The row fields take effect at
        // the next painting, so they count only while they are unchanged.
        if (errorSincePainting_) return true;
        // The fields may hold anything after random typing. Without three valid numbers there is
        // no fresh painting to compare with.
        const std::string e6 = Text("Edit6"), e7 = Text("Edit7"), e8 = Text("Edit8");
        if (!TryParseInteger(e6) || !TryParseInteger(e7) || !TryParseInteger(e8)) return true;
        if (e7 != painted_.edit7 || e8 != painted_.edit8) return true;
        // The summary prints this count, which shows how often the session got as far as the
        // stronger check below.
        ++liveChecks_;
        fields = ComparisonFields{e7, e8, e6, Spin(Spinner::SpinEdit1)->Text().toStdString(),
                                  Spin(Spinner::SpinEdit2)->Text().toStdString()};
        if (!Matches(fields)) return Fail("the comparison stimulus does not show the current controls");
        return true;
    }

    bool Matches(const ComparisonFields& fields) {
        // Allocated once and used again for each call. Nothing here clears it, so the comparison
        // relies on a painting that leaves none of the previous pixels behind.
        if (!fresh_) fresh_ = std::make_unique<Raster>();
        Canvas canvas(*fresh_);
        try {
            PaintComparisonStimulus(canvas, fields);
        } catch (const std::exception&) {
            // The texts were painted once or have been found to be numbers, so an exception here
            // is a mismatch and not bad input.
            return false;
        }
        return *fresh_ == form_->ComparisonRaster();
    }

    const std::uint64_t seed_;
    const long steps_;
    const double limitMs_;
    std::mt19937_64 rng_;
    // Members are initialised in the order they are declared, and dir_ reads temp_, so temp_ must
    // stay ahead of it.
    const testing_files::TempDir temp_{"ponzo-session"};
    const fs::path dir_ = temp_.FsPath();
    fs::path oldCwd_;
    std::string oldHome_;

    // Stays ahead of form_, so that the form is destroyed while the recorder still exists.
    RecordingBox box_;
    std::unique_ptr<Form1> form_;
    std::unique_ptr<Raster> fresh_;
    Painted painted_;
    bool errorSincePainting_ = false;

    long step_ = 0;
    // slow_ and problem_ are empty as long as nothing is wrong; Check treats any text in them as a
    // failure.
    std::string input_, slow_, problem_;
    std::deque<std::string> history_;
    double maxCpuMs_ = 0, maxWallMs_ = 0;
    std::string maxCpuInput_;
    int boxesBefore_ = 0, liveChecks_ = 0, saves_ = 0, refusedSaves_ = 0, reopens_ = 0;
};

TEST(RandomSession, TheWindowHandlesEveryInput) {
    // The fixed default makes ordinary runs repeat the same session. Other sessions are played by
    // setting the variable.
    const auto seed = static_cast<std::uint64_t>(EnvNumber("PONZO_RANDOM_SEED", 20240615));
    const long steps = EnvNumber("PONZO_RANDOM_STEPS", 20000);
    Session session(seed, steps, EnvNumber("PONZO_RANDOM_LIMIT_MS", kDefaultLimitMs));
    session.Run();
}

// Keys that no widget takes (Escape on a button) are part of the session: Qt's
// note on each is left out of the output.
class UnacceptedKeysUnnoted : public ::testing::Environment {
public:
    void SetUp() override {
        // The handler replaces Qt's own for the whole process, so other messages have to be
        // printed here or they would be lost. It captures nothing, since Qt takes a plain function
        // pointer.
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
            if (message.startsWith("Keyboard event not accepted")) return;
            std::fprintf(stderr, "%s\n", qPrintable(message));
            if (type == QtFatalMsg) std::abort();
        });
    }
};
// The initialiser registers the environment during static initialisation, ahead of any test run.
// gtest owns it from then on and deletes it, so nothing here does. The variable exists only for
// that effect, hence maybe_unused.
[[maybe_unused]] ::testing::Environment* const kUnacceptedKeysUnnoted =
    ::testing::AddGlobalTestEnvironment(new UnacceptedKeysUnnoted);

}  // namespace
}  // namespace ponzo
