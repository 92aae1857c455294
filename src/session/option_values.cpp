// The values of a session's options, checked in one place for the command line and
// the browser alike (the WebAssembly build compiles this, and not the command line's
// splitting): the same ranges, words and messages wherever a session is started.
#include "session/option_values.h"

#include <charconv>
#include <cstdint>

#include "core/error_text.h"
#include "session/naming.h"
#include "session/options.h"
#include "stimulus/canvas.h"

namespace ponzo::session {
namespace {

// Takes the whole text as an unsigned decimal of at most max, or gives nothing. Zero passes and
// leading zeros are harmless ("007" is 7), so callers that need at least 1 test for it themselves.
std::optional<std::uint64_t> Unsigned(std::string_view text, std::uint64_t max) {
    std::uint64_t value = 0;
    if (text.empty() || text.front() == '+' || text.front() == '-') return std::nullopt;
    // from_chars stops at the first character that is no digit and still reports success, so "40x"
    // is refused only by comparing end with the text's end. A number too large for 64 bits comes
    // back as an error and never wraps round to a small value.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value > max) return std::nullopt;
    return value;
}

// A decimal integer of at most four digits after an optional '-'.
std::optional<int> Signed(std::string_view text) {
    // Only one '-' is taken off. "--5" leaves "-5", which Unsigned refuses for its sign, and a
    // lone "-" leaves an empty text, refused too.
    const bool negative = !text.empty() && text.front() == '-';
    if (negative) text.remove_prefix(1);
    // Counts leading zeros as digits: "0030" is 30, "00030" is nothing. With magnitudes up to 9999
    // the subtraction MAX - MIN in the callers stays far inside an int.
    if (text.size() > 4) return std::nullopt;
    const auto magnitude = Unsigned(text, 9999);
    if (!magnitude) return std::nullopt;
    return negative ? -static_cast<int>(*magnitude) : static_cast<int>(*magnitude);
}

// Returns the error instead of throwing it, so each refusal below reads as a throw at the place
// where the value is tested.
UsageError BadValue(std::string_view name, std::string_view value, const std::string& why) {
    return UsageError("option " + Quoted("--" + std::string(name)) + ": " + Quoted(value) + " " + why);
}

}  // namespace

// Each branch assigns its field only after the value has passed, so a refused value leaves `o` as
// it was. The name comes without its dashes.
void TakeSessionOption(SessionOptions& o, std::string_view name, std::string_view value) {
    const auto bad = [&](const std::string& why) { return BadValue(name, value, why); };
    if (name == "participant") {
        // The problem's text goes out as it is, without the "option --participant" lead that
        // BadValue gives the other messages.
        if (const auto problem = ParticipantProblem(value)) throw UsageError(*problem);
        o.participant = std::string(value);
    } else if (name == "session") {
        const auto n = Unsigned(value, kMaxSession);
        if (!n || *n < 1) throw bad("is not a session number from 1 to " + std::to_string(kMaxSession));
        o.session = static_cast<int>(*n);
    } else if (name == "repeat") {
        const auto n = Unsigned(value, kMaxRepetitions);
        if (!n || *n < 1) throw bad("is not a number of repetitions from 1 to " + std::to_string(kMaxRepetitions));
        o.repetitions = static_cast<int>(*n);
    } else if (name == "order") {
        const auto order = ParseOrder(value);
        if (!order) throw bad("is not sequential, random or full-random");
        o.order = *order;
    } else if (name == "seed") {
        // Zero is a valid seed, so unlike the session number and the repetitions there is no lower
        // bound to test.
        const auto n = Unsigned(value, kMaxSeed);
        if (!n) throw bad("is not a seed from 0 to " + std::to_string(kMaxSeed));
        o.seed = *n;
    } else if (name == "start") {
        const auto rule = ParseStartRule(value);
        if (!rule)
            throw bad("is not 'same' or 'balanced:MIN..MAX' with 1 <= MIN <= MAX <= " +
                      std::to_string(kMaxStartOffset));
        o.start = *rule;
    } else {
        throw UsageError("unknown option " + Quoted("--" + std::string(name)));
    }
}

std::optional<ProcedureKind> ParseProcedure(std::string_view text) {
    if (text == "adjust") return ProcedureKind::Adjust;
    if (text == "forced-choice") return ProcedureKind::ForcedChoice;
    return std::nullopt;
}

// The spellings must stay those ParseProcedure accepts, so that a name written out can be read
// back. Any kind but Adjust comes out as "forced-choice": a further kind needs a case of its own
// here.
const char* ProcedureName(ProcedureKind procedure) {
    return procedure == ProcedureKind::Adjust ? "adjust" : "forced-choice";
}

// Splits at the first "..": "-30..30" gives "-30" and "30", while "1...5" leaves ".5" and is
// refused. The width limit includes its end: -199..200 is 399 wide and passes, -200..200 is 400
// and does not.
std::optional<DRange> ParseRange(std::string_view text) {
    const auto dots = text.find("..");
    if (dots == std::string_view::npos) return std::nullopt;
    const auto min = Signed(text.substr(0, dots));
    const auto max = Signed(text.substr(dots + 2));
    if (!min || !max || *min >= *max || *max - *min > kMaxRangeWidth) return std::nullopt;
    return DRange{*min, *max};
}

// Bars from 1 to kWidth pixels differ by at most kWidth - 1. The header states the limit as a
// plain number, so a change of the raster's width stops the build here until that number follows.
static_assert(kMaxRangeWidth == Raster::kWidth - 1);

std::string RangeText(const DRange& range) { return std::to_string(range.min) + ".." + std::to_string(range.max); }

// The given flags are set even when the value equals the default: "--trials 40" must still count
// as given when CheckProcedureOptions looks for options that do not fit the procedure.
void TakeProcedureOption(ProcedureOptions& o, std::string_view name, std::string_view value) {
    const auto bad = [&](const std::string& why) { return BadValue(name, value, why); };
    if (name == "procedure") {
        const auto procedure = ParseProcedure(value);
        if (!procedure) throw bad("is not adjust or forced-choice");
        o.procedure = *procedure;
    } else if (name == "trials") {
        const auto n = Unsigned(value, kMaxTrialsPerTrack);
        if (!n || *n < 1)
            throw bad("is not a number of trials per condition and bar from 1 to " +
                      std::to_string(kMaxTrialsPerTrack));
        o.trials = static_cast<int>(*n);
        o.trialsGiven = true;
    } else if (name == "range") {
        const auto range = ParseRange(value);
        if (range) {
            o.range = *range;
            o.rangeGiven = true;
            return;
        }
        // Say which rule the text broke: the shape, the order, or the raster.
        const auto dots = value.find("..");
        // ParseRange gives the same nothing for every fault, so the ends are read again. The tests
        // keep its order, which leaves only the width for the last throw: "5..5" fails on order,
        // "-300..300" on width, and "-30" or the five-digit "10000..10001" on shape.
        const auto min = dots == std::string_view::npos ? std::nullopt : Signed(value.substr(0, dots));
        const auto max = dots == std::string_view::npos ? std::nullopt : Signed(value.substr(dots + 2));
        if (!min || !max) throw bad("is not MIN..MAX in whole pixels, such as -30..30");
        if (*min >= *max) throw bad("is not a range: MIN must be less than MAX");
        throw bad("is wider than the raster allows: with bars from 1 to " + std::to_string(Raster::kWidth) +
                  " pixels, MAX - MIN can be at most " + std::to_string(kMaxRangeWidth));
    } else {
        throw UsageError("unknown option " + Quoted("--" + std::string(name)));
    }
}

// Meaningful only once all options are in: --trials may be typed before the --procedure that
// permits it.
void CheckProcedureOptions(const ProcedureOptions& o) {
    if (o.procedure == ProcedureKind::Adjust && (o.trialsGiven || o.rangeGiven))
        throw UsageError("--trials and --range need --procedure forced-choice");
}

// ProcedureOptions holds no trace of the adjustment's options, so the caller has to say whether
// one was given. --seed must not count, since forced choice uses it as well.
void CheckAdjustmentOptionsUnused(const ProcedureOptions& o, bool adjustmentGiven) {
    if (o.procedure == ProcedureKind::ForcedChoice && adjustmentGiven)
        throw UsageError("--repeat, --order and --start are the adjustment procedure's; forced choice runs --trials "
                         "per condition and bar, interleaved by --seed");
}

// Testing the two ends of the range is enough, as every d between them gives a bar between those
// two. With a 400-pixel raster and -30..30, length 200 shows 170 to 230 and passes; length 20
// would reach -10 and must be at least 31; length 380 would reach 410 and must be at most 370. The
// first condition that fails ends the check.
void CheckRange(const Conditions& conditions, const DRange& range) {
    for (const Condition& condition : conditions.rows) {
        std::optional<std::string> given;
        for (const auto& [p, text] : condition.values)
            if (p == Parameter::Length) given = text;
        // Held in 64 bits, so adding an end of the range to a length near the 32-bit limit cannot
        // overflow before the comparison.
        const std::int64_t length = ParseInteger(given ? *given : DefaultText(Parameter::Length));
        const std::string what = "with --range " + RangeText(range) + ", condition " + Quoted(condition.name) +
                                 " (length " + std::to_string(length) + (given ? "" : ", the window's default") +
                                 ") would show a comparison bar of ";
        if (length + range.min < 1)
            throw TableError(condition.line, what + std::to_string(length + range.min) +
                                                 " pixels; a bar must be at least 1 pixel long, so the length must "
                                                 "be at least " + std::to_string(1 - range.min));
        if (length + range.max > Raster::kWidth)
            throw TableError(condition.line, what + std::to_string(length + range.max) + " pixels, wider than the " +
                                                 std::to_string(Raster::kWidth) + "-pixel raster, so the length " +
                                                 "must be at most " + std::to_string(Raster::kWidth - range.max));
    }
}

}  // namespace ponzo::session
