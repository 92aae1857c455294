/*
 * Describes the participant dialog as data and carries out its OK through the callbacks of the
 * view, so the same steps serve any toolkit.
 */
#include "window/participant_dialog.h"

#include <algorithm>

#include "session/naming.h"
#include "window/participant_rule.h"
#include "window/texts.h"

namespace ponzo {
namespace {

constexpr int kFirstSession = 1;

}  // namespace

ParticipantDialogContents ParticipantDialog() {
    // The participant field and Cancel share a right edge at 346: 130 + 216 and 266 + 80.
    return {
        .participantLabel = Say(words::kParticipant),
        .sessionLabel = Say(words::kSessionNumber),
        .ok = Say(words::kOk),
        .cancel = Say(words::kCancel),
        .firstSession = kFirstSession,
        .lastSession = session::kMaxSession,
        .problemInk = {0xb0, 0, 0},
        .clientWidth = 360,
        .clientHeight = 150,
        .participantLabelAt = {12, 16, 110, 20},
        .participantAt = {130, 12, 216, 24},
        .sessionLabelAt = {12, 48, 110, 20},
        .sessionAt = {130, 44, 100, 24},
        .problemAt = {12, 76, 336, 32},
        .okAt = {176, 112, 80, 28},
        .cancelAt = {266, 112, 80, 28},
    };
}

void ParticipantOk(const ParticipantDialogView& dialog, ParticipantChoice& choice) {
    const ParticipantAnswer answer = CheckParticipant(dialog.typedParticipant());
    if (answer.problem) {
        dialog.showProblem(*answer.problem);
        return;
    }
    // Reached only with an accepted name, so a refusal leaves choice as it was.
    choice.participant = answer.participant;
    // A typed 0 becomes session 1.
    choice.session = std::clamp(dialog.typedSession(), kFirstSession, session::kMaxSession);
    // Comes last, so choice is complete when the modal loop ends.
    dialog.accept();
}

}  // namespace ponzo
