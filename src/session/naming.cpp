/*
 * Formats a moment as local time in two forms, a precise one with the UTC offset and a compact one
 * for file names, and builds a session's base name from the latter.
 */
#include "session/naming.h"

#include <cstdio>
#include <ctime>

#include "platform/local_time.h"

namespace ponzo::session {

Stamp LocalStamp(std::chrono::system_clock::time_point when) {
    using namespace std::chrono;
    const auto ms = duration_cast<milliseconds>(when.time_since_epoch()).count();
    std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    long millis = static_cast<long>(ms % 1000);
    // Division truncates toward zero, so times before 1970 leave a negative remainder: -1 ms
    // becomes second -1 and 999 ms.
    if (millis < 0) {
        millis += 1000;
        --seconds;
    }
    const platform::LocalTime now = platform::ToLocalTime(seconds);
    const std::tm& local = now.fields;
    const long offset = now.utcOffsetMinutes;
    // The sign is printed separately, so -90 minutes gives -01:30.
    const long offsetAbs = offset < 0 ? -offset : offset;
    char iso[64], file[32];
    std::snprintf(iso, sizeof iso, "%04d-%02d-%02dT%02d:%02d:%02d.%03ld%c%02ld:%02ld", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, millis,
                  offset < 0 ? '-' : '+', offsetAbs / 60, offsetAbs % 60);
    std::snprintf(file, sizeof file, "%04d%02d%02d_%02d%02d%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return {iso, file};
}

// Starts within the same second share a name if participant and session match.
std::string DataBaseName(std::string_view participant, int session, const Stamp& start) {
    return std::string(participant) + "_s" + std::to_string(session) + "_" + start.file;
}

}  // namespace ponzo::session
