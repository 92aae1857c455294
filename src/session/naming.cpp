#include "session/naming.h"

#include <cstdio>
#include <ctime>

#include "core/error_text.h"
#include "core/utf8.h"
#include "platform/local_time.h"

namespace ponzo::session {
namespace {

// Unicode's White_Space characters (the same as Qt's QChar::isSpace).
bool IsBlank(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// The code point a valid UTF-8 sequence of `size` bytes holds.
char32_t Decode(std::string_view bytes) {
    const auto lead = static_cast<unsigned char>(bytes[0]);
    if (bytes.size() == 1) return lead;
    char32_t c = lead & (0x7F >> bytes.size());
    for (std::size_t i = 1; i < bytes.size(); ++i) c = (c << 6) | (static_cast<unsigned char>(bytes[i]) & 0x3F);
    return c;
}

// The first and last code points of valid, non-empty UTF-8 text.
char32_t First(std::string_view text) {
    const auto lead = static_cast<unsigned char>(text[0]);
    const std::size_t size = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    return Decode(text.substr(0, size));
}
char32_t Last(std::string_view text) {
    std::size_t start = text.size() - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    return Decode(text.substr(start));
}

}  // namespace

std::optional<std::string> ParticipantProblem(std::string_view p) {
    if (p.empty()) return "the participant is empty";
    if (p.size() > 64) return "the participant is longer than 64 bytes";
    // Not quoted: its bytes would reach the terminal as they are.
    if (!IsUtf8(p)) return "the participant is not UTF-8 text";
    if (p.front() == '.' || p.front() == '-')
        return "the participant " + Quoted(p) + " starts with '" + p.front() + "'";
    // Any Unicode blank, such as the ideographic space a Japanese input method types.
    if (IsBlank(First(p)) || IsBlank(Last(p)))
        return "the participant " + Quoted(p) + " starts or ends with a blank";
    for (const char c : p) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) return "the participant " + Quoted(p) + " contains a control character";
        if (std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos)
            return "the participant " + Quoted(p) + " contains '" + c + "', which a file name cannot hold";
    }
    return std::nullopt;
}

Stamp LocalStamp(std::chrono::system_clock::time_point when) {
    using namespace std::chrono;
    const auto ms = duration_cast<milliseconds>(when.time_since_epoch()).count();
    std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    long millis = static_cast<long>(ms % 1000);
    if (millis < 0) {
        millis += 1000;
        --seconds;
    }
    const platform::LocalTime now = platform::ToLocalTime(seconds);
    const std::tm& local = now.fields;
    const long offset = now.utcOffsetMinutes;
    const long offsetAbs = offset < 0 ? -offset : offset;
    char iso[64], file[32];
    std::snprintf(iso, sizeof iso, "%04d-%02d-%02dT%02d:%02d:%02d.%03ld%c%02ld:%02ld", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, millis,
                  offset < 0 ? '-' : '+', offsetAbs / 60, offsetAbs % 60);
    std::snprintf(file, sizeof file, "%04d%02d%02d_%02d%02d%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return {iso, file};
}

std::string DataBaseName(std::string_view participant, int session, const Stamp& start) {
    return std::string(participant) + "_s" + std::to_string(session) + "_" + start.file;
}

}  // namespace ponzo::session
