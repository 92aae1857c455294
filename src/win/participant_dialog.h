#pragma once
// The Win32 window's part of a session's start: the participant dialog and the screen.
#include <string>

#include "window/session_start.h"

namespace ponzo::win {

// The participant and session dialog, captioned title; false when it was cancelled.
bool AskParticipant(const std::string& title, std::string& participant, int& session);
// The dialog and the primary screen, for StartSession.
ponzo::SessionStartUi SessionStartUi(const std::string& title);

}  // namespace ponzo::win
