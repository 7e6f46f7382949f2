// File-system calls on POSIX.
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/cruntime.h"
#include "platform/seams.h"
#include "platform/utf.h"

namespace plat {

// An open file descriptor behind a heap object: OpenDiskFile creates it, and CloseHandle closes
// the descriptor and deletes the object, so the pointer must not be used after that.
struct DiskFile {
  int fd = -1;
};

// State of one search, owned by the caller from FindFirstFileW until FindClose. The position lives
// inside dir, so each step simply carries on from the last entry read.
struct FindObject {
  DIR* dir = nullptr;
  std::string directory;  // host path of the listed directory, ending in '/'
  std::u16string mask;
};

namespace {

bool g_moduleOverride = false;
bool g_hideBirthTimes = false;
std::u16string g_modulePath;

// In 100-ns ticks this is 116444736000000000, the FILETIME of 1 January 1970.
constexpr std::int64_t kEpochDifference = 11644473600LL;  // seconds from 1601 to 1970

bool Valid(const DiskFile* h) { return h != nullptr && h->fd >= 0; }
// The sentinel is an all-ones pointer, so it must be ruled out before h->dir is read.
bool Valid(HFIND h) { return h != nullptr && h != INVALID_FIND_HANDLE && h->dir != nullptr; }

char16_t Fold(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

// '*' and '?' with backtracking over the last '*'; no recursion, linear memory.
bool Match(const char16_t* m, std::size_t mn, const char16_t* s, std::size_t sn) {
  // star and mark remember the last '*' and where its run of characters ends. With "*ab" against
  // "aab", 'a' matches, then 'b' fails on the second 'a'; the star takes one more character (mark
  // becomes 1) and "ab" matches the rest.
  std::size_t i = 0, j = 0, star = std::u16string::npos, mark = 0;
  while (j < sn) {
    if (i < mn && (m[i] == u'?' || Fold(m[i]) == Fold(s[j]))) {
      ++i;
      ++j;
    } else if (i < mn && m[i] == u'*') {
      star = i++;
      mark = j;
    } else if (star != std::u16string::npos) {
      i = star + 1;
      j = ++mark;
    } else {
      return false;
    }
  }
  while (i < mn && m[i] == u'*') ++i;
  // The name is used up here, so any mask character left besides trailing stars means no match.
  return i == mn;
}

FILETIME FromTimespec(const struct statx_timestamp& t) {
  return UnixToFileTime(t.tv_sec, static_cast<long>(t.tv_nsec));
}

struct Times {
  FILETIME creation, access, write;
  bool birth;  // creation is a birth time, not the modification time
};

// Takes either a path or, with an empty path and AT_EMPTY_PATH, the open descriptor in dirfd. On
// failure neither out nor sx is touched.
bool StatTimes(int dirfd, const char* path, int flags, Times* out, struct statx* sx) {
  struct statx s {};
  if (statx(dirfd, path, flags, STATX_BASIC_STATS | STATX_BTIME, &s) != 0) return false;
  out->access = FromTimespec(s.stx_atime);
  out->write = FromTimespec(s.stx_mtime);
  // The kernel sets STATX_BTIME in the returned mask only when it filled in a birth time, so
  // asking for it is not enough.
  out->birth = (s.stx_mask & STATX_BTIME) != 0 && !g_hideBirthTimes;
  out->creation = out->birth ? FromTimespec(s.stx_btime) : out->write;
  if (sx) *sx = s;
  return true;
}

// Fills the record for one directory entry; false when it cannot be described.
bool Describe(FindObject& f, const char* name, WIN32_FIND_DATAW* data) {
  const std::u16string wide = Utf8ToUtf16(name);
  // cFileName needs room for the terminator, so the longest name accepted is 259 UTF-16 units.
  if (wide.size() >= MAX_PATH) return false;
  if (!MatchesFileMask(f.mask.c_str(), wide.c_str())) return false;
  const std::string path = f.directory + name;
  Times t{};
  struct statx s {};
  // A dangling link is described as itself.
  if (!StatTimes(AT_FDCWD, path.c_str(), 0, &t, &s) && !StatTimes(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, &t, &s))
    return false;
  DWORD attributes = 0;
  if (S_ISDIR(s.stx_mode)) attributes |= FILE_ATTRIBUTE_DIRECTORY;
  // Judged by the owner's write bit alone, not by whether this process could write the file.
  if ((s.stx_mode & S_IWUSR) == 0) attributes |= FILE_ATTRIBUTE_READONLY;
  if (name[0] == '.' && std::string(name) != "." && std::string(name) != "..") attributes |= FILE_ATTRIBUTE_HIDDEN;
  // NORMAL stands only by itself; a directory named ".cache" gets DIRECTORY and HIDDEN, 0x12.
  if (attributes == 0) attributes = FILE_ATTRIBUTE_NORMAL;
  data->dwFileAttributes = attributes;
  data->ftCreationTime = t.creation;
  data->ftLastAccessTime = t.access;
  data->ftLastWriteTime = t.write;
  // A file of 5 GiB (0x140000000 bytes) gives 1 in the high half and 0x40000000 in the low half.
  data->nFileSizeHigh = static_cast<DWORD>(s.stx_size >> 32);
  data->nFileSizeLow = static_cast<DWORD>(s.stx_size);
  data->dwOID = 0;
  std::size_t k = 0;
  for (; k < wide.size(); ++k) data->cFileName[k] = wide[k];
  data->cFileName[k] = 0;
  return true;
}

// Skips entries that Describe rejects, in whatever order readdir gives them. Describe writes to
// data only after its checks pass, so data is unchanged when this returns false.
bool ReadNext(FindObject& f, WIN32_FIND_DATAW* data) {
  for (;;) {
    errno = 0;
    const dirent* e = readdir(f.dir);
    if (e == nullptr) return false;
    if (Describe(f, e->d_name, data)) return true;
  }
}

}  // namespace

std::int64_t FileTimeToUnixSeconds(const FILETIME& ft) {
  const std::uint64_t v = (static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  // The division is unsigned and the subtraction signed, so times between 1601 and 1970 come out
  // negative.
  return static_cast<std::int64_t>(v / 10000000ull) - kEpochDifference;
}

FILETIME UnixToFileTime(std::int64_t seconds, long nanoseconds) {
  // Anything below 100 ns is dropped: 250 ns adds 2 ticks.
  const std::uint64_t v = static_cast<std::uint64_t>(seconds + kEpochDifference) * 10000000ull +
                          static_cast<std::uint64_t>(nanoseconds / 100);
  return FILETIME{static_cast<DWORD>(v), static_cast<DWORD>(v >> 32)};
}

DWORD GetModuleFileNameW(HMODULE module, WCHAR* buffer, DWORD size) {
  if (buffer == nullptr || size == 0) return 0;
  buffer[0] = 0;
  if (module != nullptr) return 0;  // only the executable is ever asked for
  std::u16string wide;
  if (g_moduleOverride) {
    wide = g_modulePath;
  } else {
    char path[4096];
    // readlink adds no terminator, so one byte of the buffer is held back for it.
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return 0;
    path[n] = 0;
    wide = Utf8ToUtf16(path);
  }
  if (wide.empty()) return 0;
  // size counts the terminator: a path of 10 characters needs a size of at least 11.
  if (wide.size() + 1 > size) return 0;
  for (std::size_t i = 0; i < wide.size(); ++i) buffer[i] = wide[i] == u'/' ? u'\\' : wide[i];
  buffer[wide.size()] = 0;
  return static_cast<DWORD>(wide.size());
}

namespace test {
void SetModuleFileName(const WCHAR* path) {
  // A null path switches the override off, and the real executable path is reported again.
  g_moduleOverride = path != nullptr;
  g_modulePath = path ? path : u"";
}
void HideBirthTimes(bool hide) { g_hideBirthTimes = hide; }
}  // namespace test

BOOL CreateDirectoryW(const WCHAR* path, void*) {
  if (path == nullptr) return FALSE;
  return mkdir(HostPath(path).c_str(), 0777) == 0 ? TRUE : FALSE;
}

BOOL DeleteFileW(const WCHAR* path) {
  if (path == nullptr) return FALSE;
  return unlink(HostPath(path).c_str()) == 0 ? TRUE : FALSE;
}

DiskFile* OpenDiskFile(const WCHAR* path, DWORD access, DWORD creation) {
  if (path == nullptr) return nullptr;
  const bool read = (access & GENERIC_READ) != 0;
  const bool write = (access & (GENERIC_WRITE | FILE_APPEND_DATA)) != 0;
  int flags = read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY;
  // Append mode applies only without GENERIC_WRITE; with both bits set, writes go to the current
  // file position.
  if ((access & FILE_APPEND_DATA) != 0 && (access & GENERIC_WRITE) == 0) flags |= O_APPEND;
  bool truncate = false;  // done once the file is known to be a regular one
  switch (creation) {
    case CREATE_NEW: flags |= O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS:
      flags |= O_CREAT;
      truncate = true;
      break;
    case OPEN_EXISTING: break;
    case OPEN_ALWAYS: flags |= O_CREAT; break;
    // No O_CREAT here, unlike CREATE_ALWAYS, so this mode does not ask for a missing file to be
    // made.
    case TRUNCATE_EXISTING: truncate = true; break;
    default: return nullptr;
  }
  const int fd = OpenRegularFile(path, flags, truncate);
  if (fd < 0) return nullptr;
  auto* h = new DiskFile;
  h->fd = fd;
  return h;
}

BOOL WriteFile(DiskFile* h, const void* data, DWORD count, DWORD* written, void*) {
  if (written) *written = 0;
  if (!Valid(h) || (data == nullptr && count != 0)) return FALSE;
  const auto* p = static_cast<const unsigned char*>(data);
  DWORD done = 0;
  // write may take fewer bytes than asked, so the loop goes on from done. A signal before any byte
  // is written causes a retry; on other failures *written tells how much got out.
  while (done < count) {
    const ssize_t n = write(h->fd, p + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (written) *written = done;
      return FALSE;
    }
    done += static_cast<DWORD>(n);
  }
  if (written) *written = done;
  return TRUE;
}

BOOL CloseHandle(DiskFile* h) {
  if (!Valid(h)) return FALSE;
  close(h->fd);
  delete h;
  return TRUE;
}

DWORD GetFileSize(DiskFile* h, DWORD* high) {
  struct stat st {};
  // On failure *high keeps its old value.
  if (!Valid(h) || fstat(h->fd, &st) != 0) return INVALID_FILE_SIZE;
  const auto size = static_cast<std::uint64_t>(st.st_size);
  if (high) *high = static_cast<DWORD>(size >> 32);
  return static_cast<DWORD>(size);
}

BOOL GetFileTime(DiskFile* h, FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite) {
  if (!Valid(h)) return FALSE;
  Times t{};
  if (!StatTimes(h->fd, "", AT_EMPTY_PATH, &t, nullptr)) return FALSE;
  if (creation) *creation = t.creation;
  if (lastAccess) *lastAccess = t.access;
  if (lastWrite) *lastWrite = t.write;
  return TRUE;
}

BOOL GetFileBirthTime(DiskFile* h, FILETIME* birth) {
  Times t{};
  // t.birth separates a real birth time from the modification time that StatTimes puts in creation
  // as a fallback.
  if (!Valid(h) || !StatTimes(h->fd, "", AT_EMPTY_PATH, &t, nullptr) || !t.birth) return FALSE;
  if (birth) *birth = t.creation;
  return TRUE;
}

bool MatchesFileMask(const WCHAR* mask, const WCHAR* name) {
  if (mask == nullptr || name == nullptr) return false;
  // "*.*" against "README" fails the first match for want of a dot, then succeeds as "*". "a.*"
  // takes "a" in the same way, but not "ab".
  std::u16string m(mask), n(name);
  if (Match(m.data(), m.size(), n.data(), n.size())) return true;
  // "name.*" also takes "name": Windows treats the dot as optional there.
  if (m.size() >= 2 && m.compare(m.size() - 2, 2, u".*") == 0 && n.find(u'.') == std::u16string::npos)
    return Match(m.data(), m.size() - 2, n.data(), n.size());
  return false;
}

HFIND FindFirstFileW(const WCHAR* pattern, WIN32_FIND_DATAW* data) {
  if (pattern == nullptr || data == nullptr) return INVALID_FIND_HANDLE;
  const std::string host = HostPath(pattern);
  const std::size_t slash = host.rfind('/');
  // The slash stays with the directory, so "Log\*.txt" splits into "Log/" and "*.txt", and a file
  // in the root keeps "/". Wildcards count only in the last component.
  std::string directory = slash == std::string::npos ? std::string("./") : host.substr(0, slash + 1);
  const std::string mask = slash == std::string::npos ? host : host.substr(slash + 1);
  if (mask.empty()) return INVALID_FIND_HANDLE;
  DIR* dir = opendir(directory.c_str());
  if (dir == nullptr) return INVALID_FIND_HANDLE;
  auto* f = new FindObject;
  f->dir = dir;
  f->directory = directory;
  f->mask = Utf8ToUtf16(mask.c_str());
  // The first match is fetched before the handle is handed out. With none, the caller gets nothing
  // to close, so the directory and the object are released here.
  if (!ReadNext(*f, data)) {
    closedir(dir);
    delete f;
    return INVALID_FIND_HANDLE;
  }
  return f;
}

BOOL FindNextFileW(HFIND h, WIN32_FIND_DATAW* data) {
  if (!Valid(h) || data == nullptr) return FALSE;
  // FALSE at the end of the listing leaves the handle open; FindClose is still needed.
  return ReadNext(*h, data) ? TRUE : FALSE;
}

BOOL FindClose(HFIND h) {
  if (!Valid(h)) return FALSE;
  closedir(h->dir);
  delete h;
  return TRUE;
}

}  // namespace plat
