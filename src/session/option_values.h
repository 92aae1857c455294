#pragma once
// The options that choose a session's procedure and set up the forced-choice one:
// checked here, with the command line's messages, for the command line and the
// browser alike. The session start takes the parsed values as ProcedureOptions.
#include <optional>
#include <string>
#include <string_view>

#include "session/conditions.h"

namespace ponzo::session {

enum class ProcedureKind { Adjust, ForcedChoice };

std::optional<ProcedureKind> ParseProcedure(std::string_view text);  // "adjust", "forced-choice"
const char* ProcedureName(ProcedureKind procedure);

// The differences d = comparison - test length a forced-choice track may show,
// in whole pixels, both ends included.
struct DRange {
    int min = -30;
    int max = 30;
    friend bool operator==(const DRange&, const DRange&) = default;
};

inline constexpr int kDefaultTrialsPerTrack = 40;
inline constexpr int kMaxTrialsPerTrack = 1000;
// The widest range any test length leaves room for: a comparison bar between 1
// pixel and the raster's width.
inline constexpr int kMaxRangeWidth = 399;

// "MIN..MAX": decimal integers, a leading '-' allowed, MIN < MAX, MAX - MIN <=
// kMaxRangeWidth. Nothing for any other text.
std::optional<DRange> ParseRange(std::string_view text);
std::string RangeText(const DRange& range);

struct ProcedureOptions {
    ProcedureKind procedure = ProcedureKind::Adjust;  // --procedure
    int trials = kDefaultTrialsPerTrack;      // --trials, per condition and bar
    DRange range;                             // --range
    bool trialsGiven = false;
    bool rangeGiven = false;
    friend bool operator==(const ProcedureOptions&, const ProcedureOptions&) = default;
};

// Takes the value of --procedure, --trials or --range (named without dashes) into
// `options`. Raises UsageError with the command line's message for a value it
// refuses or another name.
void TakeProcedureOption(ProcedureOptions& options, std::string_view name, std::string_view value);

// Raises UsageError when --trials or --range is given to the adjustment procedure,
// where they would silently mean nothing.
void CheckProcedureOptions(const ProcedureOptions& options);
// Raises UsageError when forced choice is given --repeat, --order or --start
// (adjustmentGiven), which only the adjustment's plan takes.
void CheckAdjustmentOptionsUnused(const ProcedureOptions& options, bool adjustmentGiven);

// Raises TableError, at the condition's line, when the range would show some
// condition a comparison bar shorter than 1 pixel or wider than the raster. A
// condition without a length column is checked with the window's start-up length,
// as CheckStartRule checks it.
void CheckRange(const Conditions& conditions, const DRange& range);

}  // namespace ponzo::session
