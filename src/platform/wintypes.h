// Basic Windows-shaped types used by the library's own code. The platform layer maps them
// onto POSIX; nothing outside src/platform/ depends on the host OS.
#pragma once

#include <cstddef>
#include <cstdint>

// Macros, as Windows has them: C libraries such as the JPEG library define the same two with the
// same values under the same guard, so whichever header comes first, both agree.
#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

namespace plat {

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using LONG = std::int32_t;
using UINT = std::uint32_t;
using BOOL = std::int32_t;
using HRESULT = std::int32_t;
using WCHAR = char16_t;
using LPCWSTR = const WCHAR*;
using LPWSTR = WCHAR*;
using LPCSTR = const char*;
using LPSTR = char*;

constexpr HRESULT S_OK = 0;
constexpr DWORD MAXDWORD = 0xFFFFFFFFu;

// Characters before the first zero; a NULL text has none.
template <class C>
std::size_t TextLength(const C* s) {
  if (s == nullptr) return 0;
  std::size_t n = 0;
  while (s[n] != 0) ++n;
  return n;
}

// Opaque device handle; INVALID_HANDLE_VALUE marks a failed open, as on Windows.
struct DeviceObject;
using HANDLE = DeviceObject*;
inline HANDLE const INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(~std::uintptr_t{0});

}  // namespace plat
