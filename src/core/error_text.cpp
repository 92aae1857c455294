#include "core/error_text.h"

namespace ponzo {

std::string ErrorBoxText(std::string_view message) {
    std::string text(message);
    if (message.empty()) return text;
    const auto last = static_cast<unsigned char>(message.back());
    // In UTF-8 a byte below 0x80 is a whole single-byte character; any other last
    // byte ends a multi-byte (Japanese) character, which always takes the stop.
    if (last <= 0x2E) return text;
    return text + ".";
}

std::string Masked(std::string_view text) {
    std::string masked;
    masked.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        masked += byte < 0x20 || byte == 0x7F ? '?' : c;
    }
    return masked;
}

std::string Quoted(std::string_view text) { return "'" + Masked(text) + "'"; }

std::string ApplicationTitle(std::string_view executablePath) {
    const auto slash = executablePath.find_last_of("/\\");
    std::string_view name =
        slash == std::string_view::npos ? executablePath : executablePath.substr(slash + 1);
    name = name.substr(0, name.find('.'));
    std::string title(name);
    for (std::size_t i = 1; i < title.size(); ++i) {
        const char c = title[i];
        if (c >= 'A' && c <= 'Z') title[i] = static_cast<char>(c - 'A' + 'a');
    }
    return title;
}

}  // namespace ponzo
