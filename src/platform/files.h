// File-system calls, Windows-shaped: the executable's own path, directories, files opened for
// writing, sizes and times, deletion and the directory search. Paths use backslashes or '/';
// backslashes become '/' (HostPath), so ".\Log\a.log" is Log/a.log in the current directory.
//
// Regular files have their own handle type, DiskFile, with a plain name of ours: CreateFileW of
// device.h opens devices only. WriteFile and CloseHandle are overloaded for it.
#pragma once

#include <cstdint>

#include "platform/device.h"
#include "platform/wintypes.h"

namespace plat {

using HMODULE = void*;

constexpr DWORD MAX_PATH = 260;

constexpr DWORD FILE_APPEND_DATA = 0x0004;

constexpr DWORD CREATE_NEW = 1;
constexpr DWORD CREATE_ALWAYS = 2;
constexpr DWORD OPEN_ALWAYS = 4;
constexpr DWORD TRUNCATE_EXISTING = 5;

constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x1;
constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x2;
constexpr DWORD FILE_ATTRIBUTE_SYSTEM = 0x4;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x20;
constexpr DWORD FILE_ATTRIBUTE_TEMPORARY = 0x100;
constexpr DWORD FILE_ATTRIBUTE_COMPRESSED = 0x800;

constexpr DWORD INVALID_FILE_SIZE = 0xFFFFFFFFu;

// 100-nanosecond intervals since 1 January 1601, UTC.
struct FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
};

// Between FILETIME and seconds since 1970 (whole seconds, rounded down).
std::int64_t FileTimeToUnixSeconds(const FILETIME& ft);
FILETIME UnixToFileTime(std::int64_t seconds, long nanoseconds);

struct WIN32_FIND_DATAW {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwOID;
  WCHAR cFileName[MAX_PATH];
};
using WIN32_FIND_DATA = WIN32_FIND_DATAW;

struct DiskFile;

struct FindObject;
using HFIND = FindObject*;
inline HFIND const INVALID_FIND_HANDLE = reinterpret_cast<HFIND>(~std::uintptr_t{0});

// With a NULL module: the path of the running executable (from /proc/self/exe), with '/'
// written as '\'. Returns the characters written without the terminator. A path that does not
// fit size - 1 characters is not cut: the buffer gets an empty string and the result is 0.
DWORD GetModuleFileNameW(HMODULE module, WCHAR* buffer, DWORD size);

// One level; fails (FALSE) when the directory exists or its parent does not.
BOOL CreateDirectoryW(const WCHAR* path, void* security);
// Files only: a directory is not removed.
BOOL DeleteFileW(const WCHAR* path);

// access: GENERIC_READ, GENERIC_WRITE and/or FILE_APPEND_DATA (every write goes to the end);
// creation: CREATE_NEW, CREATE_ALWAYS, OPEN_EXISTING, OPEN_ALWAYS, TRUNCATE_EXISTING. Others
// may read and write the file meanwhile, as POSIX always allows. Only regular files (or links to
// them) open: a directory, FIFO or device gives NULL at once, untouched, as does any other failure.
DiskFile* OpenDiskFile(const WCHAR* path, DWORD access, DWORD creation);
BOOL WriteFile(DiskFile* h, const void* data, DWORD count, DWORD* written, void* overlapped);
BOOL CloseHandle(DiskFile* h);
// Low 32 bits of the size; the high ones into *high when given. INVALID_FILE_SIZE on failure.
DWORD GetFileSize(DiskFile* h, DWORD* high);
// Linux records no creation time everywhere: it is the birth time where the file system keeps
// one (statx), else the last modification time. Any pointer may be NULL.
BOOL GetFileTime(DiskFile* h, FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite);
// The birth time alone: FALSE where the file system keeps none, so that a caller can tell a
// creation time that does not move from a modification time that every write moves.
BOOL GetFileBirthTime(DiskFile* h, FILETIME* birth);

// Directory search. The pattern's last component is a mask with '*' and '?' matched without
// regard to ASCII case, as Windows does; a mask ending in ".*" also matches names without a dot,
// so "*.*" lists everything ("." and ".." included). Names that do not fit cFileName are left
// out rather than cut. INVALID_FIND_HANDLE when the directory cannot be read or nothing matches.
HFIND FindFirstFileW(const WCHAR* pattern, WIN32_FIND_DATAW* data);
BOOL FindNextFileW(HFIND h, WIN32_FIND_DATAW* data);
BOOL FindClose(HFIND h);

// The mask rule of the search, for tests of its own.
bool MatchesFileMask(const WCHAR* mask, const WCHAR* name);

}  // namespace plat
