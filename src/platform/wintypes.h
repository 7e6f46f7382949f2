// Basic Windows-shaped types used by the library's own code. The platform layer maps them
// onto POSIX; nothing outside src/platform/ depends on the host OS.
#pragma once

#include <cstddef>
#include <cstdint>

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

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;
constexpr HRESULT S_OK = 0;
constexpr DWORD MAXDWORD = 0xFFFFFFFFu;

// Opaque device handle; INVALID_HANDLE_VALUE marks a failed open, as on Windows.
struct DeviceObject;
using HANDLE = DeviceObject*;
inline HANDLE const INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(~std::uintptr_t{0});

}  // namespace plat
