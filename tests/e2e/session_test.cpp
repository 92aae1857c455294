// Sessions in the real window: a whole session driven with real keys and clicks,
// its data file compared with what was done; trials recorded by hand, ended by the
// kind, by closing and by a grey level typed; and a scripted session killed at random moments, again and
// again, leaving a file that holds every ended trial and resumes where it stopped.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <thread>

#include "read_file.h"
#include "temp_folder.h"
#include "driver.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

using ponzo::testing_files::ReadFile;

// The data file read plainly: none of these tests writes a comma or a quote into a
// field, so every line is its fields split at commas. Each line must be whole.
struct Data {
    std::vector<std::string> header;
    std::vector<std::map<std::string, std::string>> rows;
    std::string problem;  // empty when the file parses
};

Data ReadData(const fs::path& path) {
    Data data;
    const std::string text = ReadFile(path);
    if (text.empty() || text.back() != '\n') {
        data.problem = "the file does not end with a whole line";
        return data;
    }
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> fields;
        std::size_t start = 0;
        for (std::size_t comma; (comma = line.find(',', start)) != std::string::npos; start = comma + 1)
            fields.push_back(line.substr(start, comma - start));
        fields.push_back(line.substr(start));
        if (data.header.empty()) {
            data.header = fields;
            continue;
        }
        if (fields.size() != data.header.size()) {
            data.problem = "a row of " + std::to_string(fields.size()) + " fields: " + line;
            return data;
        }
        std::map<std::string, std::string> row;
        for (std::size_t i = 0; i < fields.size(); ++i) row[data.header[i]] = fields[i];
        data.rows.push_back(row);
    }
    return data;
}

fs::path OnlyFile(const fs::path& folder, const std::string& extension) {
    std::vector<fs::path> found;
    if (fs::exists(folder))
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().extension() == extension) found.push_back(entry.path());
    if (found.size() != 1) throw std::runtime_error("expected one " + extension + " file in " + folder.string());
    return found[0];
}

QJsonObject ReadJson(const fs::path& path) {
    const std::string text = ReadFile(path);
    return QJsonDocument::fromJson(QByteArray(text.data(), static_cast<qsizetype>(text.size()))).object();
}

// Waits until the caption ends with the given progress; returns whether it did.
bool WaitForTitle(const App& app, const std::string& ending, Ms timeout = 5s) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const std::string title = app.Title();
        if (title.size() >= ending.size() && title.compare(title.size() - ending.size(), ending.size(), ending) == 0)
            return true;
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(20ms);
    }
}

std::string Progress(int trial, int planned) {
    return "試行 " + std::to_string(trial) + (planned ? "/" + std::to_string(planned) : "");
}

// A window that is not the main one, by its caption, once it shows.
std::string WaitForWindow(const App& app, const std::string& titleRegex) {
    for (int i = 0; i < 100; ++i) {
        const auto windows = app.Windows(titleRegex);
        if (!windows.empty()) return windows.front();
        std::this_thread::sleep_for(50ms);
    }
    return {};
}

constexpr const char* kTable =
    "name\tlength\tkind\tblock\n"
    "short\t80\t0\tA\n"
    "long\t$78\t1\tB\n";  // 120, written in hexadecimal as a field may hold it

TEST(Session, AWholeSessionDrivenByKeysIsInTheFileAsItWasDone) {
    const ponzo::testing_files::TempDir temp("ponzo-e2e-session");
    const fs::path top = temp.Path();
    std::ofstream(top / "conditions.tsv") << kTable;
    const fs::path data = top / "data";
    constexpr int kPlanned = 4;
    {
        App app(Start{{"--conditions", (top / "conditions.tsv").string(), "--participant", "P01", "--session", "2",
                       "--repeat", "2", "--order", "random", "--seed", "3", "--start", "balanced:5..10", "--data",
                       data.string()},
                      "P01 試行 1/4$", {}});
        ASSERT_TRUE(fs::exists(OnlyFile(data, ".csv")));
        // The row of every ended trial is on disk before the next trial shows.
        struct Done {
            int up, lowerClicks;
            bool reveal;
        };
        const Done done[kPlanned] = {{3, 0, false}, {0, 2, true}, {7, 1, false}, {1, 0, true}};
        for (int k = 0; k < kPlanned; ++k) {
            ASSERT_TRUE(WaitForTitle(app, Progress(k + 1, kPlanned))) << app.Title();
            if (done[k].up) app.Key("Up", done[k].up);
            for (int c = 0; c < done[k].lowerClicks; ++c) app.Click(at::kLowerUp);
            if (done[k].reveal) app.Click(at::kShowValues);
            app.Click(at::kNextTrial);
            if (k + 1 < kPlanned) {
                ASSERT_TRUE(WaitForTitle(app, Progress(k + 2, kPlanned))) << app.Title();
                EXPECT_EQ(ReadData(OnlyFile(data, ".csv")).rows.size(), static_cast<std::size_t>(k + 1));
            }
        }
        // The session is complete: a box says so, and OK ends the program with 0.
        const std::string box = WaitForWindow(app, "^ponzo$");
        ASSERT_FALSE(box.empty()) << "no closing message";
        Xdo({"windowactivate", "--sync", box});
        app.Key("Return");
        EXPECT_EQ(app.WaitExit(5s), 0);

        const Data file = ReadData(OnlyFile(data, ".csv"));
        ASSERT_EQ(file.problem, "");
        ASSERT_EQ(file.rows.size(), static_cast<std::size_t>(kPlanned));
        const QJsonObject json = ReadJson(OnlyFile(data, ".json"));
        EXPECT_EQ(json["seed"].toInteger(), 3);
        const QJsonArray planned = json["planned_trials"].toArray();
        ASSERT_EQ(planned.size(), kPlanned);
        for (int k = 0; k < kPlanned; ++k) {
            auto row = file.rows[k];
            const QJsonObject plan = planned[k].toObject();
            SCOPED_TRACE("trial " + std::to_string(k + 1));
            EXPECT_EQ(row["participant"], "P01");
            EXPECT_EQ(row["session"], "2");
            EXPECT_EQ(row["trial"], std::to_string(k + 1));
            EXPECT_EQ(row["condition"], plan["condition"].toString().toStdString());
            EXPECT_EQ(row["repetition"], std::to_string(plan["repetition"].toInt()));
            const bool isShort = row["condition"] == "short";
            EXPECT_EQ(row["block"], isShort ? "A" : "B");
            EXPECT_EQ(row["length"], isShort ? "80" : "120");
            EXPECT_EQ(row["kind"], isShort ? "0" : "1");
            EXPECT_EQ(row["upper_row"], "170");
            const int length = isShort ? 80 : 120;
            const int upperStart = length + plan["upper_start_offset"].toInt();
            const int lowerStart = length + plan["lower_start_offset"].toInt();
            EXPECT_EQ(row["upper_start"], std::to_string(upperStart));
            EXPECT_EQ(row["lower_start"], std::to_string(lowerStart));
            EXPECT_EQ(row["upper_setting"], std::to_string(upperStart + done[k].up));
            EXPECT_EQ(row["lower_setting"], std::to_string(lowerStart + done[k].lowerClicks));
            EXPECT_EQ(row["upper_error"], std::to_string(upperStart + done[k].up - length));
            EXPECT_EQ(row["upper_steps"], std::to_string(done[k].up));
            EXPECT_EQ(row["lower_steps"], std::to_string(done[k].lowerClicks));
            EXPECT_EQ(row["revealed"], done[k].reveal ? "1" : "0");
            EXPECT_EQ(row["ended_by"], "button");
            EXPECT_GT(std::stoi(row["duration_ms"]), 0);
        }
    }
    fs::remove_all(top);
}

TEST(Session, TrialsRunByHandEndAtEveryNextTrialAndWhenTheWindowCloses) {
    App app(Start{{"--record", "--participant", "P02"}, "P02 試行 1$", {}});
    const fs::path data = app.Home() / "ponzo-data";  // the default folder
    app.Key("Up", 2);
    app.Click(at::kSolidLine);  // the kind starts a next trial, and so ends this one
    ASSERT_TRUE(WaitForTitle(app, Progress(2, 0))) << app.Title();
    app.Key("Down", 4);
    app.Click(at::kClose);
    EXPECT_EQ(app.WaitExit(5s), 0);

    const Data file = ReadData(OnlyFile(data, ".csv"));
    ASSERT_EQ(file.problem, "");
    ASSERT_EQ(file.rows.size(), 2u);
    EXPECT_EQ(file.rows[0].at("condition"), "");
    EXPECT_EQ(file.rows[0].at("kind"), "0");
    EXPECT_EQ(file.rows[0].at("upper_setting"), "102");
    EXPECT_EQ(file.rows[0].at("ended_by"), "kind");
    EXPECT_EQ(file.rows[1].at("kind"), "1");
    EXPECT_EQ(file.rows[1].at("upper_start"), "100");
    EXPECT_EQ(file.rows[1].at("upper_setting"), "96");
    EXPECT_EQ(file.rows[1].at("upper_steps"), "4");
    EXPECT_EQ(file.rows[1].at("ended_by"), "closed");
    EXPECT_EQ(ReadJson(OnlyFile(data, ".json"))["mode"].toString(), "record");
}

// A grey level typed into the background field of the real window, with xdotool's
// keys: each digit repaints, but the file gets one trial for 128, ended by the next
// trial once the focus went on to the button.
TEST(Session, ByHandABackgroundTypedIsOneTrial) {
    App app(Start{{"--record", "--participant", "P03"}, "P03 試行 1$", {}});
    const fs::path data = app.Home() / "ponzo-data";
    app.Key("Up");
    app.Click(at::kEdit6);
    app.Key("ctrl+a");
    app.Type("128");
    ASSERT_TRUE(WaitForTitle(app, Progress(2, 0))) << app.Title();
    app.Click(at::kNextTrial);
    ASSERT_TRUE(WaitForTitle(app, Progress(3, 0))) << app.Title();
    app.Click(at::kClose);
    EXPECT_EQ(app.WaitExit(5s), 0);

    const Data file = ReadData(OnlyFile(data, ".csv"));
    ASSERT_EQ(file.problem, "");
    ASSERT_EQ(file.rows.size(), 3u);
    EXPECT_EQ(file.rows[0].at("background_grey"), "255");
    EXPECT_EQ(file.rows[0].at("upper_steps"), "1");
    EXPECT_EQ(file.rows[0].at("ended_by"), "background");
    EXPECT_EQ(file.rows[1].at("background_grey"), "128");
    EXPECT_EQ(file.rows[1].at("upper_steps"), "0");
    EXPECT_EQ(file.rows[1].at("ended_by"), "button");
    EXPECT_EQ(file.rows[2].at("ended_by"), "closed");
}

// Killed at random moments: every trial whose end the window had shown is in the
// file, the file parses, and a resumed session goes on at the first trial missing.
TEST(Session, KilledAtRandomMomentsLosesNoEndedTrial) {
    const int runs = std::getenv("PONZO_KILL_RUNS") ? std::atoi(std::getenv("PONZO_KILL_RUNS")) : 40;
    const unsigned seed = std::getenv("PONZO_KILL_SEED") ? static_cast<unsigned>(std::atoi(std::getenv("PONZO_KILL_SEED")))
                                                         : static_cast<unsigned>(std::random_device{}());
    std::mt19937 random(seed);
    std::cout << "kill runs: " << runs << ", seed " << seed << " (PONZO_KILL_SEED)\n";
    const ponzo::testing_files::TempDir temp("ponzo-e2e-kill");
    const fs::path top = temp.Path();
    std::ofstream(top / "conditions.tsv") << "name\tlength\na\t90\nb\t110\n";
    int killedMidTrial = 0, killedAfterClick = 0, clickRecorded = 0, resumed = 0;
    for (int run = 0; run < runs; ++run) {
        SCOPED_TRACE("run " + std::to_string(run) + ", seed " + std::to_string(seed));
        const fs::path data = top / ("run" + std::to_string(run));
        App app(Start{{"--conditions", (top / "conditions.tsv").string(), "--participant", "K", "--repeat", "50",
                       "--order", "full-random", "--start", "balanced:1..30", "--data", data.string()},
                      "K 試行 1/100$", top});
        const fs::path csv = OnlyFile(data, ".csv");
        std::vector<int> ups;  // per ended trial
        const int trials = static_cast<int>(random() % 4);
        for (int k = 0; k < trials; ++k) {
            const int up = static_cast<int>(random() % 4);
            if (up) app.Key("Up", up);
            app.Click(at::kNextTrial);
            ASSERT_TRUE(WaitForTitle(app, Progress(k + 2, 100))) << app.Title();
            ups.push_back(up);
        }
        // The last moves: steps, maybe a click of 次の試行 sent meanwhile, and the kill
        // 0 to 60 ms after the click was set off, which may fall before, during or
        // after that trial's end.
        if (const int up = static_cast<int>(random() % 3)) app.Key("Up", up);
        const bool click = random() % 2;
        std::thread clicker;
        if (click)
            clicker = std::thread([&app] {
                try {
                    app.Chain({"mousemove", "--window", app.Window(), std::to_string(at::kNextTrial.x()),
                               std::to_string(at::kNextTrial.y()), "click", "1"});
                } catch (const std::exception&) {
                    // The window may be gone before the click arrives.
                }
            });
        std::this_thread::sleep_for(Ms(random() % 60));
        app.Kill();
        if (clicker.joinable()) clicker.join();
        (click ? killedAfterClick : killedMidTrial)++;

        const Data file = ReadData(csv);
        ASSERT_EQ(file.problem, "");
        ASSERT_GE(file.rows.size(), ups.size()) << "an ended trial is missing";
        ASSERT_LE(file.rows.size(), ups.size() + (click ? 1 : 0)) << "a trial that did not end is in the file";
        clickRecorded += file.rows.size() > ups.size();
        for (std::size_t k = 0; k < ups.size(); ++k) {
            EXPECT_EQ(file.rows[k].at("trial"), std::to_string(k + 1));
            EXPECT_EQ(file.rows[k].at("upper_steps"), std::to_string(ups[k]));
        }
        // Every fifth run goes on from where it stopped.
        if (run % 5 == 0) {
            const std::string next = std::to_string(file.rows.size() + 1);
            App again(Start{{"--resume", csv.string()}, "K 試行 " + next + "/100$", top});
            again.Click(at::kNextTrial);
            ASSERT_TRUE(WaitForTitle(again, Progress(static_cast<int>(file.rows.size()) + 2, 100))) << again.Title();
            again.Kill();
            const Data more = ReadData(csv);
            ASSERT_EQ(more.problem, "");
            ASSERT_EQ(more.rows.size(), file.rows.size() + 1);
            EXPECT_EQ(more.rows.back().at("trial"), next);
            ++resumed;
        }
        fs::remove_all(data);
    }
    std::cout << "killed mid-trial " << killedMidTrial << ", within 60 ms of a click on 次の試行 " << killedAfterClick
              << " (of which the click's trial was already in the file " << clickRecorded << "), resumed " << resumed
              << "\n";
    fs::remove_all(top);
}

}  // namespace
}  // namespace e2e
