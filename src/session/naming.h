#pragma once
// Names and times of a session's files.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "core/portable_names.h"

namespace ponzo::session {

// The participant's rule lives with the other name rules (the browser uses it too).
using ponzo::ParticipantProblem;

inline constexpr int kMaxSession = 999999;

// A local time as the files name it.
struct Stamp {
    std::string iso;   // 2026-12-15T14:03:22.517+09:00
    std::string file;  // 20261215_140322
};
Stamp LocalStamp(std::chrono::system_clock::time_point when);

// PARTICIPANT_sSESSION_YYYYMMDD_HHMMSS, without extension.
std::string DataBaseName(std::string_view participant, int session, const Stamp& start);

}  // namespace ponzo::session
