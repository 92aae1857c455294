/*
 * Converts strings by calling Windows twice, first for the size and then for the characters, and
 * reads a window's text into a string cut to what was copied.
 */
#pragma once
// UTF-8 inside ponzo, UTF-16 at Win32's calls.
#include <windows.h>

#include <string>
#include <string_view>

namespace ponzo::win {

inline std::wstring Wide(std::string_view utf8) {
    if (utf8.empty()) return {};
    // The length is given explicitly, so n counts no terminating null: the two bytes of "é" give
    // 1.
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
    return wide;
}

inline std::string Utf8(std::wstring_view wide) {
    if (wide.empty()) return {};
    const int n =
        ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), n, nullptr, nullptr);
    return utf8;
}

inline std::wstring WindowText(HWND hwnd) {
    const int length = ::GetWindowTextLengthW(hwnd);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    // The extra place held the terminating null; resizing to the returned count drops it.
    text.resize(static_cast<std::size_t>(::GetWindowTextW(hwnd, text.data(), length + 1)));
    return text;
}

}  // namespace ponzo::win
