// Code-page conversion between UTF-16 and 8-bit/DBCS code pages, Windows-shaped.
#pragma once

#include "platform/wintypes.h"

namespace plat {

constexpr UINT CP_ACP = 0;
constexpr UINT CP_THREAD_ACP = 3;
constexpr UINT CP_UTF8 = 65001;
constexpr DWORD WC_COMPOSITECHECK = 0x00000200;
constexpr DWORD MB_ERR_INVALID_CHARS = 0x00000008;

// The Windows ANSI code page for the language of the current LC_CTYPE locale (1252 otherwise).
UINT GetACP();
// The mapping behind GetACP, from a locale name such as "ru_RU.UTF-8" (NULL or "" give 1252).
UINT AnsiCodePageForLocale(const char* localeName);

// length -1 means up to and including the terminating zero. With outSize 0 the bytes needed are
// returned. Returns 0 on failure (unknown code page, too small a buffer).
// A character the code page lacks becomes *defaultChar, or '?' when defaultChar is NULL (UTF-8
// uses U+FFFD); *usedDefault tells whether that happened. WC_COMPOSITECHECK composes a base
// character and following combining marks where the code page has the precomposed character.
int WideCharToMultiByte(UINT codePage, DWORD flags, const WCHAR* text, int length, char* out, int outSize,
                        const char* defaultChar, BOOL* usedDefault);
// MB_ERR_INVALID_CHARS makes an undecodable byte sequence fail the call.
int MultiByteToWideChar(UINT codePage, DWORD flags, const char* text, int length, WCHAR* out, int outSize);

}  // namespace plat
