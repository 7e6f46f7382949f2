/*
 * Builds text commands for the printer along two paths. Device and vector fonts format the fixed
 * part of the command, and AppendWithText converts the text, puts it in quotes and adds it to the
 * collected label. The test label instead converts its text here and writes a complete label with
 * its own print command directly, leaving the collected label alone. All three builders check the
 * printer status before any conversion, so a pending status costs no allocation.
 */
#include "printer/text_commands.h"

#include <cstdio>
#include <cstring>

#include "kvrsdk.h"
#include "printer/command_buffer.h"
#include "printer/context.h"
#include "printer/export_frame.h"
#include "printer/text_data.h"
#include "support/alloc.h"
#include "support/sdklog.h"

namespace {

// Both the size of the local buffer and the number of bytes sent for the test label.
constexpr std::size_t kTestLabelSize = 1024;

// Fonts count from 1, so 1 gives K and 5 gives a; a number outside 1..6 gives U instead of an
// error.
char VectorFontLetter(std::int32_t font) {
  static const char kLetters[] = {'K', 'B', 'G', 'J', 'a', 'b'};
  return (font >= 1 && font <= 6) ? kLetters[font - 1] : 'U';
}

}  // namespace

std::int32_t cPrintDeviceFont(KVRSDK& ctx, std::int32_t x, std::int32_t y, std::int32_t font, std::int32_t value4,
                              std::int32_t value5, std::int32_t value6, std::int32_t flag, const char16_t* text) {
  const std::int32_t pending = StatusPreCheck(ctx, "cPrintDeviceFont");
  if (pending != 0) return pending;
  value4 = InRange(value4, 1, 9, 1);
  value5 = InRange(value5, 1, 9, 1);
  value6 = InRange(value6, 0, 3, 0);
  const char flagLetter = flag != 0 ? 'B' : 'N';
  // Large enough for any values: only x and y are unbounded.
  char fixed[64] = {};
  int n;
  // The codes 97 to 110 are the characters a to n and are written as a letter; other fonts are
  // written as a number. Font 98 at 10,20 with values 1, 1, 0 and no flag gives
  // T10,20,b,1,1,0,0,N,N, with the quoted text to follow.
  if (font >= 97 && font <= 110) {
    n = std::snprintf(fixed, sizeof fixed, "T%d,%d,%c,%d,%d,0,%d,N,%c,", x, y, static_cast<char>(font), value4, value5,
                      value6, flagLetter);
  } else {
    n = std::snprintf(fixed, sizeof fixed, "T%d,%d,%d,%d,%d,0,%d,N,%c,", x, y, InRange(font, 0, 9, 3), value4, value5,
                      value6, flagLetter);
  }
  // The fixed part ends in a comma because the quoted text is the command's last field. n is its
  // true length as long as the array is large enough to avoid cutting.
  const std::int32_t result = AppendWithText(ctx, fixed, static_cast<std::size_t>(n), text);
  SdkLog("cPrintDeviceFont : end");
  return result;
}

std::int32_t cPrintVectorFont(KVRSDK& ctx, std::int32_t x, std::int32_t y, std::int32_t font, std::int32_t value4,
                              std::int32_t value5, std::int32_t value6, std::int32_t bold, std::int32_t reverse,
                              std::int32_t italic, std::int32_t value10, std::int32_t align, std::int32_t value12,
                              const char16_t* text) {
  const std::int32_t pending = StatusPreCheck(ctx, "cPrintVectorFont");
  if (pending != 0) return pending;
  // Left alignment is the fallback: 0, 3 and negative values all give L.
  const char alignLetter = align == 1 ? 'C' : align == 2 ? 'R' : 'L';
  // Five unbounded values can take 11 characters each: 128 bytes hold any command.
  char fixed[128] = {};
  // Value4 to value6 are passed on unchecked, unlike in the device font command, which is why five
  // numbers count as unbounded in the buffer size.
  const int n =
      std::snprintf(fixed, sizeof fixed, "V%d,%d,%c,%d,%d,%d,%c,%c,%c,%d,%c,%d,", x, y, VectorFontLetter(font), value4,
                    value5, value6, bold != 0 ? 'B' : 'N', reverse != 0 ? 'R' : 'N', italic != 0 ? 'I' : 'N',
                    InRange(value10, 0, 3, 0), alignLetter, InRange(value12, 0, 1, 0));
  SdkLog("cPrintVectorFont : vector length = %d", n);
  const std::int32_t result = AppendWithText(ctx, fixed, static_cast<std::size_t>(n), text);
  SdkLog("cPrintVectorFont : end");
  return result;
}

std::int32_t cPrintTest(KVRSDK& ctx, std::int32_t x, std::int32_t y, char font, std::int32_t value4,
                        std::int32_t value5, std::int32_t value6, std::int32_t value7, char letter8, char letter9,
                        const char16_t* text) {
  SdkLog("cPrintTest : start");
  const std::int32_t pending = StatusPreCheck(ctx, "cPrintTest");
  if (pending != 0) return pending;
  std::int32_t count = 0;
  // The block returned belongs to this function and has to go back through ReleasePrintData, which
  // wipes count + 1 bytes before freeing it.
  char* data = MakePrintData(ctx, text, &count);
  // The whole area goes out, the zero bytes behind the label included.
  char label[kTestLabelSize] = {};
  std::snprintf(label, sizeof label, "T%d,%d,%c,%d,%d,%d,%d,%c,%c,'%s'\rP1\r", x, y, font, value4, value5, value6,
                value7, letter8, letter9, data);
  // The text is already copied into the label, so the converted block can go before the write.
  ReleasePrintData(data, count);
  const std::int32_t result = SendDirect(ctx, label, sizeof label);
  // Wiped before the result is examined, so the text is cleared from the stack after a failed
  // write as well.
  SecureZero(label, sizeof label);
  if (result != 0) {
    SdkLog("cPrintTest : Write fail.");
    return KVR_E_WRITE;
  }
  return 0;
}

extern "C" KVRSDK_API std::int32_t PrintDeviceFont(std::int32_t x, std::int32_t y, std::int32_t font,
                                                   std::int32_t value4, std::int32_t value5, std::int32_t value6,
                                                   std::int32_t flag, const char16_t* text) {
  return RunExport("PrintDeviceFont",
                   [=](KVRSDK& c) { return cPrintDeviceFont(c, x, y, font, value4, value5, value6, flag, text); });
}

extern "C" KVRSDK_API std::int32_t PrintVectorFont(std::int32_t x, std::int32_t y, std::int32_t font,
                                                   std::int32_t value4, std::int32_t value5, std::int32_t value6,
                                                   std::int32_t bold, std::int32_t reverse, std::int32_t italic,
                                                   std::int32_t value10, std::int32_t align, std::int32_t value12,
                                                   const char16_t* text) {
  return RunExport("PrintVectorFont", [=](KVRSDK& c) {
    return cPrintVectorFont(c, x, y, font, value4, value5, value6, bold, reverse, italic, value10, align, value12,
                            text);
  });
}

// The values give T10,10,2,1,1,0,0,N,N, then the quoted text and P1. With kNotLogged the frame
// skips its failure line too, leaving cPrintTest to log a failed write.
extern "C" KVRSDK_API std::int32_t PrintTest() {
  return RunExport(
      "PrintTest",
      [](KVRSDK& c) { return cPrintTest(c, 10, 10, '2', 1, 1, 0, 0, 'N', 'N', u"KAVORIN LABEL SDK TEST."); },
      EndLine::kNotLogged);
}
