// Reads a single-byte table from the C library's charmap files (/usr/share/i18n/charmaps/*.gz),
// the independent source the code-table tests compare against.
#pragma once

#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace charmap {

constexpr std::uint16_t kNone = 0xFFFD;
using Table = std::array<std::uint16_t, 256>;

inline const char* Folder() { return "/usr/share/i18n/charmaps"; }

// Byte to UTF-16 unit for the one-byte, one-character lines of the named charmap; kNone for a
// byte the file leaves without a character. Lines mapping character sequences or byte sequences
// (combining pairs in some files) are skipped. Returns false when the file cannot be read.
inline bool Load(const std::string& name, Table& table) {
  table.fill(kNone);
  const std::string path = std::string(Folder()) + "/" + name + ".gz";
  gzFile f = gzopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  char line[512];
  bool inMap = false;
  bool any = false;
  while (gzgets(f, line, sizeof line) != nullptr) {
    if (std::strncmp(line, "CHARMAP", 7) == 0) {
      inMap = true;
      continue;
    }
    if (std::strncmp(line, "END CHARMAP", 11) == 0) break;
    if (!inMap || std::strncmp(line, "<U", 2) != 0) continue;
    char* end = nullptr;
    const unsigned long unit = std::strtoul(line + 2, &end, 16);
    if (end == nullptr || *end != '>' || end[1] == '<' || unit > 0xFFFF) continue;
    const char* p = end + 1;
    while (*p == ' ' || *p == '\t') ++p;
    if (std::strncmp(p, "/x", 2) != 0) continue;
    const unsigned long byte = std::strtoul(p + 2, &end, 16);
    if (end != p + 4 || *end == '/' || byte > 0xFF) continue;
    if (table[byte] == kNone) table[byte] = static_cast<std::uint16_t>(unit);
    any = true;
  }
  gzclose(f);
  return any;
}

}  // namespace charmap
