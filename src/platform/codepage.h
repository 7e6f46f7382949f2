// Code-page conversion between UTF-16 and 8-bit/DBCS code pages, Windows-shaped.
#pragma once

#include "platform/wintypes.h"

namespace plat {

constexpr UINT CP_ACP = 0;
constexpr DWORD WC_COMPOSITECHECK = 0x00000200;

// The Windows ANSI code page for the language of the current LC_CTYPE locale (1252 otherwise).
UINT GetACP();

// length -1 means up to and including the terminating zero. With outSize 0 the bytes needed are
// returned. Returns 0 on failure (unknown code page, too small a buffer).
int WideCharToMultiByte(UINT codePage, DWORD flags, const WCHAR* text, int length, char* out, int outSize,
                        const char* defaultChar, BOOL* usedDefault);
int MultiByteToWideChar(UINT codePage, DWORD flags, const char* text, int length, WCHAR* out, int outSize);

}  // namespace plat
