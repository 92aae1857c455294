#pragma once
// ponzo's session options. Without any of them the window runs as always and
// records nothing.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/command_line.h"
#include "session/option_values.h"
#include "session/plan.h"

namespace ponzo::session {

struct SessionOptions {
    std::optional<std::string> conditions;   // --conditions FILE
    bool record = false;                     // --record
    std::optional<std::string> resume;       // --resume DATAFILE
    std::optional<std::string> participant;  // checked by ParticipantProblem
    std::optional<int> session;
    int repetitions = 1;
    Order order = Order::Sequential;
    std::optional<std::uint64_t> seed;  // none: drawn from the clock
    StartRule start;
    ProcedureOptions procedure;  // --procedure, --trials, --range
    std::optional<std::string> dataFolder;
    bool english = false;  // --language en: the window in English (ja: Japanese, the default)
    bool help = false;
    bool version = false;

    bool Any() const { return conditions || record || resume; }
};

// The arguments after the program name, split as all of ponzo's programs split them;
// it takes no operands. Raises UsageError for what the splitter refuses, an empty or
// bad value, or options that do not go together.
SessionOptions ParseSessionOptions(std::span<const std::string_view> args);

// Takes the value of one of the options that set up a session's plan and file
// name (participant, session, repeat, order, seed, start; named without dashes)
// into `options`. Raises UsageError with the command line's message for a value
// it refuses or another name.
void TakeSessionOption(SessionOptions& options, std::string_view name, std::string_view value);

std::string SessionUsageText();

}  // namespace ponzo::session
