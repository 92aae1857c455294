#pragma once
// UTF-8 inside ponzo, UTF-16 at Win32's calls.
#include <windows.h>

#include <string>

#include "platform/wide.h"

namespace ponzo::win {

using platform::Utf8;
using platform::Wide;

inline std::wstring WindowText(HWND hwnd) {
    const int length = ::GetWindowTextLengthW(hwnd);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    // The extra place held the terminating null; resizing to the returned count drops it.
    text.resize(static_cast<std::size_t>(::GetWindowTextW(hwnd, text.data(), length + 1)));
    return text;
}

}  // namespace ponzo::win
