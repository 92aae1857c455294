/*
 * Converts a session's facts between the plan's own types and the plain record that the data layer
 * writes and reads as JSON. Writing turns the order and start rule into text and replaces
 * condition indexes with names. Reading parses them back, checks limits and rebuilds the indexes.
 * Failed checks here throw JsonError, so a caller gets a whole SessionInfo or none. Neither
 * direction touches a file.
 */
#include "session/session_json.h"

#include "forced_choice/psi.h"
#include "platform/sha256.h"

namespace ponzo::session {
namespace {

// Being noreturn, it lets the callers use an optional straight after testing it for empty.
[[noreturn]] void Bad(const std::string& what) { throw JsonError(what); }

}  // namespace

std::string Sha256Hex(std::string_view bytes) { return platform::Sha256Hex(bytes); }

// Each planned trial's condition must be an index into conditionNames: at() throws
// std::out_of_range otherwise, and no text is returned.
std::string SessionJson(const SessionInfo& info) {
    data::SessionFile f;
    f.programVersion = info.programVersion;
    f.startTime = info.startTime;
    f.participant = info.participant;
    f.session = info.session;
    // The sum is taken from the very content stored beside it, so the two agree when written and a
    // later change to either can be noticed.
    if (info.conditions)
        f.conditions = data::TableFile{info.conditions->name, Sha256Hex(info.conditions->content),
                                       info.conditions->content};
    f.order = OrderName(info.order);
    f.seed = info.seed;
    f.repetitions = info.repetitions;
    f.startRule = StartRuleText(info.start);
    f.columns = info.columns;
    for (const PlannedTrial& trial : info.planned)
        f.planned.push_back({.trial = trial.trial,
                             .repetition = trial.repetition,
                             .condition = info.conditionNames.at(trial.condition),
                             .upperStartOffset = trial.upperOffset,
                             .lowerStartOffset = trial.lowerOffset});
    // Written for forced choice alone, since the reader takes the presence of this block as the
    // sign of the procedure.
    if (info.procedure == ProcedureKind::ForcedChoice)
        f.forcedChoice = data::ForcedChoiceFacts{.trialsPerTrack = info.trialsPerTrack,
                                                 .minD = info.range.min,
                                                 .maxD = info.range.max,
                                                 .muPoints = forced_choice::kMuPoints,
                                                 .sigmaPoints = forced_choice::kSigmaPoints,
                                                 .lapsePoints = forced_choice::kLapsePoints,
                                                 .sigmaMin = forced_choice::kSigmaMin,
                                                 .lapseMax = forced_choice::kLapseMax};
    f.screen = info.screen;
    return data::WriteSessionJson(f);
}

// The stored SHA-256 is handed out through conditionsSha256 but not compared with the content
// here; that is left to the caller. Without a table the string keeps its former value.
SessionInfo ReadSessionJson(std::string_view bytes, std::string* conditionsSha256) {
    const data::SessionFile f = data::ReadSessionJson(bytes);
    SessionInfo info;
    info.programVersion = f.programVersion;
    info.startTime = f.startTime;
    info.participant = f.participant;
    info.session = f.session;
    if (f.conditions) {
        info.conditions = ConditionsFile{f.conditions->name, f.conditions->content};
        if (conditionsSha256) *conditionsSha256 = f.conditions->sha256;
    }
    const auto order = ParseOrder(f.order);
    if (!order) Bad("the order '" + f.order + "' is unknown");
    info.order = *order;
    if (f.seed > kMaxSeed) Bad("the seed is beyond " + std::to_string(kMaxSeed));
    info.seed = f.seed;
    if (f.repetitions > kMaxRepetitions) Bad("more than " + std::to_string(kMaxRepetitions) + " repetitions");
    info.repetitions = f.repetitions;
    const auto start = ParseStartRule(f.startRule);
    if (!start) Bad("the start rule '" + f.startRule + "' is unknown");
    info.start = *start;
    info.columns = f.columns;
    for (const data::PlannedEntry& entry : f.planned) {
        if (entry.repetition > kMaxRepetitions) Bad("a planned trial's repetition is beyond its range");
        for (const int offset : {entry.upperStartOffset, entry.lowerStartOffset})
            if (offset < -kMaxStartOffset || offset > kMaxStartOffset)
                Bad("a planned trial's start offset is beyond its range");
        // Indexes are given by first appearance among the planned trials, not by the table's
        // order: conditions B, A, B become 0, 1, 0 with conditionNames {B, A}. Match them to a
        // table by name.
        std::size_t index = 0;
        while (index < info.conditionNames.size() && info.conditionNames[index] != entry.condition) ++index;
        if (index == info.conditionNames.size()) info.conditionNames.push_back(entry.condition);
        info.planned.push_back(PlannedTrial{.trial = entry.trial,
                                            .repetition = entry.repetition,
                                            .condition = index,
                                            .upperOffset = entry.upperStartOffset,
                                            .lowerOffset = entry.lowerStartOffset});
    }
    // Without this block, procedure, trialsPerTrack and range keep their defaults, which mean an
    // adjustment session.
    if (const auto& fc = f.forcedChoice) {
        // The grids are fixed in the program: a file made with others would replay
        // its answers into other trials.
        if (fc->muPoints != forced_choice::kMuPoints || fc->sigmaPoints != forced_choice::kSigmaPoints ||
            fc->lapsePoints != forced_choice::kLapsePoints || fc->sigmaMin != forced_choice::kSigmaMin ||
            fc->lapseMax != forced_choice::kLapseMax)
            Bad("its forced-choice grids are not the ones this program uses");
        if (fc->trialsPerTrack > kMaxTrialsPerTrack)
            Bad("more than " + std::to_string(kMaxTrialsPerTrack) + " trials per track");
        // The limits are joined into text so that ParseRange applies its own rules to them: 5 and
        // 40 become "5..40".
        const auto range = ParseRange(std::to_string(fc->minD) + ".." + std::to_string(fc->maxD));
        if (!range) Bad("the forced-choice range is no range of d this program takes");
        if (!f.conditions) Bad("a forced-choice session without a conditions table");
        if (!f.planned.empty()) Bad("a forced-choice session with planned trials");
        info.procedure = ProcedureKind::ForcedChoice;
        info.trialsPerTrack = fc->trialsPerTrack;
        info.range = *range;
    }
    info.screen = f.screen;
    return info;
}

}  // namespace ponzo::session
