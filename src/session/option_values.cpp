// The values of a session's options, checked in one place for the command line and
// the browser alike (the WebAssembly build compiles this, and not the command line's
// splitting): the same ranges, words and messages wherever a session is started.
#include <charconv>

#include "core/error_text.h"
#include "session/naming.h"
#include "session/options.h"

namespace ponzo::session {
namespace {

// Accepts the text only if all of it is a decimal number no larger than max. from_chars stops at
// the first character it cannot use, so "12x" is caught by comparing the end pointer, and a number
// too big for 64 bits by the error code.
std::optional<std::uint64_t> Unsigned(std::string_view text, std::uint64_t max) {
    std::uint64_t value = 0;
    if (text.empty() || text.front() == '+' || text.front() == '-') return std::nullopt;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value > max) return std::nullopt;
    return value;
}

}  // namespace

// Checks one value and stores it in o, throwing UsageError before the field is touched if the
// value does not fit. The bad helper only builds the error, so each branch has to throw it itself.
void TakeSessionOption(SessionOptions& o, std::string_view name, std::string_view value) {
    const auto bad = [&](const std::string& why) {
        return UsageError("option " + Quoted("--" + std::string(name)) + ": " + Quoted(value) + " " + why);
    };
    if (name == "participant") {
        // This message comes ready from the name rule and is passed on without the option's name
        // in front.
        if (const auto problem = ParticipantProblem(value)) throw UsageError(*problem);
        o.participant = std::string(value);
    } else if (name == "session") {
        const auto n = Unsigned(value, kMaxSession);
        // Unsigned checks just the upper limit, so zero has to be refused here; the seed below
        // allows it.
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
        // Reached by any name without a branch above, including options such as data that
        // ParseSessionOptions handles itself.
        throw UsageError("unknown option " + Quoted("--" + std::string(name)));
    }
}

}  // namespace ponzo::session
