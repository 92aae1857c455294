#pragma once
// The names that become part of a file name: a participant ID (the start of a
// session's data file name, and of the browser's storage key and saved file) and a
// condition's name (the start of ponzo-render --batch's BMP files, and a session's
// conditions). Data files move between Linux, Windows and browsers, so a new name
// must be one that every one of them can hold; Windows' rules are the strictest, and
// they are the shared part of both rules. No file is touched: the WebAssembly build
// compiles this too.
#include <optional>
#include <string>
#include <string_view>

namespace ponzo {

// Why Windows cannot hold `name` in a file name, or nothing: a control character,
// one of < > : " / \ | ? *, a dot or space at the end (Windows drops them), or a
// device name (CON, PRN, AUX, NUL, COM1-9, LPT1-9 and COM/LPT with a superscript
// 1, 2 or 3), in any case, alone or before a dot. `subject` starts the message
// ("the participant", "name"); the name is shown quoted.
std::optional<std::string> WindowsNameProblem(std::string_view subject, std::string_view name);

// Why a participant text cannot be a participant ID, or nothing. Beyond the Windows
// rules: empty, longer than 64 bytes, not UTF-8, a leading dot or hyphen (a hidden
// file, an option) or = + @ (with the hyphen, what starts a spreadsheet's formula),
// an invisible format character anywhere (bidirectional controls, zero-width
// characters: an ID that looks like another), blanks (any Unicode white space) at
// either end.
std::optional<std::string> ParticipantProblem(std::string_view participant);

// Which condition names a table may hold. A table read for a new session or a batch
// takes only portable names. A table kept in a session's file was checked when that
// session started, perhaps under earlier rules; it is read with the rules every
// version has had (not empty, not . or .., no folder separator or control
// character), so that a session started before the Windows rules still resumes.
enum class NameRule { Portable, Kept };

// Why a name cannot name a condition or a --batch row, or nothing.
std::optional<std::string> ConditionNameProblem(std::string_view name, NameRule rule = NameRule::Portable);

}  // namespace ponzo
