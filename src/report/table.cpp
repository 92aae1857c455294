/*
 * Turns a Summary into text in three forms: the preamble lines, the aligned terminal tables and
 * summary.csv. MakeTable and MakeChoiceTable first produce plain cells with titles and alignment
 * flags, and Render then measures these with DisplayWidth and pads them, so other callers can lay
 * out the same cells themselves. FormatNumber formats the figures in the tables, where NaN stands
 * for a missing value and reads n/a. SummaryCsv works from the Summary directly rather than from
 * the cells, leaves missing figures empty, and merges the adjustment and forced-choice rows into
 * shared lines. Nothing is kept between calls.
 */
#include "report/table.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <tuple>
#include <vector>

#include "data/columns.h"
#include "data/csv.h"

namespace ponzo::report {
namespace {

// Code points that take two terminal columns: Hangul, kana, CJK ideographs, full-width forms,
// emoji and the supplementary ideographic planes. Some ranges also cover combining marks, such as
// U+3099 inside 0x3041 to 0x33FF, so Combining has to be asked first.
bool Wide(char32_t c) {
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) || (c >= 0x3041 && c <= 0x33FF) ||
           (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF) ||
           (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
           (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1F64F) ||
           (c >= 0x1F900 && c <= 0x1F9FF) || (c >= 0x20000 && c <= 0x3FFFD);
}

// Besides accents this takes in the zero-width space and joiner, the combining kana voicing marks
// and the variation selectors, which add no column of their own.
bool Combining(char32_t c) {
    return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF) ||
           (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE20 && c <= 0xFE2F) || c == 0x200B || c == 0x200D ||
           (c >= 0x3099 && c <= 0x309A) || (c >= 0xFE00 && c <= 0xFE0F);
}

enum class Align { Left, Right };

struct Column {
    std::string title;
    Align align;
};

// Pads by display width, not bytes: a name of two kanji is six bytes long but four columns wide,
// so at width 6 it gets two spaces.
std::string Pad(const std::string& text, std::size_t width, Align align) {
    const std::size_t w = DisplayWidth(text);
    // The comparison comes before the subtraction because both are unsigned: a text wider than the
    // column would otherwise wrap to a huge fill length. Such a text is returned whole, not
    // truncated.
    const std::string fill(width > w ? width - w : 0, ' ');
    return align == Align::Left ? text + fill : fill + text;
}

// NaN in the low bound alone marks an absent interval. Both bounds carry a sign, so an interval
// that spans zero shows it at once: [-1.20, +0.35].
std::string Interval(const Stats& s, int decimals) {
    if (std::isnan(s.low)) return "n/a";
    return "[" + FormatNumber(s.low, decimals, true) + ", " + FormatNumber(s.high, decimals, true) + "]";
}

// Shortest text that reads back to the same double, so the CSV loses no precision to the table's
// rounding. NaN becomes an empty field. The shortest form of a double needs far less than the 64
// characters given, which is why the error code isn't examined.
std::string CsvNumber(double value) {
    if (std::isnan(value)) return {};
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// A pooled row has no single participant, so its label gives the number passed in, as in "mean of
// 12".
std::string ParticipantLabel(const SummaryRow& row, std::size_t participants) {
    return row.pooled ? "mean of " + std::to_string(participants) : row.participant;
}

// Adds a plain "s" unless n is exactly 1, so zero reads "0 files". Nouns with an irregular plural
// won't work here.
std::string Count(long n, const std::string& noun) { return std::to_string(n) + " " + noun + (n == 1 ? "" : "s"); }

}  // namespace

// Decodes UTF-8 by hand, one code point per turn. Anything malformed costs one column and one
// byte, and decoding resumes at the very next byte, so the loop moves forward on any input and a
// stray byte can't swallow the valid characters after it.
std::size_t DisplayWidth(std::string_view text) {
    std::size_t width = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        // The lead byte's high bits give the sequence length: 110 means two bytes, 1110 three,
        // 11110 four. Zero marks a continuation byte or another byte that can't start a sequence.
        std::size_t length = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        // The length check keeps the reads below inside the text when it ends in the middle of a
        // character.
        if (length == 0 || i + length > text.size()) {
            ++width;
            ++i;
            continue;
        }
        // The mask strips the length bits from the lead byte, and each continuation byte then adds
        // six bits. For E3 81 82, E3 & 0x0F gives 3, then 0xC1, then 0x3042, a hiragana letter two
        // columns wide.
        char32_t c = length == 1 ? b : b & (0x7F >> length);
        bool valid = true;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            valid = valid && (next >> 6) == 2;
            c = (c << 6) | (next & 0x3F);
        }
        if (!valid) {
            ++width;
            ++i;
            continue;
        }
        // Combining is tested before Wide because their ranges overlap at U+3099 and U+309A, which
        // must count as zero.
        width += Combining(c) ? 0 : Wide(c) ? 2 : 1;
        i += length;
    }
    return width;
}

std::string FormatNumber(double value, int decimals, bool sign) {
    if (std::isnan(value)) return "n/a";
    // to_chars: a dot whatever the C locale, which Qt sets from the environment.
    char buffer[400];
    // The number starts at the second byte, which keeps the first one free for a plus sign to be
    // put in front without moving the digits.
    char* first = buffer + 1;
    // The largest double has 309 digits before the point, so 400 bytes hold any value at the few
    // decimals the tables use. The branch below covers a decimals argument too large for the
    // buffer.
    auto result = std::to_chars(first, std::end(buffer), value, std::chars_format::fixed, decimals);
    if (result.ec != std::errc()) result = std::to_chars(first, std::end(buffer), value);  // no room: shortest form
    // to_chars writes a minus but no plus. Infinity gets a sign too and reads +inf.
    if (sign && *first != '-') *--first = '+';
    // The zero check works on the rounded text rather than the value: -0.004 at two decimals comes
    // out as -0.00, holds no digit but zero, and loses its sign, while -0.006 stays -0.01.
    std::string text(first, result.ptr);
    // Zero after rounding has no direction: -0.00 and +0.00 both read 0.00.
    if (text.find_first_not_of("+-0.") == std::string::npos && (text[0] == '+' || text[0] == '-')) text.erase(0, 1);
    return text;
}

namespace {

// Size of the union of both lists, so someone who did both adjustment and forced choice counts
// once. Each list is taken to be free of repeats itself.
std::size_t ParticipantCount(const Summary& s) {
    std::size_t n = s.participants.size();
    for (const std::string& p : s.choiceParticipants)
        if (std::find(s.participants.begin(), s.participants.end(), p) == s.participants.end()) ++n;
    return n;
}

// Fills titles and rightAligned in step, one entry of each per column, because Render and the
// window index both by the same column number. The rows are left for the caller.
TableCells Titled(const std::vector<Column>& columns) {
    TableCells table;
    for (const Column& c : columns) {
        table.titles.push_back(c.title);
        table.rightAligned.push_back(c.align == Align::Right);
    }
    return table;
}

std::string TrackName(const Summary& s, const ChoiceRow& row) {
    return (row.pooled ? std::string("pooled") : row.participant) + ", " + s.conditions[row.condition].label + ", " +
           std::string(BarName(row.bar));
}

}  // namespace

// Counts come first, then the forced-choice facts, what was left out, notes, units and finally the
// sign conventions. Apart from the counts, a line appears when it has something to say, so the
// length varies with the data.
std::string FormatPreamble(const Summary& s) {
    std::string text = Count(s.files, "file") + ", " + Count(static_cast<long>(ParticipantCount(s)), "participant") +
                       ", " + Count(s.trials + s.choiceAnswers, "trial") + " summarised\n";
    if (s.choiceAnswers > 0) {
        long tracks = 0;
        // Pooled rows are fits across participants, not tracks that somebody ran, so they don't
        // count here. Their notes are still printed below.
        for (const ChoiceRow& row : s.choiceRows) tracks += row.pooled ? 0 : 1;
        // "of them" refers back to the trial total on the first line, which adds both kinds. With
        // forced choice alone the two numbers are equal and the words are dropped.
        text += (s.trials > 0 ? "of them " : "") + Count(s.choiceAnswers, "forced-choice answer") + " in " +
                Count(tracks, "track") + "; 95% intervals from " + std::to_string(s.bootstrap) +
                " bootstrap resamples per fit\n";
        for (const ChoiceRow& row : s.choiceRows)
            if (!row.fit.note.empty())
                text += TrackName(s, row) + (row.fit.fitted ? ": " : ": not fitted: ") + row.fit.note + "\n";
    }
    if (s.closed > 0)
        text += Count(s.closed, "trial") + " ended by closing the window left out (cut short mid-trial)\n";
    if (s.withoutLength > 0)
        text += Count(s.withoutLength, "trial") + " recorded by hand without an integer length left out\n";
    for (const std::string& where : s.cutShort)
        text += where + ": last line cut short (the session ended mid-write), dropped\n";
    for (const std::string& note : s.onlineNotes) text += note + "\n";
    std::string units = s.pitchSource;
    // Puts "; " between parts but not before the first one, whether that is pitchSource or a
    // distance remark.
    const auto add = [&](const std::string& part) { units += (units.empty() ? "" : "; ") + part; };
    // A known distance is reported; the hint to pass one appears when it is missing and the
    // summary says it is needed.
    if (s.distanceCm) add("viewing distance " + FormatNumber(*s.distanceCm, 1) + " cm, from --distance");
    else if (s.needsDistance) add("give --distance CM for degrees of visual angle");
    if (!units.empty()) text += units + "\n";
    // Explains the adjustment error whenever FormatTable prints the adjustment table. With forced
    // choice alone there is no such column to explain.
    if (s.choiceAnswers == 0 || !s.rows.empty())
        text += "error = setting - test length: positive when the comparison bar was set longer\n";
    if (s.choiceAnswers > 0)
        text += "PSE = the d (comparison - test length) answered \"longer\" half the time: positive when the "
                "comparison bar had to be longer to look as long\n";
    return text;
}

// Titles and cells are written in two separate places and matched by position. A new column has to
// go into both at the same place, and an optional one under the same flag, or the figures end up
// under the wrong heading.
TableCells MakeTable(const Summary& s) {
    std::vector<Column> columns{{"condition", Align::Left}, {"bar", Align::Left},   {"participant", Align::Left},
                                {"n", Align::Right},        {"setting", Align::Right}, {"error px", Align::Right},
                                {"SD", Align::Right},       {"SE", Align::Right},   {"95% CI px", Align::Right},
                                {"error %", Align::Right},  {"95% CI %", Align::Right}};
    if (s.hasMm) {
        columns.push_back({"error mm", Align::Right});
        columns.push_back({"95% CI mm", Align::Right});
    }
    if (s.hasDeg) {
        columns.push_back({"error deg", Align::Right});
        columns.push_back({"95% CI deg", Align::Right});
    }
    std::vector<std::vector<std::string>> cells;
    for (const SummaryRow& row : s.rows) {
        const Measures& m = row.measures;
        // The n cell differs by kind of row: a participant's row shows its trials, a pooled row
        // the n behind its error statistics.
        std::vector<std::string> line{s.conditions[row.condition].label,
                                      std::string(BarName(row.bar)),
                                      ParticipantLabel(row, s.participants.size()),
                                      std::to_string(row.pooled ? m.error.n : row.trials),
                                      FormatNumber(m.setting.mean, 2),
                                      FormatNumber(m.error.mean, 2, true),
                                      FormatNumber(m.error.sd, 2),
                                      FormatNumber(m.error.se, 2),
                                      Interval(m.error, 2),
                                      FormatNumber(m.percent.mean, 2, true),
                                      Interval(m.percent, 2)};
        // Millimetres get three decimals and degrees four, against two for pixels, because the
        // same error is a smaller number in those units.
        if (s.hasMm) {
            line.push_back(FormatNumber(m.mm.mean, 3, true));
            line.push_back(Interval(m.mm, 3));
        }
        if (s.hasDeg) {
            line.push_back(FormatNumber(m.deg.mean, 4, true));
            line.push_back(Interval(m.deg, 4));
        }
        cells.push_back(std::move(line));
    }
    TableCells table = Titled(columns);
    table.rows = std::move(cells);
    return table;
}

// Like MakeTable, this pairs titles with cells by position, and the optional mm and deg columns
// sit in the middle, before sigma. The nine titles of the loop below match the nine cells pushed
// at the end of each row.
TableCells MakeChoiceTable(const Summary& s) {
    std::vector<Column> columns{{"condition", Align::Left}, {"bar", Align::Left},      {"participant", Align::Left},
                                {"n", Align::Right},        {"d levels", Align::Right}, {"PSE px", Align::Right},
                                {"95% CI px", Align::Right}, {"PSE %", Align::Right},  {"95% CI %", Align::Right}};
    if (s.choiceHasMm) {
        columns.push_back({"PSE mm", Align::Right});
        columns.push_back({"95% CI mm", Align::Right});
    }
    if (s.choiceHasDeg) {
        columns.push_back({"PSE deg", Align::Right});
        columns.push_back({"95% CI deg", Align::Right});
    }
    for (const char* title : {"sigma px", "95% CI sigma", "JND75 px", "95% CI JND", "lapse", "deviance", "df", "p",
                              "adjust px"})
        columns.push_back({title, Align::Right});
    // The counterpart of Interval for bounds held outside a Stats. NaN in the low bound again
    // stands for no interval.
    const auto range = [](double low, double high, int decimals) {
        if (std::isnan(low)) return std::string("n/a");
        return "[" + FormatNumber(low, decimals, true) + ", " + FormatNumber(high, decimals, true) + "]";
    };
    TableCells table = Titled(columns);
    for (const ChoiceRow& row : s.choiceRows) {
        const ChoiceFit& f = row.fit;
        const double nan = kNaN;
        // The fit's own parameters are replaced by NaN or "n/a" when the fit failed, whatever
        // numbers the struct still holds. The answer and level counts are printed either way,
        // since they describe the data and not the fit.
        const bool fitted = f.fitted;
        std::vector<std::string> line{
            s.conditions[row.condition].label, std::string(BarName(row.bar)),
            row.pooled ? "pooled " + std::to_string(s.choiceParticipants.size()) : row.participant,
            std::to_string(f.answers), std::to_string(f.levels.size()),
            FormatNumber(fitted ? f.f.mu : nan, 2, true), fitted ? range(f.mu.low, f.mu.high, 2) : "n/a",
            FormatNumber(f.percent.value, 2, true), range(f.percent.low, f.percent.high, 2)};
        if (s.choiceHasMm) {
            line.push_back(FormatNumber(f.mm.value, 3, true));
            line.push_back(range(f.mm.low, f.mm.high, 3));
        }
        if (s.choiceHasDeg) {
            line.push_back(FormatNumber(f.deg.value, 4, true));
            line.push_back(range(f.deg.low, f.deg.high, 4));
        }
        line.push_back(FormatNumber(fitted ? f.f.sigma : nan, 2));
        line.push_back(fitted ? range(f.sigma.low, f.sigma.high, 2) : "n/a");
        // The JND is sigma times a constant, so its interval is sigma's bounds times the same
        // constant and needs no resampling of its own.
        line.push_back(FormatNumber(fitted ? f.f.sigma * kJndFactor : nan, 2));
        line.push_back(fitted ? range(f.sigma.low * kJndFactor, f.sigma.high * kJndFactor, 2) : "n/a");
        line.push_back(FormatNumber(fitted ? f.f.lapse : nan, 3));
        line.push_back(FormatNumber(f.deviance, 2));
        line.push_back(fitted ? std::to_string(f.df) : "n/a");
        line.push_back(FormatNumber(f.p, 3));
        line.push_back(FormatNumber(row.adjustmentError, 2, true));
        table.rows.push_back(std::move(line));
    }
    return table;
}

namespace {

// Works in two passes, since a column's width is known only after its title and each of its cells
// have been measured. A row may be shorter than the titles but not longer, as widths has one entry
// per title.
std::string Render(const TableCells& table) {
    const auto& cells = table.rows;
    std::vector<std::size_t> widths;
    for (const std::string& title : table.titles) widths.push_back(DisplayWidth(title));
    for (const auto& line : cells)
        for (std::size_t i = 0; i < line.size(); ++i) widths[i] = std::max(widths[i], DisplayWidth(line[i]));
    auto render = [&](const std::vector<std::string>& texts) {
        std::string out;
        for (std::size_t i = 0; i < texts.size(); ++i) {
            if (i > 0) out += "  ";
            // Left-aligned text in the last column would leave blanks at the end of the line, so
            // trailing spaces are trimmed afterwards. Columns before it keep their full padding.
            out += Pad(texts[i], widths[i], table.rightAligned[i] ? Align::Right : Align::Left);
        }
        while (!out.empty() && out.back() == ' ') out.pop_back();
        return out + '\n';
    };
    std::string text = render(table.titles);
    std::size_t total = 0;
    for (const std::size_t w : widths) total += w;
    // The rule spans the columns plus the two-space gaps between them: widths 3, 5 and 4 give 12 +
    // 2 * 2 = 16 dashes.
    text += std::string(total + 2 * (widths.size() - 1), '-') + '\n';
    for (const auto& line : cells) text += render(line);
    return text;
}

}  // namespace

// Without forced-choice rows the adjustment table stands alone with no heading, and is printed
// even when it has no rows. Once there are forced-choice rows, an empty adjustment table is
// dropped and a filled one gets a heading to tell the two apart.
std::string FormatTable(const Summary& s) {
    if (s.choiceRows.empty()) return Render(MakeTable(s));
    std::string text;
    if (!s.rows.empty()) text = "Adjustment\n" + Render(MakeTable(s)) + "\n";
    return text +
           "Forced choice: P(longer) = lambda/2 + (1 - lambda) Phi((d - PSE)/sigma); adjust px: the same "
           "participant's mean signed error by adjustment\n" +
           Render(MakeChoiceTable(s));
}

namespace {

// A forced-choice figure for summary.csv: fixed decimals (the fits give the same bits
// everywhere; the degrees' atan and the p-value's incomplete gamma may not, four or
// five decimals are far above their last bits), empty when there is none.
std::string Fixed(double value, int decimals) { return std::isnan(value) ? std::string() : FormatNumber(value, decimals); }

// The order here must match the pushes in AppendChoiceFields: 2 counts, 6 groups of value, low and
// high, then 5 single fields, 25 in total.
const char* const kChoiceCsvColumns[] = {
    "answers", "d_levels", "pse", "ci95_low_pse", "ci95_high_pse", "pse_percent", "ci95_low_pse_percent",
    "ci95_high_pse_percent", "pse_mm", "ci95_low_pse_mm", "ci95_high_pse_mm", "pse_deg", "ci95_low_pse_deg",
    "ci95_high_pse_deg", "sigma", "ci95_low_sigma", "ci95_high_sigma", "jnd75", "ci95_low_jnd75", "ci95_high_jnd75",
    "lapse", "deviance", "deviance_df", "deviance_p", "fit_note"};

// Adds exactly one field per entry of kChoiceCsvColumns, whether or not there is a row. A null row
// stands for a line with adjustment data alone and gives empty fields, which keeps the columns of
// later lines in place.
void AppendChoiceFields(std::vector<std::string>& f, const ChoiceRow* row) {
    if (!row) {
        f.resize(f.size() + std::size(kChoiceCsvColumns));
        return;
    }
    const ChoiceFit& fit = row->fit;
    const double nan = kNaN;
    // Pushes a value and its two bounds as three fields, and leaves the three empty when the fit
    // failed, so a leftover number can't pass for a result.
    const auto figure = [&](double value, double low, double high, int decimals) {
        for (const double v : {value, low, high}) f.push_back(Fixed(fit.fitted ? v : nan, decimals));
    };
    f.push_back(std::to_string(fit.answers));
    f.push_back(std::to_string(fit.levels.size()));
    figure(fit.f.mu, fit.mu.low, fit.mu.high, 4);
    figure(fit.percent.value, fit.percent.low, fit.percent.high, 4);
    figure(fit.mm.value, fit.mm.low, fit.mm.high, 4);
    figure(fit.deg.value, fit.deg.low, fit.deg.high, 5);
    figure(fit.f.sigma, fit.sigma.low, fit.sigma.high, 4);
    figure(fit.f.sigma * kJndFactor, fit.sigma.low * kJndFactor, fit.sigma.high * kJndFactor, 4);
    f.push_back(Fixed(fit.fitted ? fit.f.lapse : nan, 4));
    f.push_back(Fixed(fit.deviance, 4));
    f.push_back(fit.fitted ? std::to_string(fit.df) : std::string());
    f.push_back(Fixed(fit.p, 4));
    f.push_back(fit.note);
}

}  // namespace

// Builds the header first, then walks both row lists at once as a merge. Each line must give its
// fields in the header's order and number: identity, extras, parameters, bar, adjustment figures,
// and the forced-choice block if there is one.
std::string SummaryCsv(const Summary& s) {
    // The union of the conditions' extra columns in order of first appearance. Conditions may have
    // different extras, so each line looks its values up by name.
    std::vector<std::string> extraNames;
    for (const Condition& c : s.conditions)
        for (const auto& [name, value] : c.extras)
            if (std::find(extraNames.begin(), extraNames.end(), name) == extraNames.end()) extraNames.push_back(name);

    // Decides on the forced-choice block once for the whole file. Header and lines both follow it,
    // so a file without such data has no empty columns for it.
    const bool choice = !s.choiceRows.empty();
    std::vector<std::string> header{"level", std::string(data::NameOf(data::Column::Participant)),
                                    std::string(data::NameOf(data::Column::Condition))};
    header.insert(header.end(), extraNames.begin(), extraNames.end());
    for (std::size_t p = 0; p < kFieldParameterCount; ++p) header.emplace_back(kParameters[p].column);
    for (const char* h : {"bar", "trials", "closed_left_out", "n", "mean_setting", "sd_setting"}) header.emplace_back(h);
    // Four units of five statistics make 20 columns, with the unit as the outer loop. The nested
    // loops over m.error, m.percent, m.mm and m.deg below follow the same order.
    for (const char* unit : {"", "_percent", "_mm", "_deg"})
        for (const char* stat : {"mean_error", "sd_error", "se_error", "ci95_low_error", "ci95_high_error"})
            header.push_back(std::string(stat) + unit);
    // Forced choice beside the adjustment: one line per participant, condition and bar.
    if (choice) header.insert(header.end(), std::begin(kChoiceCsvColumns), std::end(kChoiceCsvColumns));

    std::string text;
    auto emit = [&](const std::vector<std::string>& fields) {
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (i > 0) text += ',';
            data::AppendCsvField(text, fields[i]);
        }
        text += '\n';
    };
    emit(header);
    // Writes one line from either kind of row or from both. At least one pointer must be set; when
    // both are, they agree on participant, condition and bar, so it doesn't matter that the
    // identity is read from row.
    const auto line = [&](const SummaryRow* row, const ChoiceRow* choiceRow) {
        const bool pooled = row ? row->pooled : choiceRow->pooled;
        const std::string& participant = row ? row->participant : choiceRow->participant;
        const Condition& c = s.conditions[row ? row->condition : choiceRow->condition];
        const Bar bar = row ? row->bar : choiceRow->bar;
        std::vector<std::string> f{pooled ? "pooled" : "participant", participant, c.name};
        for (const std::string& name : extraNames) {
            // Stays empty when this condition has no extra of that name.
            std::string value;
            for (const auto& [n, v] : c.extras)
                if (n == name) value = v;
            f.push_back(value);
        }
        f.insert(f.end(), c.parameters.begin(), c.parameters.end());
        f.emplace_back(BarName(bar));
        if (row) {
            const Measures& m = row->measures;
            f.push_back(std::to_string(row->trials));
            f.push_back(std::to_string(row->closed));
            f.push_back(std::to_string(m.error.n));
            f.push_back(CsvNumber(m.setting.mean));
            f.push_back(CsvNumber(m.setting.sd));
            for (const Stats* st : {&m.error, &m.percent, &m.mm, &m.deg})
                for (const double v : {st->mean, st->sd, st->se, st->low, st->high}) f.push_back(CsvNumber(v));
        } else {
            // Stands in for the adjustment fields of a line with forced choice alone: trials,
            // closed, n, mean and SD of the setting, then the 4 * 5 error statistics.
            f.resize(f.size() + 5 + 4 * 5);
        }
        if (choice) AppendChoiceFields(f, choiceRow);
        emit(f);
    };
    // Both kinds' lines come per condition and bar, participants in order, the
    // pooled line last: a line of each kind with the same participant, condition
    // and bar is one line.
    std::size_t a = 0, k = 0;
    const auto& rows = s.rows;
    const auto& choices = s.choiceRows;
    // Sort key of a line without its participant: condition, upper bar before lower, pooled after
    // participants. The merge relies on both lists already being in this order, with participants
    // sorted by NaturalLess.
    const auto rank = [](bool pooled, std::size_t condition, Bar bar) {
        return std::tuple(condition, bar == Bar::Upper ? 0 : 1, pooled ? 1 : 0);
    };
    // Suppose rows holds A and B, choices holds B, and NaturalLess puts A first. The first turn
    // drops choiceRow and writes A alone; the second finds neither smaller and writes B with both
    // halves filled. Names aren't compared for pooled rows, so those of the same condition and bar
    // share a line.
    while (a < rows.size() || k < choices.size()) {
        const SummaryRow* row = a < rows.size() ? &rows[a] : nullptr;
        const ChoiceRow* choiceRow = k < choices.size() ? &choices[k] : nullptr;
        if (row && choiceRow) {
            const auto x = rank(row->pooled, row->condition, row->bar);
            const auto y = rank(choiceRow->pooled, choiceRow->condition, choiceRow->bar);
            if (x < y || (x == y && !row->pooled && NaturalLess(row->participant, choiceRow->participant)))
                choiceRow = nullptr;
            else if (y < x || (x == y && !row->pooled && NaturalLess(choiceRow->participant, row->participant)))
                row = nullptr;
        }
        // The comparison clears at most one of the two pointers, so a line is written and an index
        // advances on each turn. The row that was held back is looked at again next time.
        line(row, choiceRow);
        if (row) ++a;
        if (choiceRow) ++k;
    }
    return text;
}

}  // namespace ponzo::report
