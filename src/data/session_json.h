#pragma once
// The session file: the facts of a session that are not per trial, in a JSON file
// beside the data file (same name, .json). One writer and one reader, used by the
// session (start, resume) and by ponzo-report.
//
// Versions (format_version): 1, files from before closed trials were run again;
// 2, a data file may hold a planned trial again after a row ended_by "closed". The
// keys are the same in both; the reader takes both, the writer writes 2.
// 3, a forced-choice session's file: the same keys and "procedure" and
// "forced_choice" besides (its planned trials are none: the procedure picks each
// trial as it goes). An adjustment session's file is still written as version 2.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace ponzo::data {

inline constexpr int kSessionFormatVersion = 2;
inline constexpr int kChoiceFormatVersion = 3;
// Integers a JSON number (a double) holds exactly: seeds stay within it.
inline constexpr std::int64_t kMaxJsonInteger = (std::int64_t{1} << 53) - 1;

struct ScreenInfo {
    int widthPx = 0;  // device pixels
    int heightPx = 0;
    double devicePixelRatio = 1;
    std::optional<double> physicalWidthMm;  // as the system reports it, when it does
    std::optional<double> physicalHeightMm;
    friend bool operator==(const ScreenInfo&, const ScreenInfo&) = default;
};

// The size of one device pixel, when the system reports the screen's size.
std::optional<double> PixelPitchMm(const ScreenInfo& screen);

struct TableFile {
    std::string name;     // as given on the command line
    std::string sha256;   // of the content, lower-case hex
    std::string content;  // the whole table
    friend bool operator==(const TableFile&, const TableFile&) = default;
};

struct PlannedEntry {
    int trial = 0;
    int repetition = 0;
    std::string condition;  // its name in the table
    int upperStartOffset = 0;
    int lowerStartOffset = 0;
    friend bool operator==(const PlannedEntry&, const PlannedEntry&) = default;
};

// A forced-choice session's procedure: its options and the grids it used.
struct ForcedChoiceFacts {
    int trialsPerTrack = 0;
    int minD = 0, maxD = 0;  // the range of d, both ends included
    int muPoints = 0, sigmaPoints = 0, lapsePoints = 0;
    double sigmaMin = 0, lapseMax = 0;
    friend bool operator==(const ForcedChoiceFacts&, const ForcedChoiceFacts&) = default;
};

struct SessionFile {
    int formatVersion = kSessionFormatVersion;  // as read; the writer writes its own
    std::string programVersion;
    std::string startTime;  // ISO 8601 with offset
    std::string participant;
    int session = 1;
    std::optional<TableFile> conditions;  // none: trials recorded by hand
    std::string order;                    // as the session's options name it
    std::uint64_t seed = 0;
    int repetitions = 0;
    std::string startRule;                // as the session's options write it
    std::vector<std::string> columns;     // the data file's header
    std::vector<PlannedEntry> planned;
    std::optional<ForcedChoiceFacts> forcedChoice;  // none: the adjustment procedure
    ScreenInfo screen;
    std::optional<double> pixelPitchMm;   // as read; the writer derives it from the screen
};

class JsonError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::string WriteSessionJson(const SessionFile& file);
// Reads a session file of any known version; raises JsonError saying what is
// missing or wrong (the caller names the file). With withPlan false the planned
// trials are left out, and a file as this writer writes it is read only up to
// them: for readers that need only the session's facts.
SessionFile ReadSessionJson(std::string_view bytes, bool withPlan = true);

}  // namespace ponzo::data
