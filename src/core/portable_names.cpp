#include "core/portable_names.h"

#include "core/error_text.h"
#include "core/utf8.h"

namespace ponzo {
namespace {

bool IsControl(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameLetters(std::string_view text, std::string_view upper) {
    if (text.size() != upper.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (Upper(text[i]) != upper[i]) return false;
    return true;
}

// Whether Windows takes `stem` (a name up to its first dot) for a device: it ignores
// spaces before the dot, and case.
bool IsDeviceName(std::string_view stem) {
    while (stem.ends_with(' ')) stem.remove_suffix(1);
    for (const std::string_view device : {"CON", "PRN", "AUX", "NUL"})
        if (SameLetters(stem, device)) return true;
    if (stem.size() < 4 || !(SameLetters(stem.substr(0, 3), "COM") || SameLetters(stem.substr(0, 3), "LPT")))
        return false;
    const std::string_view number = stem.substr(3);
    if (number.size() == 1) return number[0] >= '1' && number[0] <= '9';
    // Windows counts ¹ ² ³ (Latin-1's superscripts) as digits here too.
    return number == "\u00B9" || number == "\u00B2" || number == "\u00B3";
}

// Unicode's White_Space characters (the same as Qt's QChar::isSpace).
bool IsBlank(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Characters that change how text around them shows, or show as nothing: the
// bidirectional controls (a right-to-left override makes "P01\u202Efdp.exe" look like
// another name), the zero-width characters and the other invisible format
// characters. Two IDs that look the same must be the same ID.
bool IsFormatCharacter(char32_t c) {
    return c == 0x00AD || c == 0x061C || c == 0x180E || (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2060 && c <= 0x2064) || (c >= 0x2066 && c <= 0x206F) || c == 0xFEFF || (c >= 0xFFF9 && c <= 0xFFFB) ||
           (c >= 0x1D173 && c <= 0x1D17A) || (c >= 0xE0000 && c <= 0xE007F);
}

// U+XXXX, with at least four hexadecimal digits.
std::string CodePointName(char32_t c) {
    std::string digits;
    for (; c != 0 || digits.size() < 4; c >>= 4) digits.insert(digits.begin(), "0123456789ABCDEF"[c & 0xF]);
    return "U+" + digits;
}

// The code point a valid UTF-8 sequence of `size` bytes holds.
char32_t Decode(std::string_view bytes) {
    const auto lead = static_cast<unsigned char>(bytes[0]);
    if (bytes.size() == 1) return lead;
    char32_t c = lead & (0x7F >> bytes.size());
    for (std::size_t i = 1; i < bytes.size(); ++i) c = (c << 6) | (static_cast<unsigned char>(bytes[i]) & 0x3F);
    return c;
}

// The size of the UTF-8 sequence that starts with `lead`.
std::size_t SequenceSize(unsigned char lead) { return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4; }

// The first and last code points of valid, non-empty UTF-8 text.
char32_t First(std::string_view text) { return Decode(text.substr(0, SequenceSize(static_cast<unsigned char>(text[0])))); }
char32_t Last(std::string_view text) {
    std::size_t start = text.size() - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    return Decode(text.substr(start));
}

}  // namespace

std::optional<std::string> WindowsNameProblem(std::string_view subject, std::string_view name) {
    const std::string what = std::string(subject) + " " + Quoted(name);
    for (const char c : name) {
        if (IsControl(c)) return what + " contains a control character";
        if (std::string_view("<>:\"/\\|?*").find(c) != std::string_view::npos)
            return what + " contains '" + c + "', which a file name cannot hold";
    }
    if (name.ends_with('.') || name.ends_with(' '))
        return what + " ends with '" + name.back() + "', which Windows drops from the end of a file name";
    const std::string_view stem = name.substr(0, name.find('.'));
    if (IsDeviceName(stem)) {
        if (stem.size() == name.size()) return what + " is a device name on Windows, which no file can take";
        return what + " starts with " + Quoted(stem) + ", a device name on Windows, which no file can take";
    }
    return std::nullopt;
}

std::optional<std::string> ParticipantProblem(std::string_view p) {
    if (p.empty()) return "the participant is empty";
    if (p.size() > 64) return "the participant is longer than 64 bytes";
    // Not quoted: its bytes would reach the terminal as they are.
    if (!IsUtf8(p)) return "the participant is not UTF-8 text";
    // A dot: a hidden file; a hyphen: an option. = + - @ start a formula in a
    // spreadsheet, which the ID's cell in a data file must never be.
    if (std::string_view(".-=+@").find(p.front()) != std::string_view::npos)
        return "the participant " + Quoted(p) + " starts with '" + p.front() + "'";
    for (std::size_t i = 0; i < p.size();) {
        const std::size_t size = SequenceSize(static_cast<unsigned char>(p[i]));
        const char32_t c = Decode(p.substr(i, size));
        if (IsFormatCharacter(c)) {
            // Not quoted: the character would reorder or hide what the terminal shows.
            return "the participant contains an invisible format character (" + CodePointName(c) +
                   "), which makes it look like another ID";
        }
        i += size;
    }
    // Any Unicode blank, such as the ideographic space a Japanese input method types.
    if (IsBlank(First(p)) || IsBlank(Last(p)))
        return "the participant " + Quoted(p) + " starts or ends with a blank";
    return WindowsNameProblem("the participant", p);
}

std::optional<std::string> ConditionNameProblem(std::string_view name, NameRule rule) {
    if (name.empty()) return "empty name";
    if (name == "." || name == "..") return "name " + Quoted(name) + " is not a file name";
    for (const char c : name) {
        // A backslash would become a folder separator in a Windows-form folder.
        if (c == '/' || c == '\\') return "name " + Quoted(name) + " contains a folder separator";
        if (IsControl(c)) return "name " + Quoted(name) + " contains a control character";
    }
    if (rule == NameRule::Kept) return std::nullopt;
    return WindowsNameProblem("name", name);
}

}  // namespace ponzo
