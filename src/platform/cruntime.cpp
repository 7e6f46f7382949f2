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

}  // namespace plat
