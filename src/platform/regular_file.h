// A regular file read whole. The open does not block: a FIFO (whose open would wait for a writer
// for ever) or a device is refused before anything is read.
#pragma once

#include <cstddef>

#include "platform/wintypes.h"

namespace plat {

class RegularFile {
 public:
  // Opens path for reading; IsOpen is false when it cannot be opened or is not a regular file.
  explicit RegularFile(const WCHAR* path);
  ~RegularFile();
  RegularFile(const RegularFile&) = delete;
  RegularFile& operator=(const RegularFile&) = delete;

  bool IsOpen() const { return fd_ >= 0; }
  // Its size at the open.
  std::size_t Size() const { return size_; }
  // Reads Size() bytes into out: false on a read error or a file that shrank since the open.
  bool ReadAll(void* out);

 private:
  int fd_ = -1;
  std::size_t size_ = 0;
};

}  // namespace plat
