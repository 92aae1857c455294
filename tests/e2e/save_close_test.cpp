// Saving the test stimulus to a typed path, the error on a missing folder, and
// the ways the program may and may not be closed.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <thread>

#include "driver.h"
#include "stimuli.h"

namespace e2e {
namespace {

// Drives the program through clicks and keys, then judges it by its windows, screenshots, files
// and exit code. Each test starts its own App, and the closing cases start one per case. Both save
// tests first call ReplaceEdit3, which clicks the field, selects its text and types the path over
// it; without ctrl+a the old text could stay in the path. The program reacts in its own time, so
// the tests wait for a result before checking it.
void ReplaceEdit3(const App& app, const std::filesystem::path& path) {
    app.Click(at::kEdit3);
    app.Key("ctrl+a");
    app.Type(path.string());
}

TEST(Saving, WritesTheRasterOnScreenToTheTypedPath) {
    App app;
    // The outline kind first, so a file of the start-up raster would not pass.
    app.Click(at::kSolidLine);
    // The returned shot is dropped: this only waits until the outline shows, so the save does not
    // race the repaint.
    app.ShotWhen([](const QImage& s) { return Mismatch(s, at::kImage1, OutlinePixel).empty(); });
    const auto folder = app.Home() / "stimuli";
    std::filesystem::create_directory(folder);
    const auto path = folder / "outline.bmp";
    ReplaceEdit3(app, path);
    app.Click(at::kSave);

    ASSERT_TRUE(WaitForFile(path, 480054)) << "no 480054-byte file at " << path;
    const SavedBmp bmp = ReadBmp(path);
    ASSERT_FALSE(bmp.image.isNull());
    const QImage shot = app.Shot();
    EXPECT_EQ(Mismatch(shot, at::kImage1, bmp.image), "");
    // The check above ties the file to the screen pixel for pixel; this one ties it to the
    // geometry, so a wrong figure both shown and saved still fails.
    EXPECT_EQ(Mismatch(bmp.image, QPoint(0, 0), OutlinePixel), "");
}

TEST(Saving, AMissingFolderShowsAnErrorAndTheProgramGoesOn) {
    App app;
    const auto missing = app.Home() / "missing";
    ReplaceEdit3(app, missing / "stimulus.bmp");
    app.Click(at::kSave);

    std::vector<std::string> boxes;
    for (int i = 0; i < 100 && boxes.empty(); ++i) {
        std::this_thread::sleep_for(50ms);
        // The anchors keep out the main window, whose caption ends in "ponzo project".
        boxes = app.Windows("^ponzo$");
    }
    ASSERT_EQ(boxes.size(), 1u) << "no error window captioned ponzo";
    EXPECT_EQ(Xdo({"getwindowname", boxes[0]}), "ponzo\n");
    EXPECT_FALSE(std::filesystem::exists(missing));

    // Return must reach the error window, so wait up to about 5 s (100 polls of 50 ms) for it to
    // become active.
    for (int i = 0; i < 100 && app.ActiveWindow() != boxes[0]; ++i) std::this_thread::sleep_for(50ms);
    ASSERT_EQ(app.ActiveWindow(), boxes[0]) << "the error window has no focus";
    app.Key("Return");
    for (int i = 0; i < 100 && !app.Windows("^ponzo$").empty(); ++i) std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(app.Windows("^ponzo$").empty()) << "Return did not close the error window";
    ASSERT_TRUE(app.Running());

    // Both the pointer and the keyboard still step the upper spinner.
    app.Click(at::kUpperUp);
    app.Key("Up");
    // Starting from 100, one click and one Up key make 102.
    const QImage expected = ComparisonImage({.upper = 102});
    const QImage shot = app.ShotWhen([&](const QImage& s) { return Mismatch(s, at::kImage2, expected).empty(); });
    EXPECT_EQ(Mismatch(shot, at::kImage2, expected), "");
    EXPECT_FALSE(std::filesystem::exists(missing));
}

struct CloseCase {
    const char* name;
    std::function<void(App&)> act;
};

TEST(Closing, EndsTheProgramWithExitCodeZero) {
    const CloseCase cases[] = {
        {"Alt+C with the focus in the spinner", [](App& a) { a.Key("alt+c"); }},
        {"C on a focused push button", [](App& a) { a.Click(at::kHideValues); a.Key("c"); }},
        {"a click on the close button", [](App& a) { a.Click(at::kClose); }},
        {"the window manager's close (Alt+F4)", [](App& a) { a.Key("alt+F4"); }},
    };
    for (const CloseCase& c : cases) {
        SCOPED_TRACE(c.name);
        App app;
        c.act(app);
        // An empty result, meaning no exit within 5 s, fails here just as a non-zero code does.
        EXPECT_EQ(app.WaitExit(5s), std::optional<int>(0));
    }
}

TEST(Closing, EscapeEnterAndTypedCInAFieldKeepItOpen) {
    App app;
    app.Key("Escape");  // the focus is in the upper spinner
    app.Key("Return");
    app.Click(at::kEdit4);
    app.Key("Escape");
    app.Key("Return");
    app.Key("c");
    // Tests for the presence of an exit code, so even an exit with 0 fails.
    EXPECT_FALSE(app.WaitExit(1s)) << "the program ended";
    EXPECT_EQ(app.Windows("ponzo project$"), std::vector<std::string>{app.Window()});
    // Alt+C still closes it from a field.
    app.Key("alt+c");
    EXPECT_EQ(app.WaitExit(5s), std::optional<int>(0));
}

}  // namespace
}  // namespace e2e
