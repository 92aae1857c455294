#include "report/data_file.h"

#include <simdjson.h>

#include <algorithm>

#include "core/error_text.h"

namespace ponzo::report {
namespace {

enum Known : std::size_t {
    kParticipant, kSession, kTrialNumber, kRepetition, kCondition,
    kKind, kDiameter, kInducerGrey, kBackgroundGrey, kLength, kUpperRow, kLowerRow,
    kUpperStart, kLowerStart, kUpperSetting, kLowerSetting, kUpperError, kLowerError,
    kUpperSteps, kLowerSteps, kRevealed, kDurationMs, kEndedBy, kLocalTime, kKnownCount
};

constexpr std::array<std::string_view, kKnownCount> kKnownColumns{
    "participant", "session", "trial", "repetition", "condition",
    "kind", "diameter", "inducer_grey", "background_grey", "length", "upper_row", "lower_row",
    "upper_start", "lower_start", "upper_setting", "lower_setting", "upper_error", "lower_error",
    "upper_steps", "lower_steps", "revealed", "duration_ms", "ended_by", "local_time"};

// Columns whose every value is an integer, rows recorded by hand included.
constexpr std::array<Known, 8> kIntegerColumns{
    kSession, kTrialNumber, kRepetition, kUpperStart, kLowerStart, kUpperSteps, kLowerSteps, kDurationMs};

}  // namespace

std::string_view BarName(Bar bar) { return bar == Bar::Upper ? "upper" : "lower"; }

DataFileReader::DataFileReader(CsvReader::Source source) : csv_(std::move(source)) {
    try {
        if (!csv_.Next()) {
            if (csv_.CutShortLine()) throw InputError(1, "the header line is cut short: not a ponzo data file");
            throw InputError(0, "an empty file: not a ponzo data file");
        }
    } catch (const CsvError& e) {
        throw InputError(e.Line(), std::string(e.what()) + ": not a ponzo data file");
    }
    const auto& header = csv_.Fields();
    columnCount_ = header.size();
    known_.assign(kKnownCount, SIZE_MAX);
    std::vector<std::string_view> seen;
    for (std::size_t i = 0; i < header.size(); ++i) {
        if (std::find(seen.begin(), seen.end(), header[i]) != seen.end())
            throw InputError(1, "the column " + Quoted(header[i]) + " appears twice");
        seen.push_back(header[i]);
        const auto it = std::find(kKnownColumns.begin(), kKnownColumns.end(), header[i]);
        if (it != kKnownColumns.end()) {
            known_[static_cast<std::size_t>(it - kKnownColumns.begin())] = i;
        } else {
            extraIndex_.push_back(i);
            extraColumns_.emplace_back(header[i]);
        }
    }
    if (known_[kParticipant] == SIZE_MAX && known_[kEndedBy] == SIZE_MAX && known_[kUpperSetting] == SIZE_MAX)
        throw InputError(1, "no ponzo data file: its first line names none of the columns participant, "
                            "upper_setting, ended_by");
    for (std::size_t k = 0; k < kKnownCount; ++k)
        if (known_[k] == SIZE_MAX) throw InputError(1, "no column " + Quoted(kKnownColumns[k]));
}

bool DataFileReader::Next(Trial& trial) {
    try {
        if (!csv_.Next()) return false;
    } catch (const CsvError& e) {
        throw InputError(e.Line(), e.what());
    }
    const auto& f = csv_.Fields();
    const long line = csv_.Line();
    if (f.size() != columnCount_)
        throw InputError(line, std::to_string(f.size()) + " fields where the header has " + std::to_string(columnCount_));
    auto field = [&](Known k) { return f[known_[k]]; };
    auto integer = [&](Known k) {
        const auto value = ParseDecimal(field(k));
        if (!value)
            throw InputError(line, "the " + std::string(kKnownColumns[k]) + " " + Quoted(field(k)) + " is no integer");
        return *value;
    };

    trial.line = line;
    trial.participant = field(kParticipant);
    trial.condition = field(kCondition);
    if (trial.participant.empty()) throw InputError(line, "an empty participant");
    for (std::size_t p = 0; p < kParameterColumns.size(); ++p) trial.parameters[p] = field(Known(kKind + p));
    trial.extras.clear();
    for (const std::size_t i : extraIndex_) trial.extras.push_back(f[i]);

    for (const Known k : kIntegerColumns) integer(k);
    trial.setting = {integer(kUpperSetting), integer(kLowerSetting)};
    const auto length = ParseDecimal(field(kLength));
    // By hand, a field that held no integer is kept as typed; a table's rows always hold integers.
    if (!length && !trial.condition.empty())
        throw InputError(line, "the length " + Quoted(field(kLength)) + " is no integer");
    trial.hasLength = length.has_value();
    if (length) {
        trial.length = *length;
        for (const std::size_t b : {0u, 1u}) {
            const Known column = b == 0 ? kUpperError : kLowerError;
            trial.error[b] = integer(column);
            if (trial.error[b] != trial.setting[b] - trial.length)
                throw InputError(line, "the " + std::string(kKnownColumns[column]) + " " +
                                           std::to_string(trial.error[b]) + " is not the setting minus the length (" +
                                           std::to_string(trial.setting[b] - trial.length) + ")");
        }
    }
    const std::string_view ended = field(kEndedBy);
    if (ended == "button") trial.endedBy = EndedBy::Button;
    else if (ended == "background") trial.endedBy = EndedBy::Background;
    else if (ended == "kind") trial.endedBy = EndedBy::Kind;
    else if (ended == "closed") trial.endedBy = EndedBy::Closed;
    else throw InputError(line, "the ended_by " + Quoted(ended) + " is none of button, background, kind, closed");
    const auto revealed = integer(kRevealed);
    if (revealed != 0 && revealed != 1) throw InputError(line, "the revealed " + Quoted(field(kRevealed)) + " is neither 0 nor 1");
    if (field(kLocalTime).empty()) throw InputError(line, "an empty local_time");
    return true;
}

SessionFacts ReadSessionFacts(const std::filesystem::path& dataFile) {
    SessionFacts facts;
    std::filesystem::path json = dataFile;
    json.replace_extension(".json");
    std::error_code ec;
    if (!std::filesystem::exists(json, ec)) return facts;
    auto fail = [&](const std::string& why) {
        return InputError(0, "its session file " + Quoted(json.filename().string()) + " " + why);
    };
    simdjson::padded_string text;
    if (simdjson::padded_string::load(json.string()).get(text)) throw fail("cannot be read");
    // Only three facts are needed from a file mostly made of the planned trials: the
    // on-demand parser looks them up and skips the rest, which it checks only loosely.
    static simdjson::ondemand::parser parser;  // kept: its buffers serve every file
    simdjson::ondemand::document document;
    simdjson::ondemand::object root;
    std::string_view format;
    if (parser.iterate(text).get(document) || document.get_object().get(root)) throw fail("is no JSON object");
    if (root["format"].get_string().get(format) || format != "ponzo-session")
        throw fail("is no ponzo session file (format)");
    facts.found = true;
    simdjson::ondemand::object table;
    if (!root["conditions_file"].get_object().get(table)) {
        std::string_view value;
        if (!table["name"].get_string().get(value)) facts.tableName = value;
        if (!table["sha256"].get_string().get(value)) facts.tableSha256 = value;
    }
    simdjson::ondemand::object screen;
    double pitch = 0;
    if (!root["screen"].get_object().get(screen) && !screen["pixel_pitch_mm"].get_double().get(pitch)) {
        if (!(pitch > 0)) throw fail("gives a pixel pitch that is not positive");
        facts.pixelPitchMm = pitch;
    }
    return facts;
}

bool LooksLikeDataFileName(std::string_view name) {
    // PARTICIPANT _s SESSION _YYYYMMDD_HHMMSS .csv, read from the end.
    constexpr std::string_view kTail = "_YYYYMMDD_HHMMSS.csv";
    if (name.size() < kTail.size() + 4) return false;
    const std::string_view tail = name.substr(name.size() - kTail.size());
    for (std::size_t i = 0; i < kTail.size(); ++i) {
        const bool digit = tail[i] >= '0' && tail[i] <= '9';
        if (kTail[i] == 'Y' || kTail[i] == 'M' || kTail[i] == 'D' || kTail[i] == 'H' || kTail[i] == 'S'
                ? !digit
                : tail[i] != kTail[i])
            return false;
    }
    std::string_view head = name.substr(0, name.size() - kTail.size());
    std::size_t digits = 0;
    while (digits < head.size() && head[head.size() - 1 - digits] >= '0' && head[head.size() - 1 - digits] <= '9')
        ++digits;
    head.remove_suffix(digits);
    return digits > 0 && head.size() > 2 && head.substr(head.size() - 2) == "_s";
}

}  // namespace ponzo::report
