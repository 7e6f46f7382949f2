// The Arabic (864, 1256) and Farsi (27) converters with arbitrary UTF-16 and arbitrary bytes:
// every result is terminated, bounded by the input, and keeps the line structure each converter
// promises (Arabic: one line feed per input line, the last included; Farsi: no empty lines, no
// Arabic comma byte left).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "encoding/convert.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

std::size_t CountLineFeeds(const char* p, std::size_t n) {
  std::size_t k = 0;
  for (std::size_t i = 0; i < n; ++i) k += p[i] == '\n';
  return k;
}

// inputLines: line feeds in the converted text (known when nothing cuts the text short).
void CheckResult(int code, const char* out, int n, std::size_t units, bool known, std::size_t inputLineFeeds) {
  Check(n >= 0 && out != nullptr && out[n] == 0);
  const std::size_t m = static_cast<std::size_t>(n);
  if (code == 27) {
    Check(m <= 2 * units + 1);
    Check(m == 0 || out[0] != '\n');
    for (std::size_t i = 0; i < m; ++i) Check(static_cast<unsigned char>(out[i]) != 0x8A);
    for (std::size_t i = 1; i < m; ++i) Check(!(out[i] == '\n' && out[i - 1] == '\n'));
    Check(m == 0 || out[m - 1] == '\n');
  } else {
    // Up to 7 bytes a unit, a few spaces a piece from reordering, a line feed a line.
    Check(m <= 56 * units + 8);
    Check(m >= 1 && out[m - 1] == '\n');
    if (known) Check(CountLineFeeds(out, m) == inputLineFeeds + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  static const int kCodes[] = {864, 1256, 27};
  const int code = kCodes[data[0] % 3];
  const char replace = static_cast<char>(data[1]);
  data += 2;
  size -= 2;

  std::vector<char16_t> text(size / 2 + 1, 0);
  for (std::size_t i = 0; i + 1 < size; i += 2) text[i / 2] = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
  std::size_t length = 0;
  std::size_t lineFeeds = 0;
  while (text[length] != 0) lineFeeds += text[length++] == u'\n';

  char* out = nullptr;
  const int n = ConvertText(text.data(), static_cast<int>(length), &out, code, replace);
  // A zero or line-feed replacement byte changes the lines; otherwise they are the text's own.
  CheckResult(code, out, n, length, replace != 0 && replace != '\n', lineFeeds);
  delete[] out;

  std::vector<char> bytes(data, data + size);
  bytes.push_back(0);
  const std::size_t byteCount = std::strlen(bytes.data());
  char* raw = nullptr;
  const int m = ConvertBytes(bytes.data(), static_cast<int>(byteCount), &raw, code, replace);
  CheckResult(code, raw, m, byteCount, true, CountLineFeeds(bytes.data(), byteCount));
  delete[] raw;
  return 0;
}
