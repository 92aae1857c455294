#pragma once
// The participant dialog's rule, the same in every window: the blanks an input
// method adds at either end are no part of the name, and what is left must be a
// name every system can hold in a file name, or the dialog says why, in words.
#include <optional>
#include <string>
#include <string_view>

namespace ponzo {

struct ParticipantAnswer {
    std::string participant;             // the typed text without its blanks
    std::optional<std::string> problem;  // set: refused, and why
};

ParticipantAnswer CheckParticipant(std::string_view typed);

}  // namespace ponzo
