#include "printer/text_data.h"

#include <climits>
#include <cstddef>
#include <new>
#include <string>

#include "encoding/convert.h"
#include "platform/codepage.h"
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

// Arabic and Farsi are shaped and reordered by the library's own converters.
char* ConvertShaped(const char16_t* text, int codepage, std::int32_t* count) {
  const std::size_t length = std::char_traits<char16_t>::length(text);
  // An empty text is an empty command text on every path; the converters would give it a line end.
  if (length == 0) return EmptyData(count);
  char* out = nullptr;
  const int n = ConvertText(text, length > INT_MAX ? INT_MAX : static_cast<int>(length), &out, codepage, '?');
  if (out == nullptr) return EmptyData(count);
  *count = n > 0 ? n : 0;
  return out;
}

char* ConvertAnsi(const char16_t* text, UINT codePage, std::int32_t* count) {
  // Two bytes per UTF-16 unit hold the text in any single- or double-byte code page, so one
  // conversion normally does; the measuring pass is kept for code pages that need more.
  const std::size_t length = std::char_traits<char16_t>::length(text);
  std::size_t room = 2 * (length + 1);
  for (int pass = 0; pass < 2; ++pass) {
    if (pass == 1) {
      const int needed = WideCharToMultiByte(codePage, WC_COMPOSITECHECK, text, -1, nullptr, 0, nullptr, nullptr);
      if (needed <= 0 || 2 * static_cast<std::size_t>(needed) <= room) break;
      room = 2 * static_cast<std::size_t>(needed);
    }
    if (room > INT_MAX) continue;
    if (plat::test::AllocationRefused(room + 1)) throw std::bad_alloc();
    char* out = new char[room + 1];
    const int converted =
        WideCharToMultiByte(codePage, WC_COMPOSITECHECK, text, -1, out, static_cast<int>(room), nullptr, nullptr);
    if (converted > 0) {
      // The converted count includes the terminating zero of the text.
      *count = converted - 1;
      out[*count] = '\0';
      return out;
    }
    SecureZero(out, room + 1);
    delete[] out;
  }
  return EmptyData(count);
}

}  // namespace

char* MakePrintData(KVRSDK& ctx, const char16_t* text, std::int32_t* count) {
  const UINT acp = GetACP();
  SdkLog("MakePrintData : ACP = %d", static_cast<int>(acp));
  if (text == nullptr) text = u"";
  if (ctx.m_nCodePageId == kArabicTableId) return ConvertShaped(text, 864, count);
  if (ctx.m_nCodePageId == kFarsiTableId) return ConvertShaped(text, 27, count);
  return ConvertAnsi(text, acp, count);
}

void ReleasePrintData(char*& data, std::int32_t count) {
  if (data == nullptr) return;
  SecureZero(data, static_cast<std::size_t>(count < 0 ? 0 : count) + 1);
  delete[] data;
  data = nullptr;
}

std::int32_t AppendWithText(KVRSDK& ctx, const char* fixed, std::size_t fixedLength, const char16_t* text) {
  // Owns the converted text, so that it is wiped and released however the append ends.
  struct PrintData {
    std::int32_t count = 0;
    char* data = nullptr;
    ~PrintData() { ReleasePrintData(data, count); }
  } converted;
  converted.data = MakePrintData(ctx, text, &converted.count);
  return AppendCommand(ctx, {CmdPiece{fixed, fixedLength}, CmdPiece{"'", 1},
                             CmdPiece{converted.data, static_cast<std::size_t>(converted.count)}, CmdPiece{"'", 1},
                             CmdPiece{"\r", 1}});
}
