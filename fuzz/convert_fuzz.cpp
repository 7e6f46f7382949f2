// ConvertText, ConvertTextByCharacter and ConvertBytes with arbitrary UTF-16 (unpaired surrogates
// included) and code numbers: the result must be terminated and never longer than the input allows.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "encoding/convert.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  // Code numbers cluster around the factory's own and a few platform pages; the rest are arbitrary.
  static const int kCodes[] = {
#define KVR_CONVERTER(code, Class) code,
#include "encoding/converters.def"
#undef KVR_CONVERTER
      0, 855, 874, 932, 936, 949, 950, 65001, 12345, -1};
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

  // The table converters give one byte a unit (VISCII fewer, as it joins), and stop at the zero
  // unit that ends the text even when the length given runs past it.
  bool table = false;
  for (std::size_t i = 0; i + 10 < sizeof kCodes / sizeof kCodes[0]; ++i) table = table || kCodes[i] == code;
  if (table && code != 864 && code != 1256 && code != 27) {
    if (code == 51 ? n > length : n != length) std::abort();
    std::vector<char16_t> longer(text.begin(), text.end());
    for (char16_t u : {u'x', u'y', u'\0'}) longer.push_back(u);
    char* again = nullptr;
    const int m = ConvertText(longer.data(), length + 3, &again, code, replace);
    if (m != n || std::memcmp(again, out, static_cast<std::size_t>(n)) != 0) std::abort();
    delete[] again;
  }
  delete[] out;

  // Character by character: one byte a unit on every converter, whatever its shaping does.
  char* single = nullptr;
  const int k = ConvertTextByCharacter(text.data(), length, &single, code, replace);
  if (k != length || single == nullptr || single[k] != 0) std::abort();
  delete[] single;

  std::vector<char> bytes(data, data + size);
  bytes.push_back(0);
  char* raw = nullptr;
  const int m = ConvertBytes(bytes.data(), static_cast<int>(std::strlen(bytes.data())), &raw, code, replace);
  if (m < 0 || raw == nullptr || raw[m] != 0) std::abort();
  // Only the Arabic and Farsi converters change bytes that are already in their code page.
  const bool shaping = code == 864 || code == 1256 || code == 27;
  if (!shaping && (m != static_cast<int>(std::strlen(bytes.data())) ||
                   std::memcmp(raw, bytes.data(), static_cast<std::size_t>(m)) != 0))
    std::abort();
  delete[] raw;
  return 0;
}
