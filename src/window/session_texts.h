#pragma once
// What a session on the window says, the same words in both windows: the progress
// in the caption, the boxes for rows not yet written, the end of the session.
#include <optional>
#include <string>

#include "procedure/trial_cycle.h"
#include "session/recorder.h"
#include "session/session.h"

namespace ponzo {

// What a next trial started by cause ends the trial in progress by; nothing for the
// window's first trial.
std::optional<session::EndedBy> EndedByCause(NextTrialCause cause);

// The window's caption with the participant and the trial in progress (once the
// last has ended, the last), out of how many when a table plans them.
std::string ProgressCaption(session::Session& session);

// Rows that could not be written yet: why, and that they are kept.
std::string WriteFailureText(session::Session& session);

// The session's end; flushed: every row is on disk.
std::string SessionEndText(session::Session& session, bool flushed);

// Closing left rows unwritten: where they went instead.
std::string ClosingFailureText(const session::Closing& closing);

}  // namespace ponzo
