/*
 * Words what a session tells the participant, by filling the patterns in words with its counts,
 * paths and errors. Say chooses the language at each call, so a text follows the language set when
 * it is built.
 */
#include "window/session_texts.h"

#include <algorithm>

#include "window/components.h"
#include "window/texts.h"

namespace ponzo {

std::optional<session::EndedBy> EndedByCause(NextTrialCause cause) {
    switch (cause) {
        case NextTrialCause::Start: return std::nullopt;
        case NextTrialCause::Background: return session::EndedBy::Background;
        case NextTrialCause::Kind: return session::EndedBy::Kind;
        // Any cause not named above counts as the button, including one added to the enum later.
        default: return session::EndedBy::Button;
    }
}

std::string ProgressCaption(session::Session& session) {
    std::size_t trial = session.Recorded() + 1;
    // With 40 planned trials, 39 recorded gives 40/40; 40 recorded would give 41 and is held at
    // 40.
    if (session.HasTable()) trial = std::min(trial, session.Planned());
    std::string number = std::to_string(trial);
    if (session.HasTable()) number += "/" + std::to_string(session.Planned());
    if (session.ForcedChoice())
        return Say(words::kChoiceProgress, {Say(words::kChoiceCaption), session.Info().participant, number});
    return Say(words::kProgress, {Say(kCaption), session.Info().participant, number});
}

std::string WriteFailureText(session::Session& session) {
    return Say(words::kWriteFailure, {session.File().Error(), std::to_string(session.File().Pending())});
}

std::string SessionEndText(session::Session& session, bool flushed) {
    std::string text = Say(words::kSessionEnd, {std::to_string(session.Recorded()), session.File().Path()});
    if (!flushed) text += Say(words::kNotYetWritten);
    return text;
}

std::string ClosingFailureText(const session::Closing& closing) {
    // An empty rescue path selects the sentence about the standard error stream, which has no
    // place to fill.
    return Say(words::kClosingFailure, {closing.error}) +
           (closing.rescuePath.empty() ? Say(words::kRescuedToStderr) : Say(words::kRescuedToFile, {closing.rescuePath}));
}

}  // namespace ponzo
