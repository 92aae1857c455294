#pragma once
// Texts derived for the error box and the task bar.
#include <string>
#include <string_view>

namespace ponzo {

// The error box text: the message plus a full stop, unless the message is empty or
// ends in a single-byte character up to '.' (a control character, blank or the
// punctuation '!' to '.'). A message ending in a Japanese character always gets one.
std::string ErrorBoxText(std::string_view message);

// Outside text for a message: each control character shown as '?' so nothing read
// from a file or command line drives the terminal.
std::string Masked(std::string_view text);
// The same, in single quotes.
std::string Quoted(std::string_view text);

// The application title from the executable's path: the file name without its
// folder, cut before its first dot, every character after the first in lower case.
std::string ApplicationTitle(std::string_view executablePath);

}  // namespace ponzo
