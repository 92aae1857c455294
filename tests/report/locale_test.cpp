// Numbers that ponzo and ponzo-report write use a dot whatever the locale. ctest runs
// this under LC_ALL=de_DE.UTF-8, whose decimal separator is a comma, made for the
// test in the build tree: a session's data file and JSON, then ponzo-report on them
// (the terminal table, summary.csv, the plot's SVG, the same bytes as under the C
// locale) and its --show window.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QTableWidget>
#include <QXmlStreamReader>
#include <algorithm>
#include <charconv>
#include <clocale>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>

#include "report/plot_svg.h"
#include "report/summary.h"
#include "report/window.h"
#include "run_report.h"
#include "session/session.h"
#include "temp_folder.h"

namespace ponzo {
namespace {

namespace fs = std::filesystem;

using report::testing_support::ReadFile;
using report::testing_support::RunReport;
using report::testing_support::RunResult;

// The locale ctest made in the build tree; ponzo-report inherits it. Set before
// main() makes the QApplication, which sets the C locale from the environment, as
// both programs do.
[[maybe_unused]] const bool kCommaLocale = [] {
    setenv("LOCPATH", PONZO_LOCPATH, 1);
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    return true;
}();

// A decimal written with the locale's comma: a digit, a comma, a digit.
const std::regex kCommaDecimal("[0-9],[0-9]");
const std::regex kDotDecimal("[0-9]\\.[0-9]");

bool HasCommaDecimal(const std::string& text) { return std::regex_search(text, kCommaDecimal); }
bool HasDotDecimal(const std::string& text) { return std::regex_search(text, kDotDecimal); }

// Comma-separated lines with as many fields as the first, counting no quoting: the
// files below quote nothing, so a comma decimal would show as one field too many.
void ExpectEqualFieldCounts(const std::string& csv, const std::string& what) {
    std::istringstream lines(csv);
    std::string line;
    std::getline(lines, line);
    const auto fields = std::count(line.begin(), line.end(), ',');
    int rows = 0;
    while (std::getline(lines, line)) {
        EXPECT_EQ(std::count(line.begin(), line.end(), ','), fields) << what << ": " << line;
        ++rows;
    }
    EXPECT_GT(rows, 0) << what;
}

// The JSON's value of `key`, as written, up to the next comma, brace or line end.
std::string JsonToken(const std::string& json, const std::string& key) {
    const std::string quoted = "\"" + key + "\":";
    const auto at = json.find(quoted);
    if (at == std::string::npos) return {};
    std::size_t begin = json.find_first_not_of(' ', at + quoted.size());
    return json.substr(begin, json.find_first_of(",}\n", begin) - begin);
}

double Number(const std::string& text) {
    double value = -1;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() ? value : -1;
}

// The texts drawn in an SVG, which hold the axis labels.
std::vector<std::string> SvgTexts(const fs::path& path) {
    std::vector<std::string> texts;
    QFile file(QString::fromStdString(path.string()));
    if (!file.open(QIODevice::ReadOnly)) return texts;
    QXmlStreamReader xml(&file);
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QStringLiteral("text"))
            texts.push_back(xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed().toStdString());
    return texts;
}

class CommaLocale : public testing::Test {
protected:
    void SetUp() override {
        // Both programs run under the locale as QApplication set it in main().
        ASSERT_STREQ(std::localeconv()->decimal_point, ",")
            << "de_DE.UTF-8 is missing from " PONZO_LOCPATH ": ctest's comma_locale_setup makes it with localedef "
               "from Debian's locales package";
        ASSERT_EQ(QLocale().decimalPoint(), QStringLiteral(","));
    }

    // A session of two conditions, three repetitions, on a screen whose facts are
    // fractions; its settings give means and intervals between -1 and 1 pixel.
    fs::path RecordSession() {
        session::SessionSetup setup;
        setup.participant = "P01";
        setup.conditionsFile = session::ConditionsFile{"t.tsv", "name\tlength\nA\t100\nB\t60\n"};
        setup.repetitions = 3;
        setup.folder = (folder_ / "data").string();
        const session::ScreenInfo screen{1920, 1080, 1.25, 508.3, 285.75};
        session::Session s =
            session::Session::Start(setup, screen, {"2026-12-15T14:03:22.517+09:00", "20261215_140322"}, "test");
        for (int k = 0; !s.Done(); ++k) {
            session::TrialRecord r;
            const session::Condition& c = *s.CurrentCondition();
            for (std::size_t i = 0; i < kFieldParameterCount; ++i)
                r.parameters[i] = kParameters[i].defaultText;
            for (const auto& [parameter, value] : c.values) r.parameters[static_cast<std::size_t>(parameter)] = value;
            const int length = c.name == "A" ? 100 : 60;
            r.upperStart = r.lowerStart = length;
            r.upperSetting = length + (k % 3 == 0 ? 1 : 0);
            r.lowerSetting = length - (k % 2);
            r.localTime = "2026-12-15T14:03:30.000+09:00";
            EXPECT_TRUE(s.Record(r));
        }
        return s.File().Path();
    }

    const testing_files::TempDir temp_{"ponzo-locale"};
    const fs::path folder_ = temp_.FsPath();
};

TEST_F(CommaLocale, ASessionsFilesAndItsReportWriteDots) {
    const fs::path csv = RecordSession();
    fs::path jsonPath = csv;
    jsonPath.replace_extension(".json");

    ExpectEqualFieldCounts(ReadFile(csv), "data file");
    const std::string json = ReadFile(jsonPath);
    EXPECT_EQ(Number(JsonToken(json, "device_pixel_ratio")), 1.25) << json;
    EXPECT_EQ(Number(JsonToken(json, "physical_width_mm")), 508.3) << json;
    EXPECT_NEAR(Number(JsonToken(json, "pixel_pitch_mm")), 508.3 / 1920, 1e-12) << json;

    const fs::path out = folder_ / "report";
    const RunResult r = RunReport({csv.string(), "--out", out.string()}, folder_);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(HasDotDecimal(r.out)) << r.out;
    EXPECT_FALSE(HasCommaDecimal(r.out)) << r.out;
    const std::string summary = ReadFile(out / "summary.csv");
    EXPECT_TRUE(HasDotDecimal(summary)) << summary;
    ExpectEqualFieldCounts(summary, "summary.csv");

    // The value axis: ticks of a fraction of a pixel, each a number with a dot.
    int decimals = 0;
    for (const std::string& text : SvgTexts(out / "summary.svg")) {
        EXPECT_FALSE(HasCommaDecimal(text)) << text;
        decimals += std::regex_match(text, std::regex("-?[0-9]+\\.[0-9]+"));
    }
    EXPECT_GE(decimals, 3);

    // The same bytes as the plot made here under the C locale.
    report::Summariser summariser({});
    summariser.AddFile(csv);
    const report::Summary summarised = summariser.Finish();
    const std::string underComma = report::PlotSvg(report::MakePlotData(summarised));
    std::setlocale(LC_ALL, "C");
    const std::string underC = report::PlotSvg(report::MakePlotData(summarised));
    std::setlocale(LC_ALL, "");
    EXPECT_EQ(underComma, underC);
    EXPECT_EQ(ReadFile(out / "summary.svg"), underC);
}

TEST_F(CommaLocale, TheShowWindowsTableAndPreambleWriteDots) {
    const fs::path csv = RecordSession();
    report::Summariser summariser({});
    summariser.AddFile(csv);
    const report::Summary summary = summariser.Finish();
    const auto window = report::MakeReportWindow(summary, report::PlotSvg(report::MakePlotData(summary)));
    const auto* table = window->findChild<QTableWidget*>("table");
    ASSERT_NE(table, nullptr);
    int decimals = 0;
    for (int row = 0; row < table->rowCount(); ++row)
        for (int column = 0; column < table->columnCount(); ++column) {
            const std::string text = table->item(row, column)->text().toStdString();
            EXPECT_FALSE(HasCommaDecimal(text)) << text;
            decimals += HasDotDecimal(text);
        }
    EXPECT_GT(decimals, 0);
    // The preamble names the pixel pitch from the session's JSON: a fraction.
    std::string labels;
    for (const QLabel* label : window->findChildren<QLabel*>()) labels += label->text().toStdString() + "\n";
    EXPECT_TRUE(HasDotDecimal(labels)) << labels;
    EXPECT_FALSE(HasCommaDecimal(labels)) << labels;
}

}  // namespace
}  // namespace ponzo
