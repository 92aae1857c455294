#pragma once
// Names and times of a session's files.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace ponzo::session {

// Why a participant text cannot be part of a file name, or nothing. Refused: empty,
// longer than 64 bytes, not UTF-8, a leading dot or hyphen, blanks (any Unicode
// white space) at either end, control characters, folder separators and the
// characters other systems refuse in names (: * ? " < > |), so the files copy to any
// lab computer.
std::optional<std::string> ParticipantProblem(std::string_view participant);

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
