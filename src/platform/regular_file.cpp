/*
 * Opens a file, takes its size from the same descriptor, and later reads exactly that many bytes;
 * a failed open leaves fd_ at -1, which ReadAll and the destructor check.
 */
#include "platform/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/cruntime.h"

namespace plat {

RegularFile::RegularFile(const WCHAR* path) {
  const int fd = OpenRegularFile(path, O_RDONLY, false);
  if (fd < 0) return;
  struct stat st {};
  if (fstat(fd, &st) != 0 || st.st_size < 0 || static_cast<unsigned long long>(st.st_size) > SIZE_MAX) {
    close(fd);
    return;
  }
  fd_ = fd;
  size_ = static_cast<std::size_t>(st.st_size);
}

RegularFile::~RegularFile() {
  if (fd_ >= 0) close(fd_);
}

bool RegularFile::ReadAll(void* out) {
  if (fd_ < 0) return false;
  auto* p = static_cast<unsigned char*>(out);
  std::size_t got = 0;
  while (got < size_) {
    // read may return fewer bytes than asked, so the loop goes on from got. Nothing rewinds the
    // descriptor: a second ReadAll would start where the first stopped.
    const ssize_t n = read(fd_, p + got, size_ - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;  // an error, or the file shrank while it was read
    got += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace plat
