#include "platform/cruntime.h"

#include "platform/utf.h"

namespace plat {

std::string HostPath(const WCHAR* path) {
  std::string p = Utf16ToUtf8(path);
  for (char& c : p)
    if (c == '\\') c = '/';
  return p;
}

std::FILE* _wfopen(const WCHAR* path, const WCHAR* mode) {
  if (path == nullptr || mode == nullptr) return nullptr;
  const std::string p = HostPath(path);
  std::string m = Utf16ToUtf8(mode);
  m += 'e';  // close-on-exec: a log file never leaks into programs the host starts
  return std::fopen(p.c_str(), m.c_str());
}

// --- 16-bit text streams ---

WCHAR* fgetws(WCHAR* buffer, int count, std::FILE* stream) {
  if (buffer == nullptr || count <= 0 || stream == nullptr) return nullptr;
  int n = 0;
  while (n < count - 1) {
    const int lo = std::getc(stream);
    if (lo == EOF) break;
    const int hi = std::getc(stream);
    const WCHAR unit = static_cast<WCHAR>(hi == EOF ? lo : (lo | (hi << 8)));
    buffer[n++] = unit;
    if (hi == EOF || unit == u'\n') break;
  }
  buffer[n] = 0;
  if (n == 0 || std::ferror(stream)) return nullptr;
  return buffer;
}

int fputws(const WCHAR* text, std::FILE* stream) {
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
