#include "printer/text_data.h"

#include <climits>
#include <cstddef>
#include <cstring>
#include <new>
#include <string>

#include "encoding/convert.h"
#include "kvrsdk.h"
#include "platform/charset.h"
#include "platform/seams.h"
#include "printer/command_buffer.h"
#include "printer/context.h"
#include "support/alloc.h"
#include "support/sdklog.h"

using namespace plat;

namespace {

constexpr std::int32_t kArabicTableId = 19;
constexpr std::int32_t kFarsiTableId = 24;

char* EmptyData(std::int32_t* count) {
  *count = 0;
  return new char[1]{};
}

// Arabic and Farsi go through the library's own converters: shaped and reordered for label text,
// character by character for barcode data.
char* ConvertShaped(const char16_t* text, int codepage, PrintDataUse use, std::int32_t* count) {
  const std::size_t length = plat::TextLength(text);
  // An empty text is an empty command text on every path; the converters would give it a line end.
  if (length == 0) return EmptyData(count);
  char* out = nullptr;
  const int units = length > INT_MAX ? INT_MAX : static_cast<int>(length);
  const int n = use == PrintDataUse::kSymbolData ? ConvertTextByCharacter(text, units, &out, codepage, '?')
                                                 : ConvertText(text, units, &out, codepage, '?');
  if (out == nullptr) return EmptyData(count);
  *count = n > 0 ? n : 0;
  return out;
}

// The length of the text, and in *units every unit of it or-ed together. Each unit is read only
// after the one before it proved not to be the terminating zero.
std::size_t ScanText(const char16_t* text, unsigned int* units) {
  std::size_t length = 0;
  unsigned int seen = 0;
  for (;; length += 8) {
    const char16_t* p = text + length;
    std::size_t k = 0;
    while (k < 8 && p[k] != 0) seen |= p[k++];
    if (k < 8) {
      *units = seen;
      return length + k;
    }
  }
}

// One conversion into a new block of room bytes and a terminator; NULL when it gives nothing.
char* ConvertInto(const char16_t* text, int n, UINT codePage, DWORD flags, int room, std::int32_t* count) {
  CWipedBlock<char> out(static_cast<std::size_t>(room) + 1);
  const int converted = WideCharToMultiByte(codePage, flags, text, n, out.Data(), room, nullptr, nullptr);
  if (converted <= 0) return nullptr;
  *count = converted;
  out.Data()[converted] = '\0';
  return out.Release();
}

char* ConvertAnsi(const char16_t* text, UINT codePage, std::int32_t* count) {
  // One pass finds the length and whether the text may hold a combining mark: every mark lies at
  // U+0300 or above, so without such a unit the composition check has nothing to do and is not
  // asked for. The conversion itself is then one ICU call.
  unsigned int units = 0;
  const std::size_t length = ScanText(text, &units);
  if (length == 0) return EmptyData(count);
  if (length > static_cast<std::size_t>(INT_MAX / 2 - 1)) throw std::bad_alloc();
  const DWORD flags = units >= 0x0300 ? WC_COMPOSITECHECK : 0;
  const int n = static_cast<int>(length);
  // Two bytes per UTF-16 unit hold the text in any single- or double-byte code page, so one
  // conversion normally does. Only when it fails is the text measured, and converted once more
  // if the page needs more room than that.
  const int room = 2 * n;
  if (char* out = ConvertInto(text, n, codePage, flags, room, count)) return out;
  const int needed = WideCharToMultiByte(codePage, flags, text, n, nullptr, 0, nullptr, nullptr);
  if (needed > room && needed < INT_MAX) {
    if (char* out = ConvertInto(text, n, codePage, flags, needed, count)) return out;
  }
  return EmptyData(count);
}

}  // namespace

// Only the Arabic and Farsi ids are known to name tables the library converts for. Any other id
// names a table of the printer's own, which no code page number of ours is known to match, so the
// text goes out in the program's ANSI code page through the platform's conversion, as the device
// sends its own text; the table converters are not reached from here.
char* MakePrintData(KVRSDK& ctx, const char16_t* text, std::int32_t* count, PrintDataUse use) {
  const UINT acp = GetACP();
  SdkLog("MakePrintData : ACP = %d", static_cast<int>(acp));
  if (text == nullptr) text = u"";
  if (ctx.m_nCodePageId == kArabicTableId) return ConvertShaped(text, 864, use, count);
  if (ctx.m_nCodePageId == kFarsiTableId) return ConvertShaped(text, 27, use, count);
  return ConvertAnsi(text, acp, count);
}

bool EndsCommand(const char* data, std::size_t count) {
  return std::memchr(data, '\'', count) != nullptr || std::memchr(data, '\r', count) != nullptr;
}

void ReleasePrintData(char*& data, std::int32_t count) {
  if (data == nullptr) return;
  SecureZero(data, static_cast<std::size_t>(count < 0 ? 0 : count) + 1);
  delete[] data;
  data = nullptr;
}

std::int32_t AppendWithText(KVRSDK& ctx, const char* fixed, std::size_t fixedLength, const char16_t* text,
                            PrintDataUse use) {
  // Owns the converted text, so that it is wiped and released however the append ends.
  struct PrintData {
    std::int32_t count = 0;
    char* data = nullptr;
    ~PrintData() { ReleasePrintData(data, count); }
  } converted;
  converted.data = MakePrintData(ctx, text, &converted.count, use);
  // Caller text must never end the field or the command and so add commands of its own. The line
  // feed stays: the Arabic and Farsi converters end every line with one on purpose.
  if (EndsCommand(converted.data, static_cast<std::size_t>(converted.count))) return KVR_E_TEXT;
  return AppendCommand(
      ctx, {CmdPiece{fixed, fixedLength}, CmdPiece{"'", 1},
            CmdPiece{converted.data, static_cast<std::size_t>(converted.count)}, CmdPiece{"'", 1}, CmdPiece{"\r", 1}});
}
