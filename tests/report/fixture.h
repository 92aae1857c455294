#pragma once
// Data files for the report's tests, written by the session's own writer (the data
// layer's row writer and session file writer): nothing here types a column.
#include <filesystem>
#include <fstream>
#include <string>

#include "core/convert.h"
#include "data/csv.h"
#include "data/record.h"
#include "data/session_json.h"

namespace ponzo::report::testing_support {

inline const std::string kHeader = data::CsvLine(data::DataColumns({}));

// One trial as the writer records it; the errors follow from the settings.
inline data::TrialRecord Record(const std::string& participant, const std::string& condition,
                                const std::string& length, int upper, int lower,
                                data::EndedBy endedBy = data::EndedBy::Button, const std::string& kind = "0") {
    data::TrialRecord r;
    r.participant = participant;
    r.session = 1;
    r.trial = 1;
    r.repetition = 1;
    r.condition = condition;
    for (std::size_t p = 0; p < kFieldParameterCount; ++p) r.parameters[p] = kParameters[p].defaultText;
    r.parameters[static_cast<std::size_t>(Parameter::Kind)] = kind;
    r.parameters[static_cast<std::size_t>(Parameter::Length)] = length;
    const auto integer = TryParseInteger(length);
    r.upperStart = r.lowerStart = integer ? *integer : 100;  // the spinners' value
    r.upperSetting = upper;
    r.lowerSetting = lower;
    r.upperSteps = r.lowerSteps = 3;
    r.revealed = true;
    r.durationMs = 4000;
    r.endedBy = endedBy;
    r.localTime = "2026-12-15T14:03:22.517+09:00";
    return r;
}

// Its row. An ended_by the writer does not know (to test the reader) replaces the
// written one.
inline std::string Row(const std::string& participant, const std::string& condition, const std::string& length,
                       int upper, int lower, const std::string& endedBy = "button", const std::string& kind = "0") {
    const auto known = data::ParseEndedBy(endedBy);
    std::string row =
        data::RowLine(Record(participant, condition, length, upper, lower, known.value_or(data::EndedBy::Button), kind));
    if (!known) {
        const std::string written = "," + std::string(data::EndedByName(data::EndedBy::Button)) + ",";
        row.replace(row.rfind(written), written.size(), "," + endedBy + ",");
    }
    return row;
}

inline void WriteText(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// A session file by the session file writer; an empty sha256 writes a session
// recorded by hand, and a pixel pitch of 0 a screen of unknown size.
inline std::string SessionJsonText(const std::string& participant, const std::string& sha256, double pitchMm) {
    data::SessionFile f;
    f.programVersion = "test";
    f.startTime = "2026-12-15T14:00:00.000+09:00";
    f.participant = participant;
    if (!sha256.empty()) f.conditions = data::TableFile{"table.csv", sha256, ""};
    f.order = "sequential";
    f.startRule = "same";
    f.columns = data::DataColumns({});
    f.screen.widthPx = 1920;
    f.screen.heightPx = 1080;
    if (pitchMm > 0) f.screen.physicalWidthMm = pitchMm * 1920;
    return data::WriteSessionJson(f);
}

// The JSON beside a data file, its participant from the file's name.
inline void WriteSessionJson(const std::filesystem::path& csv, const std::string& sha256, double pitchMm) {
    std::filesystem::path json = csv;
    json.replace_extension(".json");
    const std::string stem = csv.stem().string();
    WriteText(json, SessionJsonText(stem.substr(0, stem.find('_')), sha256, pitchMm));
}

}  // namespace ponzo::report::testing_support
