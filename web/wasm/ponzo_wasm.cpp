// The functions the browser calls: plain C exports over the program's own code. No
// figure, rule or table is written here; this file only carries texts and numbers
// between JavaScript and src/ and turns the rasters into the canvas's RGBA pixels.
//
// Texts go in through one input buffer (ponzo_in) and come out through one output
// buffer (ponzo_out_*) as a flat record: each integer four bytes little-endian, each
// text its byte count then its bytes. web/src/core.js reads it.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/pictures.h"
#include "core/blanks.h"
#include "core/convert.h"
#include "core/parameters.h"
#include "core/portable_names.h"
#include "data/columns.h"
#include "data/csv.h"
#include "data/online.h"
#include "data/record.h"
#include "forced_choice/run.h"
#include "session/choice_trial.h"
#include "session/conditions.h"
#include "session/option_values.h"
#include "session/options.h"
#include "session/plan.h"
#include "stimulus/canvas.h"

#define PONZO_EXPORT(name) extern "C" __attribute__((export_name(#name)))

namespace {

using namespace ponzo;

class Out {
public:
    void Clear() { bytes_.clear(); }
    void Int(std::int32_t v) {
        const auto u = static_cast<std::uint32_t>(v);
        for (int shift = 0; shift < 32; shift += 8) bytes_.push_back(static_cast<char>((u >> shift) & 0xFF));
    }
    void Text(std::string_view text) {
        Int(static_cast<std::int32_t>(text.size()));
        bytes_.append(text);
    }
    const char* Data() const { return bytes_.data(); }
    std::size_t Size() const { return bytes_.size(); }

private:
    std::string bytes_;
};

std::string in;
Out out;
cli::RenderParameters parameters;
session::Conditions conditions;
data::TrialRecord record;

// A forced-choice session's procedure, over its own copy of the table: the kept
// table is read anew for other calls, and the trials point into this one.
struct Choice {
    session::Conditions conditions;
    std::optional<forced_choice::Procedure> run;
};
Choice choice;

// What each canvas shows: the raster last painted for it and its RGBA pixels.
struct Shown {
    Raster raster;
    std::uint8_t rgba[std::size_t{Raster::kWidth} * Raster::kHeight * 4];
    bool valid = false;
};
Shown testShown, comparisonShown;

std::string_view Input(std::int32_t length) { return std::string_view(in).substr(0, static_cast<std::size_t>(length)); }

// Reads a flat record that JavaScript wrote into the input buffer, as Out writes one.
class InReader {
public:
    explicit InReader(std::string_view bytes) : bytes_(bytes) {}
    std::int32_t Int() {
        std::uint32_t u = 0;
        for (int k = 0; k < 4; ++k) u |= std::uint32_t{static_cast<unsigned char>(Byte())} << (8 * k);
        return static_cast<std::int32_t>(u);
    }
    std::string_view Text() {
        const auto size = static_cast<std::size_t>(static_cast<std::uint32_t>(Int()));
        const std::string_view text = bytes_.substr(at_, size);
        at_ += text.size();
        return text;
    }

private:
    char Byte() { return at_ < bytes_.size() ? bytes_[at_++] : '\0'; }
    std::string_view bytes_;
    std::size_t at_ = 0;
};

void PutColumn(const data::ColumnInfo& column) {
    out.Text(column.id);
    out.Text(column.name);
    out.Text(data::KindName(column.kind));
    out.Text(data::SourceName(column.source));
    out.Text(column.meaning);
}

// The canvas takes red, green, blue, alpha; the raster holds blue, green, red. Only
// the rows that changed since the last painting are converted: a step of a bar
// changes one row of the comparison, and converting all 160,000 pixels would cost
// more than painting them.
// Eight bytes at a time: the C library's memcmp here goes byte by byte.
bool SameRow(const std::uint8_t* a, const std::uint8_t* b) {
    static_assert(Raster::kRowBytes % 8 == 0);
    for (std::size_t i = 0; i < Raster::kRowBytes; i += 8) {
        std::uint64_t x, y;
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        if (x != y) return false;
    }
    return true;
}

std::uint8_t* Show(const Raster& painted, Shown& shown) {
    for (int y = 0; y < Raster::kHeight; ++y) {
        const std::uint8_t* p = painted.Row(y);
        if (shown.valid && SameRow(p, shown.raster.Row(y))) continue;
        std::memcpy(shown.raster.Bits() + static_cast<std::size_t>(y) * Raster::kRowBytes, p, Raster::kRowBytes);
        std::uint8_t* q = shown.rgba + static_cast<std::size_t>(y) * Raster::kWidth * 4;
        for (int x = 0; x < Raster::kWidth; ++x, p += 3, q += 4) {
            const std::uint32_t rgba = 0xFF000000u | std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
            std::memcpy(q, &rgba, 4);
        }
    }
    shown.valid = true;
    return shown.rgba;
}

}  // namespace

PONZO_EXPORT(ponzo_in) char* ponzo_in(std::int32_t size) {
    in.resize(static_cast<std::size_t>(size));
    return in.data();
}
PONZO_EXPORT(ponzo_out_ptr) const char* ponzo_out_ptr() { return out.Data(); }
PONZO_EXPORT(ponzo_out_len) std::int32_t ponzo_out_len() { return static_cast<std::int32_t>(out.Size()); }

// The parameter table: its size, the count a session sets from a table, then each
// row's column, option, start-up text, field and meaning.
PONZO_EXPORT(ponzo_parameter_table) void ponzo_parameter_table() {
    out.Clear();
    out.Int(static_cast<std::int32_t>(kParameters.size()));
    out.Int(static_cast<std::int32_t>(kFieldParameterCount));
    for (const ParameterInfo& info : kParameters) {
        out.Text(info.column);
        out.Text(info.option);
        out.Text(info.defaultText);
        out.Text(info.field);
        out.Text(info.meaning);
    }
}

// The painting's parameter texts, as ponzo-render holds them; a parameter id is its
// row in the table.
PONZO_EXPORT(ponzo_set_parameter) void ponzo_set_parameter(std::int32_t id, std::int32_t length) {
    parameters.*cli::OptionFor(static_cast<Parameter>(id)).text = std::string(Input(length));
}

// The comparison bars as the spinners hold them: their values' texts.
PONZO_EXPORT(ponzo_set_comparison) void ponzo_set_comparison(std::int32_t upper, std::int32_t lower) {
    parameters.upperComparison = SpinnerText(upper);
    parameters.lowerComparison = SpinnerText(lower);
}

// Refuses, as ponzo-render does, the first parameter that is no integer.
PONZO_EXPORT(ponzo_validate) void ponzo_validate() { cli::ValidateParameters(parameters); }

PONZO_EXPORT(ponzo_integer) std::int32_t ponzo_integer(std::int32_t length) { return ParseInteger(Input(length)); }

PONZO_EXPORT(ponzo_paint_test) std::uint8_t* ponzo_paint_test() {
    const auto raster = std::make_unique<Raster>();  // fresh, as ponzo-render paints
    cli::PaintTestPicture(parameters, *raster);
    return Show(*raster, testShown);
}

PONZO_EXPORT(ponzo_paint_comparison) std::uint8_t* ponzo_paint_comparison() {
    const auto raster = std::make_unique<Raster>();
    cli::PaintComparisonPicture(parameters, *raster);
    return Show(*raster, comparisonShown);
}

// A spinner step: wraps past the 32-bit range as the window's spinner does.
PONZO_EXPORT(ponzo_step) std::int32_t ponzo_step(std::int32_t value, std::int32_t delta) {
    return SteppedSpinnerValue(value, delta);
}

PONZO_EXPORT(ponzo_start_value) std::int32_t ponzo_start_value(std::int32_t length, std::int32_t offset) {
    return session::StartValue(length, offset);
}

// The typed text without the blanks at either end, by the desktop dialogs' own rule.
PONZO_EXPORT(ponzo_trim_blanks) void ponzo_trim_blanks(std::int32_t length) {
    const std::string trimmed(TrimBlanks(Input(length)));
    out.Clear();
    out.Text(trimmed);
}

// Why a text cannot be a participant ID, in the desktop's words: returns 1 and gives
// the message, or 0 for an ID the desktop takes.
PONZO_EXPORT(ponzo_participant_problem) std::int32_t ponzo_participant_problem(std::int32_t length) {
    const auto problem = ParticipantProblem(Input(length));
    if (!problem) return 0;
    out.Clear();
    out.Text(*problem);
    return 1;
}

// The limits of a session's options: largest seed (as two halves), repetitions and
// start offset.
PONZO_EXPORT(ponzo_limits) void ponzo_limits() {
    out.Clear();
    out.Int(static_cast<std::int32_t>(session::kMaxSeed & 0xFFFFFFFFu));
    out.Int(static_cast<std::int32_t>(session::kMaxSeed >> 32));
    out.Int(session::kMaxRepetitions);
    out.Int(session::kMaxStartOffset);
}

// Reads a conditions table and keeps it for the plan; gives its further columns, then
// each row's name, line, parameter values (table row and text) and further texts.
PONZO_EXPORT(ponzo_read_conditions) void ponzo_read_conditions(std::int32_t length) {
    conditions = session::ReadConditions(Input(length));
    out.Clear();
    out.Int(static_cast<std::int32_t>(conditions.extraColumns.size()));
    for (const std::string& column : conditions.extraColumns) out.Text(column);
    out.Int(static_cast<std::int32_t>(conditions.rows.size()));
    for (const session::Condition& row : conditions.rows) {
        out.Text(row.name);
        out.Int(static_cast<std::int32_t>(row.line));
        out.Int(static_cast<std::int32_t>(row.values.size()));
        for (const auto& [parameter, text] : row.values) {
            out.Int(static_cast<std::int32_t>(parameter));
            out.Text(text);
        }
        for (const std::string& extra : row.extras) out.Text(extra);
    }
}

// The data file's columns for the kept table's further columns.
PONZO_EXPORT(ponzo_data_columns) void ponzo_data_columns() {
    const std::vector<std::string> columns = data::DataColumns(conditions.extraColumns);
    out.Clear();
    out.Int(static_cast<std::int32_t>(columns.size()));
    for (const std::string& column : columns) out.Text(column);
}

// The columns of a row: the data file's (without a table's further columns) and the
// browser's, each as its code name, name, kind, online source and meaning.
PONZO_EXPORT(ponzo_data_table) void ponzo_data_table() {
    out.Clear();
    out.Int(static_cast<std::int32_t>(data::kColumns.size()));
    for (const data::ColumnInfo& column : data::kColumns) PutColumn(column);
    out.Int(static_cast<std::int32_t>(data::kBrowserColumns.size()));
    for (const data::ColumnInfo& column : data::kBrowserColumns) PutColumn(column);
    out.Int(static_cast<std::int32_t>(data::kHostColumns.size()));
    for (const data::ColumnInfo& column : data::kHostColumns) PutColumn(column);
    out.Int(static_cast<std::int32_t>(data::kChoiceColumns.size()));
    for (const data::ColumnInfo& column : data::kChoiceColumns) PutColumn(column);
}

// The orders' names, by the index the plan takes.
PONZO_EXPORT(ponzo_orders) void ponzo_orders() {
    constexpr session::Order kOrders[] = {session::Order::Sequential, session::Order::Random,
                                          session::Order::FullRandom};
    out.Clear();
    out.Int(static_cast<std::int32_t>(std::size(kOrders)));
    for (const session::Order order : kOrders) out.Text(session::OrderName(order));
}

// A session's options checked as the command line checks them: the input holds a
// count, then each option's name and value text. Gives the participant (0 or 1, then
// the text), the session number (0: none given), repetitions, the order's index, the
// seed (0 or 1, then its two halves) and the start rule (balanced, min, max, and its
// text as the session's file writes it).
PONZO_EXPORT(ponzo_session_options) void ponzo_session_options(std::int32_t length) {
    InReader given(Input(length));
    session::SessionOptions options;
    for (std::int32_t n = given.Int(); n > 0; --n) {
        const std::string_view name = given.Text();
        session::TakeSessionOption(options, name, given.Text());
    }
    out.Clear();
    out.Int(options.participant ? 1 : 0);
    out.Text(options.participant.value_or(""));
    out.Int(options.session.value_or(0));
    out.Int(options.repetitions);
    out.Int(static_cast<std::int32_t>(options.order));
    out.Int(options.seed ? 1 : 0);
    const std::uint64_t seed = options.seed.value_or(0);
    out.Int(static_cast<std::int32_t>(seed & 0xFFFFFFFFu));
    out.Int(static_cast<std::int32_t>(seed >> 32));
    out.Int(options.start.balanced ? 1 : 0);
    out.Int(options.start.min);
    out.Int(options.start.max);
    out.Text(session::StartRuleText(options.start));
}

// Order and start rule from their option texts: -1 (or 0) for a text that is none.
PONZO_EXPORT(ponzo_parse_order) std::int32_t ponzo_parse_order(std::int32_t length) {
    const auto order = session::ParseOrder(Input(length));
    return order ? static_cast<std::int32_t>(*order) : -1;
}

// Gives balanced, min, max; returns 0 for a text that is no start rule.
PONZO_EXPORT(ponzo_parse_start_rule) std::int32_t ponzo_parse_start_rule(std::int32_t length) {
    const auto rule = session::ParseStartRule(Input(length));
    if (!rule) return 0;
    out.Clear();
    out.Int(rule->balanced);
    out.Int(rule->min);
    out.Int(rule->max);
    return 1;
}

// Refuses the rule for the kept table as a session does, naming the condition.
PONZO_EXPORT(ponzo_check_start_rule)
void ponzo_check_start_rule(std::int32_t balanced, std::int32_t min, std::int32_t max) {
    session::CheckStartRule(conditions, session::StartRule{.balanced = balanced != 0, .min = min, .max = max});
}

// The plan for the kept table: each trial's number, repetition, condition index and
// the two start offsets. The seed comes as a double, exact up to kMaxSeed.
PONZO_EXPORT(ponzo_make_plan)
void ponzo_make_plan(std::int32_t repetitions, std::int32_t order, std::int32_t balanced, std::int32_t min,
                     std::int32_t max, double seed) {
    const auto plan = session::MakePlan(conditions.rows.size(), repetitions, static_cast<session::Order>(order),
                                        session::StartRule{.balanced = balanced != 0, .min = min, .max = max},
                                        static_cast<std::uint64_t>(seed));
    out.Clear();
    out.Int(static_cast<std::int32_t>(plan.size()));
    for (const session::PlannedTrial& t : plan) {
        out.Int(t.trial);
        out.Int(t.repetition);
        out.Int(static_cast<std::int32_t>(t.condition));
        out.Int(t.upperOffset);
        out.Int(t.lowerOffset);
    }
}

// A trial's row, as the desktop's data file writes it: the record is filled field by
// field (texts from the input buffer), then ponzo_data_row gives the row's fields in
// the order of ponzo_data_columns for the same further columns.
PONZO_EXPORT(ponzo_record_clear) void ponzo_record_clear() { record = data::TrialRecord(); }

enum class RecordText { Participant, Condition, LocalTime, Extra, Parameter };

PONZO_EXPORT(ponzo_record_text) void ponzo_record_text(std::int32_t which, std::int32_t index, std::int32_t length) {
    std::string text(Input(length));
    switch (static_cast<RecordText>(which)) {
        case RecordText::Participant: record.participant = std::move(text); break;
        case RecordText::Condition: record.condition = std::move(text); break;
        case RecordText::LocalTime: record.localTime = std::move(text); break;
        case RecordText::Extra: record.extras.push_back(std::move(text)); break;
        case RecordText::Parameter:
            if (index >= 0 && static_cast<std::size_t>(index) < record.parameters.size())
                record.parameters[static_cast<std::size_t>(index)] = std::move(text);
            break;
    }
}

// The numbers in the order the record holds them; the duration as a double, exact
// for any duration a trial can have.
PONZO_EXPORT(ponzo_record_numbers)
void ponzo_record_numbers(std::int32_t session, std::int32_t trial, std::int32_t repetition, std::int32_t upperStart,
                          std::int32_t lowerStart, std::int32_t upperSetting, std::int32_t lowerSetting,
                          std::int32_t upperSteps, std::int32_t lowerSteps, std::int32_t revealed, double durationMs,
                          std::int32_t endedBy) {
    record.session = session;
    record.trial = trial;
    record.repetition = repetition;
    record.upperStart = upperStart;
    record.lowerStart = lowerStart;
    record.upperSetting = upperSetting;
    record.lowerSetting = lowerSetting;
    record.upperSteps = upperSteps;
    record.lowerSteps = lowerSteps;
    record.revealed = revealed != 0;
    record.durationMs = static_cast<std::int64_t>(durationMs);
    record.endedBy = data::kEndings.at(static_cast<std::size_t>(endedBy));
}

PONZO_EXPORT(ponzo_data_row) void ponzo_data_row() {
    const std::vector<std::string> fields = data::RowFields(record);
    out.Clear();
    out.Int(static_cast<std::int32_t>(fields.size()));
    for (const std::string& field : fields) out.Text(field);
}

// The same row as the data file's line: quoted as the file quotes it, with its line end.
PONZO_EXPORT(ponzo_data_line) void ponzo_data_line() {
    out.Clear();
    out.Text(data::RowLine(record));
}

// The data file's header line for the kept table's further columns.
PONZO_EXPORT(ponzo_data_header) void ponzo_data_header() {
    out.Clear();
    out.Text(data::CsvLine(data::DataColumns(conditions.extraColumns)));
}

// The name of each way a trial can end, in the order ponzo_record_numbers takes them.
PONZO_EXPORT(ponzo_endings) void ponzo_endings() {
    out.Clear();
    out.Int(static_cast<std::int32_t>(data::kEndings.size()));
    for (const data::EndedBy how : data::kEndings) out.Text(data::EndedByName(how));
}

// The forced-choice options checked as the command line checks them: the input holds
// a count, then each option's name (procedure, trials, range) and value text;
// adjustmentGiven says that repeat, order or start was given too. Gives the
// procedure (0 adjust, 1 forced choice), the trials per track and the range's ends.
PONZO_EXPORT(ponzo_procedure_options)
void ponzo_procedure_options(std::int32_t length, std::int32_t adjustmentGiven) {
    InReader given(Input(length));
    session::ProcedureOptions options;
    for (std::int32_t n = given.Int(); n > 0; --n) {
        const std::string_view name = given.Text();
        session::TakeProcedureOption(options, name, given.Text());
    }
    session::CheckProcedureOptions(options);
    session::CheckAdjustmentOptionsUnused(options, adjustmentGiven != 0);
    out.Clear();
    out.Int(options.procedure == session::ProcedureKind::ForcedChoice ? 1 : 0);
    out.Int(options.trials);
    out.Int(options.range.min);
    out.Int(options.range.max);
}

// Refuses the kept table for forced choice over the range as a session does.
PONZO_EXPORT(ponzo_check_choice_table) void ponzo_check_choice_table(std::int32_t min, std::int32_t max) {
    session::CheckForcedChoiceTable(conditions, session::DRange{min, max});
}

// A forced-choice file's header for the kept table's further columns, then the words
// of its procedure, bar and answer columns: the procedure, upper, lower, longer, shorter.
PONZO_EXPORT(ponzo_choice_columns) void ponzo_choice_columns() {
    const std::vector<std::string> columns = data::ChoiceDataColumns(conditions.extraColumns);
    out.Clear();
    out.Int(static_cast<std::int32_t>(columns.size()));
    for (const std::string& column : columns) out.Text(column);
    for (const std::string_view word : {data::kForcedChoiceWord, data::kUpperWord, data::kLowerWord,
                                        data::kLongerWord, data::kShorterWord})
        out.Text(word);
}

// A forced-choice procedure for the kept table, with the answers so far taken in
// turn, as a resumed session rebuilds it: the input holds a count, then each answered
// trial's condition name, bar word, d and answer word, as its row has them. Raises an
// error naming the trial for an answer this procedure could not have asked for.
// Returns the session's number of trials. The seed comes as a double, exact up to
// kMaxSeed.
PONZO_EXPORT(ponzo_choice_start)
std::int32_t ponzo_choice_start(std::int32_t min, std::int32_t max, std::int32_t trials, double seed,
                                std::int32_t length) {
    choice.run.reset();
    choice.conditions = conditions;
    InReader given(Input(length));
    std::vector<forced_choice::Answered> answers;
    for (std::int32_t n = given.Int(), k = 1; k <= n; ++k) {
        const std::string_view name = given.Text(), bar = given.Text();
        const std::int32_t d = given.Int();
        const std::string_view answer = given.Text();
        const auto& rows = choice.conditions.rows;
        const auto row = std::find_if(rows.begin(), rows.end(), [&](const session::Condition& c) { return c.name == name; });
        const bool upper = bar == data::kUpperWord, longer = answer == data::kLongerWord;
        if (row == rows.end() || (!upper && bar != data::kLowerWord) || (!longer && answer != data::kShorterWord))
            throw forced_choice::ReplayError("trial " + std::to_string(k) + ": no condition '" + std::string(name) +
                                             "', bar '" + std::string(bar) + "' and answer '" +
                                             std::string(answer) + "' of this session");
        answers.push_back({forced_choice::TrackOf(static_cast<std::size_t>(row - rows.begin()),
                                                  upper ? forced_choice::Bar::Upper : forced_choice::Bar::Lower),
                           d, longer});
    }
    choice.run.emplace(forced_choice::Procedure::Replay(
        session::ChoiceSettingsOf(session::DRange{min, max}, trials, static_cast<std::uint64_t>(seed),
                                  choice.conditions.rows.size()),
        answers));
    return choice.run->TotalTrials();
}

// The trial to show now: returns 0 once the session has all its answers; else gives
// the trial's number, its number within its track, the track, the condition's index,
// the bar's word, d, the test and comparison lengths, then the test stimulus's
// parameter texts in kParameters order.
PONZO_EXPORT(ponzo_choice_next) std::int32_t ponzo_choice_next() {
    if (!choice.run || choice.run->Finished()) return 0;
    const session::ChoiceTrial t = session::ChoiceTrialOf(*choice.run, choice.conditions);
    out.Clear();
    out.Int(t.number);
    out.Int(t.ofTrack);
    out.Int(static_cast<std::int32_t>(t.track));
    out.Int(static_cast<std::int32_t>(t.condition - choice.conditions.rows.data()));
    out.Text(forced_choice::BarName(t.bar));
    out.Int(t.d);
    out.Int(t.testLength);
    out.Int(t.comparisonLength);
    for (const std::string& text : t.parameters) out.Text(text);
    return 1;
}

// Takes the answer to the trial shown and gives its row's fields, as the desktop's
// data file writes them, in the order of ponzo_choice_columns: the input holds the
// participant and the local time; the response time comes as a double, exact for
// any a trial can have.
PONZO_EXPORT(ponzo_choice_answer)
void ponzo_choice_answer(std::int32_t longer, std::int32_t session, double responseMs, std::int32_t length) {
    InReader given(Input(length));
    const std::string participant(given.Text());
    const std::string localTime(given.Text());
    const session::ChoiceTrial t = session::ChoiceTrialOf(*choice.run, choice.conditions);
    choice.run->Answer(longer != 0);
    data::ChoiceRecord row = session::ChoiceRowOf(participant, session, t, *choice.run, longer != 0);
    row.responseMs = static_cast<std::int64_t>(responseMs);
    row.localTime = localTime;
    const std::vector<std::string> fields = data::ChoiceRowFields(row);
    out.Clear();
    out.Int(static_cast<std::int32_t>(fields.size()));
    for (const std::string& field : fields) out.Text(field);
}

// For web/bench: both pictures painted times times in place, as ponzo_bench paints
// them natively, so the two figures measure the same work.
PONZO_EXPORT(ponzo_bench_paint) void ponzo_bench_paint(std::int32_t times) {
    static Raster test, comparison;
    for (std::int32_t k = 0; k < times; ++k) {
        cli::PaintTestPicture(parameters, test);
        cli::PaintComparisonPicture(parameters, comparison);
    }
}
