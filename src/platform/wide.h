#pragma once
// UTF-8 inside ponzo, UTF-16 at Windows' calls.
#include <string>
#include <string_view>

namespace ponzo::platform {

std::wstring Wide(std::string_view utf8);
std::string Utf8(std::wstring_view wide);

}  // namespace ponzo::platform
