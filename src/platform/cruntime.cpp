/*
 * Opens files named by 16-bit paths and moves 16-bit text through C streams. _wfopen translates
 * the mode into open flags, OpenRegularFile opens and checks the descriptor, and fdopen wraps it.
 * CrtFgetws and CrtFputws exchange units low byte first, with no newline or encoding conversion.
 */
#include "platform/cruntime.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/utf.h"

namespace plat {

std::string HostPath(const WCHAR* path) {
  std::string p = Utf16ToUtf8(path);
  for (char& c : p)
    if (c == '\\') c = '/';
  return p;
}

int OpenRegularFile(const WCHAR* path, int flags, bool truncate) {
  if (path == nullptr) return -1;
  const std::string p = HostPath(path);
  int fd;
  do {
    // O_NONBLOCK keeps the open itself from hanging on a FIFO; it is cleared once the file proves
    // regular.
    fd = open(p.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  // Only regular files count as files: a directory would open and measure 2^63-1 bytes, a FIFO
  // or a device would block or take the bytes.
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    // Saved first because close may overwrite errno.
    const int error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    close(fd);
    errno = error;
    return -1;
  }
  // Truncation waits until the file is known to be regular, which is why _wfopen passes no
  // O_TRUNC.
  if ((truncate && ftruncate(fd, 0) != 0) || fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

std::FILE* _wfopen(const WCHAR* path, const WCHAR* mode) {
  if (path == nullptr || mode == nullptr) return nullptr;
  // "r", "w" or "a", then any of '+', 'b', 't' and 'x'; the rest (as ",ccs=") is not ours.
  const WCHAR kind = mode[0];
  if (kind != u'r' && kind != u'w' && kind != u'a') {
    errno = EINVAL;
    return nullptr;
  }
  int flags = kind == u'r' ? 0 : kind == u'w' ? O_CREAT : O_CREAT | O_APPEND;
  bool update = false;
  for (const WCHAR* m = mode + 1; *m != 0 && *m != u','; ++m) {
    if (*m == u'+') update = true;
    if (*m == u'x') flags |= O_EXCL;
  }
  flags |= update ? O_RDWR : kind == u'r' ? O_RDONLY : O_WRONLY;
  const int fd = OpenRegularFile(path, flags, kind == u'w');
  if (fd < 0) return nullptr;
  const char streamMode[3] = {static_cast<char>(kind), update ? '+' : '\0', '\0'};
  std::FILE* f = fdopen(fd, streamMode);
  // On success the stream owns the descriptor, and fclose closes it.
  if (f == nullptr) close(fd);
  return f;
}

// --- 16-bit text streams ---

WCHAR* CrtFgetws(WCHAR* buffer, int count, std::FILE* stream) {
  if (buffer == nullptr || count <= 0 || stream == nullptr) return nullptr;
  int n = 0;
  // One slot stays free for the terminator, so a count of 1 reads nothing and returns null.
  while (n < count - 1) {
    const int lo = std::getc(stream);
    if (lo == EOF) break;
    const int hi = std::getc(stream);
    // Bytes 0x41 0x04 give 0x0441; a lone last byte becomes a unit by itself and ends the read.
    const WCHAR unit = static_cast<WCHAR>(hi == EOF ? lo : (lo | (hi << 8)));
    buffer[n++] = unit;
    if (hi == EOF || unit == u'\n') break;
  }
  buffer[n] = 0;
  if (n == 0 || std::ferror(stream)) return nullptr;
  return buffer;
}

int CrtFputws(const WCHAR* text, std::FILE* stream) {
  if (text == nullptr || stream == nullptr) return -1;
  unsigned char pair[2];
  for (; *text != 0; ++text) {
    pair[0] = static_cast<unsigned char>(*text & 0xFF);
    pair[1] = static_cast<unsigned char>(*text >> 8);
    if (std::fwrite(pair, 1, 2, stream) != 2) return -1;
  }
  return 1;
}

}  // namespace plat
