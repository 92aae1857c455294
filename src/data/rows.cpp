/*
 * Reads data files row by row and turns a row into a checked record, reporting each fault as a
 * FormatError with its line. RowReader resolves header names to field places in a Layout, which
 * the row accessors then use; for jsPsych's saved data it makes a first pass to find the extra
 * columns, then opens the file again for the caller's rows. ReadRecord builds an adjustment record
 * from such a row. ChoiceRowReader instead compares the header with an expected one and then takes
 * fields by computed position. Both readers need a Next() that returned true before a row's fields
 * are read.
 */
#include "data/rows.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "core/error_text.h"

namespace ponzo::data {
namespace {

// Each name is looked for only among those before it, so with "a, b, a" the third is reported.
// MakeLayout relies on this check: given a repeated name it would keep the last place without a
// word.
void CheckNamesOnce(const std::vector<std::string_view>& names, long line) {
    for (std::size_t i = 0; i < names.size(); ++i)
        if (std::find(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(i), names[i]) !=
            names.begin() + static_cast<std::ptrdiff_t>(i))
            throw FormatError(line, "the column " + Quoted(names[i]) + " appears twice");
}

// Used only in sorting jsPsych's columns. A session's file is held against the fixed columns
// alone, so there a further column may bear a browser's or jsPsych's name.
bool IsOwnColumn(std::string_view name) {
    return IsFixedColumn(name) || BrowserColumnNamed(name) || HostColumnNamed(name) || IsJsPsychColumn(name);
}

bool Names(const std::vector<std::string>& header, std::string_view name) {
    return std::find(header.begin(), header.end(), name) != header.end();
}

}  // namespace

// A source can be read only once, and jsPsych's data needs two passes, so Start gets no opener
// here and refuses that format.
RowReader::RowReader(CsvReader::Source source) : csv_(std::move(source)) { Start(nullptr, false); }

// The opener is called here for the first pass and again in Start if the header is jsPsych's; it
// is not kept after construction.
RowReader::RowReader(const Opener& open) : csv_(open()) { Start(&open, false); }

RowReader::RowReader(const Opener& open, TakeChoice) : csv_(open()) { Start(&open, true); }

// A forced-choice file's own columns are not the conditions table's; in an
// adjustment file they may be.
bool RowReader::IsOwnName(std::string_view name) const {
    return IsOwnColumn(name) || ((choice_ || bothKinds_) && IsChoiceColumn(name));
}

void RowReader::Start(const Opener* open, bool takeChoice) {
    try {
        if (!csv_.Next()) {
            if (csv_.CutShortLine()) throw FormatError(1, "the header line is cut short: not a ponzo data file");
            throw FormatError(0, "an empty file: not a ponzo data file");
        }
    } catch (const CsvError& e) {
        throw FormatError(e.Line(), std::string(e.what()) + ": not a ponzo data file");
    }
    const auto& fields = csv_.Fields();
    // Owned copies, because the header is compared again after csv_ has been replaced and its
    // fields are gone.
    header_.assign(fields.begin(), fields.end());
    CheckNamesOnce(fields, 1);
    if (IsJsPsychHeader(fields)) {
        if (!open) throw FormatError(1, "data saved by jsPsych (ponzo online), not a session's data file");
        jsPsych_ = true;
        // Both flags must be set before MakeLayout and FindExtraColumns, which use them to decide
        // whether the choice names count as known columns. Without takeChoice they stay false, and
        // a column with a choice name can become an extra one.
        if (takeChoice) {
            choice_ = IsChoiceHeader(header_);
            bothKinds_ = !choice_ && Names(header_, NameOf(ChoiceColumn::Procedure)) &&
                         Names(header_, NameOf(ChoiceColumn::Answer));
        }
        // A first layout, made while extraColumns_ is still empty, only to refuse a header that
        // lacks a needed column before the whole file is read.
        layout_ = MakeLayout(fields, 1);
        if (!layout_.missing.empty())
            throw FormatError(1, "data saved by jsPsych without ponzo's trials: no column " + Quoted(layout_.missing));
        FindExtraColumns();
        // FindExtraColumns has read csv_ to its end, so the rows are served from a fresh source.
        // Its header must equal the first one, as the extra columns were worked out from that
        // reading.
        csv_ = CsvReader((*open)());
        try {
            if (!csv_.Next() || std::vector<std::string>(csv_.Fields().begin(), csv_.Fields().end()) != header_)
                throw FormatError(1, "the file changed while it was read");
        } catch (const CsvError& e) {
            throw FormatError(e.Line(), "the file changed while it was read");
        }
        // Made anew because the extra columns are known only now; the earlier layout has no places
        // for them.
        layout_ = MakeLayout(csv_.Fields(), 1);
        return;
    }
    // A forced-choice file has no adjustment results: said as such, not as a column
    // missing from an adjustment file.
    if (IsChoiceHeader(header_)) {
        if (!takeChoice) throw FormatError(1, "a forced-choice session's data file, not an adjustment session's");
        choice_ = true;
    }
    // This must come before MakeLayout, which sizes its extra places by extraColumns_. The order
    // of the header is kept.
    for (const std::string& name : header_)
        if (!IsFixedColumn(name) && !(choice_ && IsChoiceColumn(name))) extraColumns_.push_back(name);
    layout_ = MakeLayout(fields, 1);
    // Lacking all three of these names, the file is taken for something foreign; with at least one
    // of them it counts as a ponzo file, and the message names the first missing column instead.
    if (layout_.index[Index(Column::Participant)] == kMissing && layout_.index[Index(Column::EndedBy)] == kMissing &&
        layout_.index[Index(Column::UpperSetting)] == kMissing)
        throw FormatError(1, "no ponzo data file: its first line names none of the columns " +
                                 std::string(NameOf(Column::Participant)) + ", " +
                                 std::string(NameOf(Column::UpperSetting)) + ", " +
                                 std::string(NameOf(Column::EndedBy)));
    if (!layout_.missing.empty()) throw FormatError(1, "no column " + Quoted(layout_.missing));
}

// In a session's data file every name that is not a fixed column is the table's; in
// jsPsych's data the browser's figures are found too, and the extra columns by name.
RowReader::Layout RowReader::MakeLayout(const std::vector<std::string_view>& names, long line) const {
    Layout layout;
    layout.fields = names.size();
    layout.line = line;
    layout.index.fill(kMissing);
    layout.browser.fill(kMissing);
    layout.host.fill(kMissing);
    layout.choice.fill(kMissing);
    // One place per known extra column. Those this header lacks stay kMissing, which Extra() gives
    // as empty text and HasExtra() as false.
    layout.extra.assign(extraColumns_.size(), kMissing);
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The search goes on after a match here, so a name that is both a choice column and a
        // fixed one gets its place in both arrays.
        if (choice_ || bothKinds_)
            for (std::size_t k = 0; k < kChoiceColumnCount; ++k)
                if (kChoiceColumns[k].name == names[i]) layout.choice[k] = i;
        if (const auto column = ColumnNamed(names[i])) {
            layout.index[Index(*column)] = i;
            continue;
        }
        if (jsPsych_) {
            if (const auto browser = BrowserColumnNamed(names[i])) layout.browser[static_cast<std::size_t>(*browser)] = i;
            if (const auto host = HostColumnNamed(names[i])) layout.host[static_cast<std::size_t>(*host)] = i;
            if (names[i] == kTrialTypeColumn) layout.trialType = i;
        }
        for (std::size_t e = 0; e < extraColumns_.size(); ++e)
            if (extraColumns_[e] == names[i]) layout.extra[e] = i;
    }
    // A forced-choice file has the columns before the adjustment's results, then its own.
    const std::size_t fixed = choice_ ? Index(kFirstResultColumn) : kColumnCount;
    // Only the first missing column is noted, and nothing is thrown: a later part of jsPsych's
    // data may lack columns as long as no ponzo row stands under it. The callers decide.
    for (std::size_t k = 0; k < fixed && layout.missing.empty(); ++k)
        if (layout.index[k] == kMissing) layout.missing = kColumnNames[k];
    // With both kinds' columns present the file is read as an adjustment file, so missing choice
    // columns are no fault there.
    if (choice_)
        for (std::size_t k = 0; k < kChoiceColumnCount && layout.missing.empty(); ++k)
            if (layout.choice[k] == kMissing) layout.missing = kChoiceColumns[k].name;
    return layout;
}

// Notes for each unknown column whether ponzo's rows or other plugins' rows ever fill it, over all
// joined parts. A column "size" filled in one ponzo row and empty in the others' rows is kept; one
// filled by both kinds, or by neither, is dropped. Leaves csv_ at the end of the file.
void RowReader::FindExtraColumns() {
    struct Candidate {
        std::string name;
        bool inPonzo = false, elsewhere = false;
    };
    std::vector<Candidate> candidates;
    std::vector<std::pair<std::size_t, std::size_t>> columns;  // field, candidate
    std::size_t fieldCount = 0, trialType = 0;
    // Candidates last for the whole file, so a column's marks add up across parts; the field
    // places and the field count are replaced with each header.
    const auto startPart = [&](const std::vector<std::string_view>& names) {
        fieldCount = names.size();
        trialType = static_cast<std::size_t>(std::find(names.begin(), names.end(), kTrialTypeColumn) - names.begin());
        columns.clear();
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (IsOwnName(names[i])) continue;
            std::size_t k = 0;
            while (k < candidates.size() && candidates[k].name != names[i]) ++k;
            // When the search found nothing, k equals the old size, which is exactly the index of
            // the candidate added here, so the pair below is right in both cases.
            if (k == candidates.size()) candidates.push_back({std::string(names[i])});
            columns.emplace_back(i, k);
        }
    };
    // Start has already moved csv_ to the header, so its fields are still the current row.
    startPart(csv_.Fields());
    try {
        while (csv_.Next()) {
            const auto& fields = csv_.Fields();
            // Tested before the field count, since a joined file's header may have another number
            // of columns than the part before it.
            if (IsJsPsychHeader(fields)) {
                CheckNamesOnce(fields, csv_.Line());
                startPart(fields);
                continue;
            }
            if (fields.size() != fieldCount)
                throw FormatError(csv_.Line(), std::to_string(fields.size()) + " fields where the header has " +
                                                   std::to_string(fieldCount));
            const bool ponzo = fields[trialType] == kPonzoTrialType;
            // A mark is only ever set, never cleared, so a single filled field in another plugin's
            // row rules the column out for good.
            for (const auto& [field, k] : columns)
                if (!fields[field].empty()) (ponzo ? candidates[k].inPonzo : candidates[k].elsewhere) = true;
        }
    } catch (const CsvError& e) {
        throw FormatError(e.Line(), e.what());
    }
    // The extra columns come out in the order in which their names first appeared in the file.
    for (const Candidate& c : candidates)
        if (c.inPonzo && !c.elsewhere) extraColumns_.push_back(c.name);
}

// Loops until it has a row to hand out: repeated headers and other plugins' rows are used up here.
// Until the first call fields_ is null, so no field may be read before it.
bool RowReader::Next() {
    for (;;) {
        try {
            if (!csv_.Next()) return false;
        } catch (const CsvError& e) {
            throw FormatError(e.Line(), e.what());
        }
        fields_ = &csv_.Fields();
        // The repeated header's names were checked for duplicates in the first pass. From here on,
        // fields are found and counted by the new part's layout.
        if (jsPsych_ && IsJsPsychHeader(*fields_)) {
            layout_ = MakeLayout(*fields_, csv_.Line());
            continue;
        }
        if (fields_->size() != layout_.fields)
            throw FormatError(csv_.Line(), std::to_string(fields_->size()) + " fields where the header has " +
                                               std::to_string(layout_.fields));
        if (!jsPsych_) return true;
        if ((*fields_)[layout_.trialType] != kPonzoTrialType) {
            ++skipped_;
            continue;
        }
        // The missing column matters only now that a ponzo row needs it; the line named for the
        // header is that of the current part, not of the file's first line.
        if (!layout_.missing.empty())
            throw FormatError(csv_.Line(), "a row of ponzo's under the header of line " +
                                               std::to_string(layout_.line) + ", which has no column " +
                                               Quoted(layout_.missing));
        // A part without the procedure column yields empty text here and passes as adjustment
        // data.
        if (bothKinds_ && (*this)[ChoiceColumn::Procedure] == kForcedChoiceWord)
            throw FormatError(csv_.Line(), "a forced-choice trial among adjustment trials: a file holds one "
                                           "procedure's trials");
        return true;
    }
}

// Needs a reader on a row of an adjustment file: in a forced-choice file the result columns have
// no place, and the access by Column does not check for that.
TrialRecord ReadRecord(const RowReader& row) {
    const long line = row.Line();
    // The range is checked on 64 bits before the callers narrow the value, so a number too large
    // for its field is refused rather than wrapped.
    const auto integer = [&](Column column, std::int64_t min, std::int64_t max) {
        const auto value = ParseDecimal(row[column]);
        if (!value || *value < min || *value > max)
            throw FormatError(line, "the " + std::string(NameOf(column)) + " " + Quoted(row[column]) +
                                        " is no integer from " + std::to_string(min) + " to " +
                                        std::to_string(max));
        return *value;
    };
    constexpr std::int64_t kIntMin = std::numeric_limits<int>::min(), kIntMax = std::numeric_limits<int>::max();
    constexpr std::int64_t k32Min = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t k32Max = std::numeric_limits<std::int32_t>::max();
    TrialRecord r;
    r.participant = row[Column::Participant];
    r.session = static_cast<int>(integer(Column::Session, kIntMin, kIntMax));
    r.trial = static_cast<int>(integer(Column::Trial, kIntMin, kIntMax));
    r.repetition = static_cast<int>(integer(Column::Repetition, kIntMin, kIntMax));
    r.condition = row[Column::Condition];
    // Extras keep the order of ExtraColumns(), with an empty text where the current part lacks the
    // column, so records from different parts line up.
    for (std::size_t e = 0; e < row.ExtraColumns().size(); ++e) r.extras.emplace_back(row.Extra(e));
    for (std::size_t p = 0; p < kFieldParameterCount; ++p)
        r.parameters[p] = row[ColumnOf(static_cast<Parameter>(p))];
    r.upperStart = static_cast<std::int32_t>(integer(Column::UpperStart, k32Min, k32Max));
    r.lowerStart = static_cast<std::int32_t>(integer(Column::LowerStart, k32Min, k32Max));
    r.upperSetting = static_cast<std::int32_t>(integer(Column::UpperSetting, k32Min, k32Max));
    r.lowerSetting = static_cast<std::int32_t>(integer(Column::LowerSetting, k32Min, k32Max));
    // Taken from the parameters just filled, so that loop must come first.
    const std::string& length = r.parameters[static_cast<std::size_t>(Parameter::Length)];
    // The error is recomputed and compared as text. With length "200" and setting 212 the field
    // must read "12"; "+12" or "12.0" is refused, and a length that is no integer demands an empty
    // field.
    for (const auto& [column, setting] : {std::pair{Column::UpperError, r.upperSetting},
                                          std::pair{Column::LowerError, r.lowerSetting}})
        if (row[column] != ErrorText(setting, length))
            throw FormatError(line, "the " + std::string(NameOf(column)) + " " + Quoted(row[column]) +
                                        " is not the setting minus the length");
    r.upperSteps = static_cast<int>(integer(Column::UpperSteps, kIntMin, kIntMax));
    r.lowerSteps = static_cast<int>(integer(Column::LowerSteps, kIntMin, kIntMax));
    r.revealed = integer(Column::Revealed, 0, 1) == 1;
    // The bounds are the widest 18-digit numbers, the most ParseDecimal accepts, so they refuse
    // nothing it has let through and serve the message.
    r.durationMs = integer(Column::DurationMs, -999999999999999999, 999999999999999999);
    const auto ended = ParseEndedBy(row[Column::EndedBy]);
    if (!ended)
        throw FormatError(line, "the " + std::string(NameOf(Column::EndedBy)) + " " + Quoted(row[Column::EndedBy]) +
                                    " is none of " + EndedByNames());
    r.endedBy = *ended;
    r.localTime = row[Column::LocalTime];
    return r;
}

// The expected header fixes the field count before anything is read, and every later row is held
// to it.
ChoiceRowReader::ChoiceRowReader(CsvReader::Source source, const std::vector<std::string>& header)
    : csv_(std::move(source)), fields_(header.size()) {
    try {
        if (!csv_.Next()) {
            if (csv_.CutShortLine()) throw FormatError(1, "the header line is cut short");
            throw FormatError(0, "an empty file");
        }
    } catch (const CsvError& e) {
        throw FormatError(e.Line(), e.what());
    }
    const auto& names = csv_.Fields();
    // The comparison covers length as well as names and order, so a header with one column more or
    // less is refused too.
    if (!std::equal(names.begin(), names.end(), header.begin(), header.end()))
        throw FormatError(1, "the header is not the forced-choice columns of its session");
    // What remains after the columns before the results and the choice columns are the table's
    // further ones. The subtraction is unsigned, so the header must have at least those fixed
    // columns, as ChoiceDataColumns gives them.
    extras_ = header.size() - Index(kFirstResultColumn) - kChoiceColumnCount;
}

bool ChoiceRowReader::Next() {
    try {
        if (!csv_.Next()) return false;
    } catch (const CsvError& e) {
        throw FormatError(e.Line(), e.what());
    }
    // Record() indexes fields without checking, so this test is what keeps its positions within
    // the row.
    if (csv_.Fields().size() != fields_)
        throw FormatError(csv_.Line(), std::to_string(csv_.Fields().size()) + " fields where the header has " +
                                           std::to_string(fields_));
    return true;
}

// Positions follow the file's order: leading columns, extras, parameters, choice columns. With two
// extras, the parameters and everything after them stand two places further on than in a file
// without any.
ChoiceRecord ChoiceRowReader::Record() const {
    const auto& f = csv_.Fields();
    const long line = csv_.Line();
    const std::size_t firstChoice = Index(kFirstResultColumn) + extras_;
    const auto at = [&](ChoiceColumn column) { return f[firstChoice + Index(column)]; };
    const auto integer = [&](std::string_view text, std::string_view name, std::int64_t min, std::int64_t max) {
        const auto value = ParseDecimal(text);
        if (!value || *value < min || *value > max)
            throw FormatError(line, "the " + std::string(name) + " " + Quoted(text) + " is no integer from " +
                                        std::to_string(min) + " to " + std::to_string(max));
        return *value;
    };
    // Only the two exact words are accepted, so an empty or differently spelled field raises an
    // error instead of counting as the second one.
    const auto word = [&](ChoiceColumn column, std::string_view yes, std::string_view no) {
        if (at(column) != yes && at(column) != no)
            throw FormatError(line, "the " + std::string(NameOf(column)) + " " + Quoted(at(column)) + " is neither " +
                                        std::string(yes) + " nor " + std::string(no));
        return at(column) == yes;
    };
    const auto choiceInteger = [&](ChoiceColumn column, std::int64_t min, std::int64_t max) {
        return integer(at(column), NameOf(column), min, max);
    };
    // from_chars ignores the locale and the whole text must be used up: "0,5" stops at the comma
    // and is refused, in keeping with the point SummaryText writes.
    const auto real = [&](ChoiceColumn column) {
        double value = 0;
        const std::string_view text = at(column);
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (text.empty() || error != std::errc() || end != text.data() + text.size())
            throw FormatError(line, "the " + std::string(NameOf(column)) + " " + Quoted(text) + " is no number");
        return value;
    };
    constexpr std::int64_t kIntMax = std::numeric_limits<int>::max();
    ChoiceRecord r;
    r.participant = f[Index(Column::Participant)];
    // Session, trial and repetition may not be negative here, whereas ReadRecord takes the full
    // range of int.
    r.session = static_cast<int>(integer(f[Index(Column::Session)], NameOf(Column::Session), 0, kIntMax));
    r.trial = static_cast<int>(integer(f[Index(Column::Trial)], NameOf(Column::Trial), 0, kIntMax));
    r.repetition = static_cast<int>(integer(f[Index(Column::Repetition)], NameOf(Column::Repetition), 0, kIntMax));
    r.condition = f[Index(Column::Condition)];
    // The extras stand where the parameters would otherwise begin, which is why both loops start
    // from kFirstParameterColumn.
    for (std::size_t e = 0; e < extras_; ++e) r.extras.emplace_back(f[Index(kFirstParameterColumn) + e]);
    for (std::size_t p = 0; p < kFieldParameterCount; ++p)
        r.parameters[p] = f[Index(kFirstParameterColumn) + extras_ + p];
    if (at(ChoiceColumn::Procedure) != kForcedChoiceWord)
        throw FormatError(line, "the procedure " + Quoted(at(ChoiceColumn::Procedure)) + " is not " +
                                    std::string(kForcedChoiceWord));
    r.lowerBar = word(ChoiceColumn::Bar, kLowerWord, kUpperWord);
    r.d = static_cast<int>(choiceInteger(ChoiceColumn::D, -9999, 9999));
    r.comparisonLength = static_cast<std::int32_t>(
        choiceInteger(ChoiceColumn::ComparisonLength, std::numeric_limits<std::int32_t>::min(),
                      std::numeric_limits<std::int32_t>::max()));
    r.longer = word(ChoiceColumn::Answer, kLongerWord, kShorterWord);
    r.responseMs = choiceInteger(ChoiceColumn::ResponseMs, -999999999999999999, 999999999999999999);
    r.muMean = real(ChoiceColumn::MuMean);
    r.muSd = real(ChoiceColumn::MuSd);
    r.sigmaMean = real(ChoiceColumn::SigmaMean);
    r.sigmaSd = real(ChoiceColumn::SigmaSd);
    r.localTime = at(ChoiceColumn::LocalTime);
    return r;
}

// Judges by names alone, in any order, and does not show that the header is complete; RowReader
// finds missing columns afterwards through MakeLayout.
bool IsChoiceHeader(const std::vector<std::string>& header) {
    const auto has = [&](std::string_view name) { return std::find(header.begin(), header.end(), name) != header.end(); };
    // An adjustment table may have further columns of these names; an adjustment
    // file always has its settings.
    return has(NameOf(ChoiceColumn::Answer)) && has(NameOf(ChoiceColumn::Procedure)) &&
           has(NameOf(ChoiceColumn::D)) && !has(NameOf(Column::UpperSetting));
}

}  // namespace ponzo::data
