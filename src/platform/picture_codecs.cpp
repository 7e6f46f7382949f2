/*
 * Loads picture files into wiped-on-release buffers, recognises their format and passes them to
 * the matching decoder, which feeds the caller's sink. The buffers go through AllocateRow, so
 * running out of memory becomes a false return instead of an exception.
 */
#include "platform/picture_codecs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "platform/cruntime.h"
#include "platform/seams.h"

namespace plat::codec {

Format Sniff(const std::uint8_t* data, std::size_t size) {
  static const std::uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (data == nullptr) return Format::kUnknown;
  if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) return Format::kJpeg;
  if (size >= 8 && std::memcmp(data, kPng, 8) == 0) return Format::kPng;
  if (size >= 6 && (std::memcmp(data, "GIF87a", 6) == 0 || std::memcmp(data, "GIF89a", 6) == 0)) return Format::kGif;
  return Format::kUnknown;
}

// The division comes first so that n * sizeof(T) cannot wrap round and ask for too little. The row
// arrives zeroed.
template <class T>
bool AllocateRow(PictureBytes<T>& row, std::size_t n) {
  if (n > SIZE_MAX / sizeof(T) || test::AllocationRefused(n * sizeof(T))) return false;
  try {
    row.assign(n, T{});
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}
// The template's body is visible only here, so the decoders in other sources link against these
// two instantiations; another element type needs its own line.
template bool AllocateRow(PictureBytes<std::uint8_t>&, std::size_t);
template bool AllocateRow(PictureBytes<std::uint32_t>&, std::size_t);

bool ReadPictureFile(const WCHAR* path, PictureBytes<std::uint8_t>& out) {
  out.clear();
  if (path == nullptr) return false;
  const std::string host = HostPath(path);
  // Without O_NONBLOCK the open of a FIFO waits for a writer for ever.
  const int fd = open(host.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  struct stat st {};
  // Checks the descriptor already open, so the path cannot be swapped between check and read.
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0 &&
            static_cast<unsigned long long>(st.st_size) <= SIZE_MAX;
  if (ok) ok = AllocateRow(out, static_cast<std::size_t>(st.st_size));
  std::size_t got = 0;
  // A read may return fewer bytes than asked, so it repeats from got until the size seen by fstat
  // is reached; an interrupted read is simply retried.
  while (ok && got < out.size()) {
    const ssize_t n = read(fd, out.data() + got, out.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;  // an error, or the file shrank while it was read
      break;
    }
    got += static_cast<std::size_t>(n);
  }
  close(fd);
  if (!ok) out.clear();
  return ok;
}

bool Decode(Format format, const std::uint8_t* data, std::size_t size, PixelSink& sink) {
  switch (format) {
    // Reached only when the caller names the format itself, as Sniff does not report bitmaps.
    case Format::kBmp:
      return DecodeBmp(data, size, sink);
    case Format::kJpeg:
      return DecodeJpeg(data, size, sink);
    case Format::kPng:
      return DecodePng(data, size, sink);
    case Format::kGif:
      return DecodeGif(data, size, sink);
    case Format::kUnknown:
      break;
  }
  return false;
}

}  // namespace plat::codec
