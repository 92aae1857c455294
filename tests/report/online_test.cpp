// The data that ponzo online's example experiment saves, read by the report: the two
// files in data/online were saved by the page in Chromium (headless), instructions,
// virtual chinrest and trials, for participants W01 at a device scale factor of 1
// and W02 at 1.5. The chinrest found 2.92 CSS pixels per mm for both, so a device
// pixel is 1/2.92 mm for W01 and 1/(2.92 * 1.5) mm for W02; it measured 236.32 mm
// and 301.94 mm of viewing distance. In every condition W01 set the upper bar 4 then
// 8 pixels long (first and second repetition) and the lower one 2 short then exact;
// W02 set them 1 and 3 long, and 6 and 4 short.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "../data/jspsych_csv.h"
#include "fixture.h"
#include "read_file.h"
#include "report/summary.h"
#include "report/table.h"
#include "temp_folder.h"

namespace ponzo::report {
namespace {

namespace fs = std::filesystem;
using namespace testing_support;
using namespace ponzo::testing_support;
using ponzo::testing_files::ReadFile;

const fs::path kOnline = fs::path(PONZO_REPORT_DATA) / "online";
const fs::path kW01 = kOnline / "W01_s1_20261215_192410.csv";
const fs::path kW02 = kOnline / "W02_s1_20261215_192427.csv";

const SummaryRow& Find(const Summary& s, const std::string& participant, const std::string& condition, Bar bar) {
    for (const SummaryRow& row : s.rows)
        if (row.participant == participant && s.conditions[row.condition].label == condition && row.bar == bar)
            return row;
    throw std::runtime_error("no row " + participant + " " + condition);
}

Summary Summarise(const std::vector<fs::path>& files, UnitOptions units = {}) {
    Summariser summariser(units);
    for (const fs::path& file : files) summariser.AddFile(file);
    return summariser.Finish();
}

// Worked out by hand (a pocket calculator's 2 atan(s / 2d)) from the figures above.
struct Expected {
    const char* participant;
    Bar bar;
    double mm, deg;
};
const Expected kByHand[] = {
    // W01: pixel 0.342466 mm, 236.32 mm away; upper 4 and 8 px, lower -2 and 0 px.
    {"W01", Bar::Upper, 2.054794520547945, 0.49818070768214007},
    {"W01", Bar::Lower, -0.3424657534246575, -0.08303075729216419},
    // W02: pixel 0.228311 mm, 301.94 mm away; upper 1 and 3 px, lower -6 and -4 px.
    {"W02", Bar::Upper, 0.4566210045662101, 0.08664783623522393},
    {"W02", Bar::Lower, -1.1415525114155252, -0.21661937384512522},
};

// The example's conditions table.
const char* const kConditions[] = {"contour-short", "contour-long", "outline-short", "outline-long"};

void ExpectByHand(const Summary& s) {
    for (const char* condition : kConditions) {
        for (const Expected& e : kByHand) {
            const Measures& m = Find(s, e.participant, condition, e.bar).measures;
            EXPECT_EQ(m.mm.n, 2) << e.participant << " " << condition;
            EXPECT_NEAR(m.mm.mean, e.mm, 1e-12) << e.participant << " " << condition;
            EXPECT_NEAR(m.deg.mean, e.deg, 1e-12) << e.participant << " " << condition;
        }
        // Pooled: the mean of the two participants' means.
        EXPECT_NEAR(Find(s, "", condition, Bar::Upper).measures.mm.mean, (kByHand[0].mm + kByHand[2].mm) / 2, 1e-12);
        EXPECT_NEAR(Find(s, "", condition, Bar::Lower).measures.deg.mean, (kByHand[1].deg + kByHand[3].deg) / 2,
                    1e-12);
    }
}

TEST(OnlineData, MillimetresAndDegreesPerParticipantFromWhatThePageMeasured) {
    const Summary s = Summarise({kW01, kW02});
    EXPECT_EQ(s.files, 2);
    EXPECT_EQ(s.trials, 16);
    EXPECT_EQ(s.participants, (std::vector<std::string>{"W01", "W02"}));
    EXPECT_EQ(s.conditions.size(), 4u);
    // The table's own column, and neither jsPsych's, the chinrest's nor the browser's.
    ASSERT_EQ(s.conditions[0].extras.size(), 1u);
    EXPECT_EQ(s.conditions[0].extras[0], (std::pair<std::string, std::string>{"block", "contour"}));
    EXPECT_TRUE(s.hasMm);
    EXPECT_TRUE(s.hasDeg);
    ExpectByHand(s);
    const std::string preamble = FormatPreamble(s);
    for (const char* note : {"2 files saved by jsPsych (ponzo online): 4 rows of other plugins skipped",
                             "pixel pitch measured by the page for 2 of 2 participants (0.228311 mm to 0.342466 mm)",
                             "viewing distance measured by the page for 2 of 2 participants (236.32 mm to 301.94 mm)"})
        EXPECT_NE(preamble.find(note), std::string::npos) << preamble;
    EXPECT_EQ(preamble.find("--distance"), std::string::npos) << preamble;
}

// A host that joins the participants' files end to end, under a name of its own.
TEST(OnlineData, FilesJoinedEndToEndGiveTheSameFigures) {
    const testing_files::TempDir folder("ponzo-report-online");
    const fs::path joined = folder.FsPath() / "study_result_17.csv";
    WriteText(joined, ReadFile(kW01) + ReadFile(kW02));
    const Summary s = Summarise({joined});
    EXPECT_EQ(s.files, 1);
    EXPECT_EQ(s.trials, 16);
    ExpectByHand(s);
    EXPECT_NE(FormatPreamble(s).find("4 rows of other plugins skipped"), std::string::npos);

    // A folder's report takes it by its header; not another program's CSV, nor a
    // file that is not .csv.
    WriteText(folder.FsPath() / "summary.csv", "condition,bar,participant\r\nA,upper,P01\r\n");
    WriteText(folder.FsPath() / "notes.txt", ReadFile(kW01));
    EXPECT_TRUE(BelongsToFolderReport(joined));
    EXPECT_TRUE(BelongsToFolderReport(kW01));
    EXPECT_FALSE(BelongsToFolderReport(folder.FsPath() / "summary.csv"));
    EXPECT_FALSE(BelongsToFolderReport(folder.FsPath() / "notes.txt"));
}

// The page may save the same rows as JSON too, under the same base name: that is
// no session file, and whatever stands beside jsPsych's data leaves it readable.
TEST(OnlineData, AJsonOfTheSameNameBesideIsNoSessionFile) {
    const testing_files::TempDir folder("ponzo-report-online");
    const fs::path csv = folder.FsPath() / kW01.filename();
    WriteText(csv, ReadFile(kW01));
    fs::path json = csv;
    json.replace_extension(".json");
    for (const char* text : {R"([{"trial_type":"instructions","trial_index":0,"rt":900},)"
                             R"({"trial_type":"ponzo","trial_index":1,"participant":"W01"}])",
                             "{\"format\": ", ""}) {
        WriteText(json, text);
        const Summary s = Summarise({csv, kW02});
        EXPECT_EQ(s.trials, 16) << text;
        ExpectByHand(s);
    }
}

// A page without calibration (the example's quick look) records no measures: the
// command line's figures stand in for them, and never replace the page's own.
TEST(OnlineData, TheCommandLineFillsInWhereThePageMeasuredNothing) {
    const testing_files::TempDir folder("ponzo-report-online");
    const fs::path quick = folder.FsPath() / "quick.csv";
    data::TrialRecord r = Record("Q01", "A", "100", 104, 98);
    WriteText(quick, JsPsychCsv({OtherRow("instructions", {{"rt", "900"}}, 0),
                                 PonzoRow(r, {}, {{data::BrowserColumn::PixelsExact, "false"}}, 1)}));

    const Summary given = Summarise({kW01, kW02, quick}, {.pixelPitchMm = 0.5, .distanceCm = 57});
    ExpectByHand(given);
    const Measures& q = Find(given, "Q01", "A", Bar::Upper).measures;
    EXPECT_NEAR(q.mm.mean, 4 * 0.5, 1e-12);
    EXPECT_NEAR(q.deg.mean, VisualAngleDeg(2.0, 570.0), 1e-12);
    EXPECT_NE(FormatPreamble(given).find("pixel pitch measured by the page for 2 of 3 participants"),
              std::string::npos);

    const Summary none = Summarise({quick});
    EXPECT_FALSE(none.hasMm);
    EXPECT_FALSE(none.hasDeg);
    EXPECT_TRUE(std::isnan(Find(none, "Q01", "A", Bar::Upper).measures.mm.mean));
    const std::string preamble = FormatPreamble(none);
    EXPECT_NE(preamble.find("pixel pitch measured by the page for 0 of 1 participant; the others: no millimetres "
                            "(give --pixel-pitch MM)"),
              std::string::npos)
        << preamble;
    EXPECT_NE(preamble.find("1 trial summarised whose page says a frame was not one raster pixel on one device pixel"),
              std::string::npos)
        << preamble;
    EXPECT_EQ(FormatPreamble(Summarise({kW01})).find("raster pixel"), std::string::npos);

    // A measure that is no size is a fault of the file, named with its line.
    WriteText(quick, JsPsychCsv({PonzoRow(r, {}, {{data::BrowserColumn::ViewingDistanceMm, "NaN"}}, 0)}));
    try {
        Summarise({quick});
        ADD_FAILURE() << "accepted";
    } catch (const InputError& e) {
        EXPECT_EQ(e.Line(), 2);
        EXPECT_EQ(std::string(e.what()), "the viewing_distance_mm 'NaN' is no positive number");
    }
}

// Rows sent to a host as their trials end, read as the hosts keep them. The
// participant H01 did four trials of condition A (length 100) in one session: upper
// errors +2, +4, +6 and +8, lower -1, -2, -3, -4; trial 3 ran twice (the page was
// reloaded while it was shown: attempt 1 never ended), so its one row is attempt 2.
struct HostRow {
    int trial, attempt, upper, lower;
};
constexpr HostRow kHostRows[] = {{1, 1, 102, 99}, {2, 1, 104, 98}, {3, 2, 106, 97}, {4, 1, 108, 96}};
constexpr const char* kSessionId = "0123456789abcdef0123456789abcdef";

JsPsychRow SentRow(const HostRow& h, const char* sessionId = kSessionId) {
    data::TrialRecord r = Record("H01", "A", "100", h.upper, h.lower);
    r.trial = h.trial;
    JsPsychRow row =
        PonzoRow(r, {}, {{data::BrowserColumn::PixelsExact, "true"}}, h.trial + 1);
    row.emplace_back(std::string(data::NameOf(data::HostColumn::SessionId)), sessionId);
    row.emplace_back(std::string(data::NameOf(data::HostColumn::Attempt)), std::to_string(h.attempt));
    return row;
}

// Each row as one append of its own: a header line and the row (JATOS's result data).
std::string Appended(const std::vector<HostRow>& rows) {
    std::string text;
    for (const HostRow& h : rows) text += JsPsychCsv({SentRow(h)});
    return text;
}

TEST(OnlineData, RowsAsTheirHostsKeepThemAreCountedOncePerKey) {
    const testing_files::TempDir folder("ponzo-report-online");
    const std::vector<HostRow> all(std::begin(kHostRows), std::end(kHostRows));
    // The endpoint's file: the header once, the rows in the order they arrived.
    const fs::path endpoint = folder.FsPath() / ("H01_s1_" + std::string(kSessionId) + ".csv");
    WriteText(endpoint, JsPsychCsv({SentRow(kHostRows[1]), SentRow(kHostRows[0]), SentRow(kHostRows[3]),
                                    SentRow(kHostRows[2])}));
    // JATOS's result data: appended row by row, an append sent again when its answer
    // was lost (trial 2), and the same rows again in the complete data, as a page
    // whose last submit came through leaves them.
    const fs::path jatos = folder.FsPath() / "jatos_result.txt";
    const std::vector<HostRow> twice{kHostRows[0], kHostRows[1], kHostRows[1], kHostRows[2], kHostRows[3]};
    std::vector<JsPsychRow> complete{OtherRow("instructions", {{"rt", "900"}}, 0)};
    for (const HostRow& h : all) complete.push_back(SentRow(h));

    struct Case {
        const char* what;
        std::vector<fs::path> files;
        std::string jatosText;
        long repeated;
    };
    const Case cases[] = {
        {"the endpoint's file", {endpoint}, "", 0},
        {"JATOS's appends, one sent twice", {jatos}, Appended(twice), 1},
        {"JATOS's appends, then the complete data", {jatos}, Appended(all) + JsPsychCsv(complete), 4},
        {"the endpoint's file and the same rows saved by the page", {endpoint, jatos}, JsPsychCsv(complete), 4},
    };
    for (const Case& c : cases) {
        WriteText(jatos, c.jatosText);
        const Summary s = Summarise(c.files);
        EXPECT_EQ(s.trials, 4) << c.what;
        const Measures& upper = Find(s, "H01", "A", Bar::Upper).measures;
        const Measures& lower = Find(s, "H01", "A", Bar::Lower).measures;
        EXPECT_EQ(upper.error.n, 4) << c.what;
        EXPECT_DOUBLE_EQ(upper.error.mean, 5.0) << c.what;
        EXPECT_DOUBLE_EQ(lower.error.mean, -2.5) << c.what;
        const std::string preamble = FormatPreamble(s);
        const std::string note = std::to_string(c.repeated) + " row" + (c.repeated == 1 ? "" : "s") +
                                 " that came again (the same participant, session_id, trial and attempt) counted once";
        EXPECT_EQ(preamble.find(note) != std::string::npos, c.repeated > 0) << c.what << "\n" << preamble;
    }
    // A folder's report takes the endpoint's file by its header.
    EXPECT_TRUE(BelongsToFolderReport(endpoint));

    // Another attempt of a trial, or the same trial of another session, is another trial.
    WriteText(jatos, Appended(all) + JsPsychCsv({SentRow({3, 1, 110, 90})}) +
                         JsPsychCsv({SentRow(kHostRows[0], "fedcba9876543210fedcba9876543210")}));
    EXPECT_EQ(Summarise({jatos}).trials, 6);
}

}  // namespace
}  // namespace ponzo::report
