// Bounded printf-style formatting, Windows-shaped. In the 16-bit formatter "%s" and "%c" take
// 16-bit strings and characters ("%hs"/"%S" and "%hc"/"%C" take 8-bit ones); "%ls", "%ws",
// "%lc" and "%wc" are 16-bit too. Integer length modifiers follow the same platform: "h", "hh",
// "l" (32-bit, like LONG and DWORD), "ll" and "I64" (64-bit), "I32", "I", "z", "t", "j"
// (pointer-sized / size_t / ptrdiff_t / intmax_t). "%n" is refused.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "platform/wintypes.h"

namespace plat {

constexpr HRESULT STRSAFE_E_INSUFFICIENT_BUFFER = static_cast<HRESULT>(0x8007007Au);
constexpr HRESULT STRSAFE_E_INVALID_PARAMETER = static_cast<HRESULT>(0x80070057u);

// Formats into out, which holds size characters including the terminator. Returns S_OK;
// STRSAFE_E_INSUFFICIENT_BUFFER when the output was cut (out then holds its first size - 1
// characters and a terminator); STRSAFE_E_INVALID_PARAMETER for a bad format or arguments (out
// then holds an empty string when size > 0).
HRESULT StringCchVPrintfW(WCHAR* out, std::size_t size, const WCHAR* format, va_list args);
HRESULT StringCchPrintfW(WCHAR* out, std::size_t size, const WCHAR* format, ...);
// The 8-bit form, on the C library's vsnprintf.
HRESULT StringCchVPrintfA(char* out, std::size_t size, const char* format, va_list args);
HRESULT StringCchPrintfA(char* out, std::size_t size, const char* format, ...);

}  // namespace plat
