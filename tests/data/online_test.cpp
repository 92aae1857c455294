// The rows of ponzo online in the data jsPsych saves: ponzo's rows found among other
// plugins', the conditions table's columns told from jsPsych's, the browser's and
// other plugins', files joined end to end, and what is refused.
#include <gtest/gtest.h>

#include <string>

#include "data/rows.h"
#include "jspsych_csv.h"

namespace ponzo::data {
namespace {

using testing_support::JsPsychCsv;
using testing_support::JsPsychRow;
using testing_support::OtherRow;
using testing_support::PonzoRow;

TrialRecord Trial(const std::string& participant, int trial, std::vector<std::string> extras) {
    TrialRecord r;
    r.participant = participant;
    r.session = 1;
    r.trial = trial;
    r.repetition = 1;
    r.condition = "short";
    r.extras = std::move(extras);
    for (std::size_t p = 0; p < kFieldParameterCount; ++p) r.parameters[p] = kParameters[p].defaultText;
    r.upperStart = r.lowerStart = 90;
    r.upperSetting = 104;
    r.lowerSetting = 97;
    r.endedBy = EndedBy::Button;
    r.localTime = "2026-12-15T14:03:22.517+09:00";
    return r;
}

RowReader::Opener Opening(const std::string& text) {
    return [&text] { return TextSource(text); };
}

const std::vector<std::string> kTable{"block", "note"};

// An experiment as the example runs it: instructions, the chinrest, ponzo's trials
// and a last page; the host adds a subject column to every row.
std::string Experiment(const std::string& participant, const std::string& pitch) {
    std::vector<JsPsychRow> rows{
        OtherRow("instructions", {{"view_history", R"([{"page_index":0,"viewing_time":793}])"}, {"rt", "1213"}}, 0),
        OtherRow("virtual-chinrest", {{"rt", "null"}, {"px2mm", "2.92"}, {"view_dist_mm", "500"}}, 1),
    };
    for (int t = 1; t <= 2; ++t)
        rows.push_back(PonzoRow(Trial(participant, t, {"b" + std::to_string(t), "said \"longer\",\nthen stopped"}),
                                kTable,
                                {{BrowserColumn::PixelPitchMm, pitch},
                                 {BrowserColumn::ViewingDistanceMm, "500"},
                                 {BrowserColumn::PixelsExact, "true"}},
                                t + 1));
    rows.push_back(OtherRow("html-keyboard-response", {{"stimulus", "<p>Thank you</p>"}, {"response", "null"}}, 4));
    for (JsPsychRow& row : rows) row.emplace_back("subject", "S-" + participant);
    return JsPsychCsv(rows);
}

TEST(JsPsychData, PonzoRowsAmongOtherPluginsWithTheTablesOwnColumns) {
    const std::string text = Experiment("P01", "0.25");
    RowReader rows(Opening(text));
    EXPECT_TRUE(rows.IsJsPsych());
    // Not the chinrest's, the host's subject, jsPsych's nor the browser's.
    EXPECT_EQ(rows.ExtraColumns(), kTable);
    for (int t = 1; t <= 2; ++t) {
        ASSERT_TRUE(rows.Next());
        const TrialRecord record = ReadRecord(rows);
        EXPECT_EQ(record, Trial("P01", t, {"b" + std::to_string(t), "said \"longer\",\nthen stopped"}));
        EXPECT_EQ(rows[BrowserColumn::PixelPitchMm], "0.25");
        EXPECT_EQ(rows[BrowserColumn::PixelsExact], "true");
        EXPECT_EQ(rows[BrowserColumn::ScreenWidth], "");  // a column this file lacks
    }
    EXPECT_EQ(rows.Line(), 6);  // the first row's note holds a line end
    EXPECT_FALSE(rows.Next());
    EXPECT_EQ(rows.SkippedRows(), 3);
    EXPECT_EQ(rows.CutShortLine(), 0);
}

// A host that joins participants' files end to end repeats the header, here with the
// columns in another order and another table's columns.
TEST(JsPsychData, FilesJoinedEndToEndAreReadPartByPart) {
    std::string second = Experiment("P02", "0.3");
    const std::string text = Experiment("P01", "0.25") + second;
    RowReader rows(Opening(text));
    EXPECT_EQ(rows.ExtraColumns(), kTable);
    std::vector<std::pair<std::string, long>> read;
    while (rows.Next()) {
        read.emplace_back(std::string(rows[Column::Participant]) + " " + std::string(rows[BrowserColumn::PixelPitchMm]) +
                              " " + std::string(rows.Extra(0)),
                          rows.Line());
    }
    const std::vector<std::pair<std::string, long>> expected{
        {"P01 0.25 b1", 4}, {"P01 0.25 b2", 6}, {"P02 0.3 b1", 12}, {"P02 0.3 b2", 14}};
    EXPECT_EQ(read, expected);
    EXPECT_EQ(rows.SkippedRows(), 6);

    // A second part with only the first extra column, and the participant column last.
    std::vector<JsPsychRow> parts{OtherRow("instructions", {{"rt", "1"}}, 0)};
    JsPsychRow ponzo = PonzoRow(Trial("P03", 1, {"b9"}), {"block"}, {}, 1);
    std::rotate(ponzo.begin(), ponzo.begin() + 1, ponzo.end());
    parts.push_back(ponzo);
    const std::string other = Experiment("P01", "0.25") + JsPsychCsv(parts);
    RowReader mixed(Opening(other));
    EXPECT_EQ(mixed.ExtraColumns(), kTable);
    for (int k = 0; k < 3; ++k) ASSERT_TRUE(mixed.Next());
    EXPECT_EQ(mixed[Column::Participant], "P03");
    EXPECT_EQ(mixed.Extra(0), "b9");
    EXPECT_EQ(mixed.Extra(1), "");
    EXPECT_EQ(mixed[BrowserColumn::PixelPitchMm], "");
    EXPECT_FALSE(mixed.Next());
}

TEST(JsPsychData, RefusedWithTheLineAndTheProblem) {
    const std::string experiment = Experiment("P01", "0.25");
    const std::string noPonzo = JsPsychCsv({OtherRow("instructions", {{"rt", "1"}}, 0)});
    std::vector<JsPsychRow> withoutTrial{PonzoRow(Trial("P02", 1, {}), {}, {}, 0)};
    withoutTrial[0].erase(withoutTrial[0].begin() + static_cast<std::ptrdiff_t>(Index(Column::Trial)));
    std::string shortRow = experiment;
    shortRow.insert(shortRow.rfind("\"\r\n") + 1, ",\"\"");
    const std::size_t columns = RowReader(Opening(experiment)).Header().size();
    const struct {
        const char* what;
        std::string text;
        long line;
        std::string problem;
    } cases[] = {
        {"no ponzo rows", noPonzo, 1, "data saved by jsPsych without ponzo's trials: no column 'participant'"},
        {"a joined part without a column", experiment + JsPsychCsv(withoutTrial), 10,
         "a row of ponzo's under the header of line 9, which has no column 'trial'"},
        {"a row with a field more", shortRow, 8,
         std::to_string(columns + 1) + " fields where the header has " + std::to_string(columns)},
    };
    for (const auto& c : cases) {
        try {
            RowReader rows(Opening(c.text));
            while (rows.Next()) {
            }
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const FormatError& e) {
            EXPECT_EQ(e.Line(), c.line) << c.what;
            EXPECT_EQ(std::string(e.what()), c.problem) << c.what;
        }
    }
    // Resume reads a session's own files only.
    try {
        RowReader rows(TextSource(experiment));
        ADD_FAILURE() << "accepted";
    } catch (const FormatError& e) {
        EXPECT_EQ(std::string(e.what()), "data saved by jsPsych (ponzo online), not a session's data file");
    }
}

// The names the page writes, each once, and none of them a data file column.
TEST(JsPsychData, TheBrowsersColumnsAreNamedOnce) {
    for (std::size_t k = 0; k < kBrowserColumnCount; ++k) {
        EXPECT_EQ(BrowserColumnNamed(kBrowserColumnNames[k]), static_cast<BrowserColumn>(k));
        EXPECT_FALSE(IsFixedColumn(kBrowserColumnNames[k])) << kBrowserColumnNames[k];
        EXPECT_FALSE(IsJsPsychColumn(kBrowserColumnNames[k])) << kBrowserColumnNames[k];
    }
}

}  // namespace
}  // namespace ponzo::data
