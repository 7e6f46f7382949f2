// ConvertText and ConvertBytes with arbitrary UTF-16 (unpaired surrogates included) and code
// numbers: the result must be terminated and never longer than the input allows.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "encoding/convert.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  // Code numbers cluster around the ones converters use; the rest are arbitrary.
  static const int kCodes[] = {0, 27, 437, 850, 855, 864, 874, 932, 936, 949, 950, 1250, 1251,
                               1252, 1253, 1254, 1255, 1256, 1257, 1258, 65001, 12345, -1};
  const int code = data[0] < 230 ? kCodes[data[0] % (sizeof kCodes / sizeof kCodes[0])]
                                 : static_cast<int>(data[1] | (data[2] << 8));
  const char replace = static_cast<char>(data[1]);
  data += 3;
  size -= 3;

  std::vector<char16_t> text(size / 2 + 1, 0);
  for (std::size_t i = 0; i + 1 < size; i += 2) text[i / 2] = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
  int length = 0;
  while (text[static_cast<std::size_t>(length)] != 0) ++length;

  char* out = nullptr;
  const int n = ConvertText(text.data(), length, &out, code, replace);
  if (n < 0 || out == nullptr || out[n] != 0) std::abort();
  // Most pages give one or two bytes a unit; shift sequences (UTF-7, ISO-2022) a few more.
  if (n > 8 * length + 8) std::abort();
  delete[] out;

  std::vector<char> bytes(data, data + size);
  bytes.push_back(0);
  char* raw = nullptr;
  const int m = ConvertBytes(bytes.data(), static_cast<int>(std::strlen(bytes.data())), &raw, code, replace);
  if (m < 0 || raw == nullptr || raw[m] != 0 || std::memcmp(raw, bytes.data(), static_cast<std::size_t>(m)) != 0)
    std::abort();
  delete[] raw;
  return 0;
}
