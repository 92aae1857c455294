#pragma once
// The Qt window's part of a session's start: the participant dialog and the screen.
#include <string>

#include "window/session_start.h"

namespace ponzo {

// The participant and session dialog; false when it was cancelled.
bool AskParticipant(std::string& participant, int& session);

// The dialog and the primary screen, for StartSession.
SessionStartUi QtSessionStartUi();

}  // namespace ponzo
