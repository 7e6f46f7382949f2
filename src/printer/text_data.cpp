#include "printer/text_data.h"

#include <climits>
#include <cstddef>
#include <string>

#include "encoding/convert.h"
#include "platform/codepage.h"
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
  char* out = nullptr;
  const int n = ConvertText(text, length > INT_MAX ? INT_MAX : static_cast<int>(length), &out, codepage, '?');
  if (out == nullptr) return EmptyData(count);
  *count = n > 0 ? n : 0;
  return out;
}

char* ConvertAnsi(const char16_t* text, std::int32_t* count) {
  const int needed = WideCharToMultiByte(CP_ACP, WC_COMPOSITECHECK, text, -1, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return EmptyData(count);
  // Twice the measured size, as the conversion itself may ask for a little more room.
  const std::size_t room = 2 * static_cast<std::size_t>(needed);
  char* out = new char[room + 1];
  const int outSize = room > INT_MAX ? INT_MAX : static_cast<int>(room);
  const int converted = WideCharToMultiByte(CP_ACP, WC_COMPOSITECHECK, text, -1, out, outSize, nullptr, nullptr);
  // The converted count includes the terminating zero of the text.
  *count = converted > 0 ? converted - 1 : 0;
  out[*count] = '\0';
  return out;
}

}  // namespace

char* MakePrintData(KVRSDK& ctx, const char16_t* text, std::int32_t* count) {
  SdkLog("MakePrintData : ACP = %d", static_cast<int>(GetACP()));
  if (text == nullptr) text = u"";
  if (ctx.m_nCodePageId == kArabicTableId) return ConvertShaped(text, 864, count);
  if (ctx.m_nCodePageId == kFarsiTableId) return ConvertShaped(text, 27, count);
  return ConvertAnsi(text, count);
}

void ReleasePrintData(char*& data, std::int32_t count) {
  if (data == nullptr) return;
  SecureZero(data, static_cast<std::size_t>(count < 0 ? 0 : count) + 1);
  delete[] data;
  data = nullptr;
}

std::int32_t AppendWithText(KVRSDK& ctx, const char* fixed, std::size_t fixedLength, const char16_t* text) {
  std::int32_t count = 0;
  char* data = MakePrintData(ctx, text, &count);
  const std::int32_t result = AppendCommand(ctx, {CmdPiece{fixed, fixedLength}, CmdPiece{"'", 1},
                                                  CmdPiece{data, static_cast<std::size_t>(count)}, CmdPiece{"'", 1},
                                                  CmdPiece{"\r", 1}});
  ReleasePrintData(data, count);
  return result;
}
