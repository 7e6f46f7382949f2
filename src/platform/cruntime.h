// C-runtime calls on 16-bit paths. Backslashes in paths become '/', so ".\name" is a file in
// the current directory.
#pragma once

#include <cstdio>
#include <string>

#include "platform/wintypes.h"

namespace plat {

std::string HostPath(const WCHAR* path);
// open(2) of the path with the given flags, close-on-exec, never as a controlling terminal; only
// a regular file (or a link to one) opens, then truncated when asked. A directory, FIFO or
// device gives -1 at once and is left untouched: the open does not wait for a FIFO's other end.
int OpenRegularFile(const WCHAR* path, int flags, bool truncate);
// fopen modes "r", "w", "a" with '+', 'b', 't', 'x'. Only regular files (or links to them) open;
// anything else gives NULL at once, untouched, without waiting for a FIFO's other end.
std::FILE* _wfopen(const WCHAR* path, const WCHAR* mode);

// --- 16-bit text streams ---
// Text is UTF-16 little-endian code units, two bytes each, no byte-order mark, no line-end
// translation (the C library's wchar_t is 32 bits here and is not used). fflush is the C one.

// Reads units until a line feed (kept), count - 1 units or the end of the file; a lone last
// byte becomes one unit of its value. NULL when nothing was read or on an error.
WCHAR* CrtFgetws(WCHAR* buffer, int count, std::FILE* stream);
// 1 when the whole text was written (an empty one too), -1 otherwise.
int CrtFputws(const WCHAR* text, std::FILE* stream);

}  // namespace plat
