/*
 * Trims the typed text first, then checks the trimmed name, which is also the one returned.
 */
#include "window/participant_rule.h"

#include "core/blanks.h"
#include "core/portable_names.h"

namespace ponzo {

ParticipantAnswer CheckParticipant(std::string_view typed) {
    ParticipantAnswer answer{std::string(TrimBlanks(typed)), std::nullopt};
    answer.problem = ParticipantProblem(answer.participant);
    return answer;
}

}  // namespace ponzo
