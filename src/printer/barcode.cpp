/*
 * Turns barcode requests into text commands and appends them to the command buffer of a KVRSDK
 * context. An exported function captures its arguments in a lambda and hands it to RunExport, and
 * the lambda calls the matching builder with the context it receives. The builder asks
 * StatusPreCheck first and returns pending status before formatting anything; otherwise it
 * replaces out-of-range values and passes the numbers to Emit. Emit joins the formatted part with
 * the caller's text through AppendWithText and returns that result. No state is kept here between
 * calls.
 */
#include "printer/barcode.h"

#include <cstdio>

#include "kvrsdk.h"
#include "printer/command_buffer.h"
#include "printer/context.h"
#include "printer/export_frame.h"
#include "printer/text_data.h"
#include "support/sdklog.h"

namespace {

// Room for any fixed part: at most twelve numbers of 11 characters with their commas, so no
// argument value can make the fixed part be cut.
constexpr std::size_t kFixedArea = 256;

// Folds an integer flag to one digit, so that 5 or -1 prints as 1 and no other value reaches the
// command.
std::int32_t Bit(std::int32_t v) { return v != 0 ? 1 : 0; }

// Formats the fixed part and appends the whole command; logs the end line when there is one.
template <class... Args>
std::int32_t Emit(KVRSDK& ctx, const char16_t* data, const char* endLine, const char* format, Args... args) {
  // The longest fixed part is PDF417's: eleven numbers of up to 11 characters (-2147483648) give
  // 121, and the letters and commas add 15, so 136 bytes fit with their terminator. Check this sum
  // again when a format grows.
  char fixed[kFixedArea] = {};
  // snprintf returns the length the text needs, not the length it stored; n is the real byte count
  // because the area is large enough. A negative n, a formatting error, becomes a count of 0
  // below.
  const int n = std::snprintf(fixed, sizeof fixed, format, args...);
  const std::int32_t result =
      AppendWithText(ctx, fixed, n > 0 ? static_cast<std::size_t>(n) : 0, data, PrintDataUse::kSymbolData);
  // Logged whatever the result is, so the end line shows that the builder got this far and not
  // that the command was added.
  if (endLine != nullptr) SdkLog("%s", endLine);
  return result;
}

}  // namespace

// The coordinates and p4 to p6 go out as given; p3, p7 and p8 fall back to 1, 0 and 0. The prefix
// runs straight into x: x=10, y=20, p3=17, p4=2, p5=6, p6=100, p7=0, p8=0 gives
// "B110,20,1,2,6,100,0,0,".
std::int32_t cPrint1DBarcode(KVRSDK& ctx, std::int32_t x, std::int32_t y, std::int32_t p3, std::int32_t p4,
                             std::int32_t p5, std::int32_t p6, std::int32_t p7, std::int32_t p8, const char16_t* data) {
  // A non-zero value goes back to the caller unchanged, and this command is then not added to the
  // buffer.
  const std::int32_t pending = StatusPreCheck(ctx, "cPrint1DBarcode");
  if (pending != 0) return pending;
  return Emit(ctx, data, "cPrint1DBarcode : end", "B1%d,%d,%d,%d,%d,%d,%d,%d,", x, y, InRange(p3, 0, 16, 1), p4, p5, p6,
              InRange(p7, 0, 3, 0), InRange(p8, 0, 8, 0));
}

std::int32_t cPrintMaxiCode(KVRSDK& ctx, std::int32_t x, std::int32_t y, std::int32_t p3, const char16_t* data) {
  const std::int32_t pending = StatusPreCheck(ctx, "cPrintMaxiCode");
  if (pending != 0) return pending;
  // The accepted values have a gap at 1, so a plain InRange(p3, 0, 4, 0) would not do: it would
  // let 1 through, which becomes 0 here.
  const std::int32_t mode = (p3 == 0 || p3 == 2 || p3 == 3 || p3 == 4) ? p3 : 0;
  return Emit(ctx, data, "cPrintMaxiCode : end", "B2%d,%d,M,%d,", x, y, mode);
}

std::int32_t cPrintPDF417(KVRSDK& ctx, std::int32_t x, std::int32_t y, std::int32_t p3, std::int32_t p4,
                          std::int32_t p5, std::int32_t p6, std::int32_t p7, std::int32_t p8, std::int32_t p9,
                          std::int32_t p10, std::int32_t p11, const char16_t* data) {
  const std::int32_t pending = StatusPreCheck(ctx, "cPrintPDF417");
  if (pending != 0) return pending;
  // p9 and p10 have a lower bound and no upper one: p9=1 becomes 3 while 2 stays 2, and p10=3
  // becomes 10 while 4 stays 4. Because of this the defaults differ from the smallest accepted
  // values.
  return Emit(ctx, data, "cPrintPDF417 : end", "B2%d,%d,P,%d,%d,%d,%d,%d,%d,%d,%d,%d,", x, y, InRange(p3, 3, 90, 30),
              InRange(p4, 1, 30, 5), InRange(p5, 0, 8, 0), InRange(p6, 0, 2, 0), Bit(p7), Bit(p8), p9 < 2 ? 3 : p9,
              p10 < 4 ? 10 : p10, InRange(p11, 0, 3, 0));
}

std::int32_t cPrintQRCode(KVRSDK& ctx, std::int32_t x, std::int32_t y, std::int32_t p3, std::int32_t p4,
                          std::int32_t p5, std::int32_t p6, const char16_t* data) {
  const std::int32_t pending = StatusPreCheck(ctx, "cPrintQRCode");
  if (pending != 0) return pending;
  // Values other than 1, 2 and 3, negative ones included, select 'L'.
  const char level = p4 == 1 ? 'M' : p4 == 2 ? 'Q' : p4 == 3 ? 'H' : 'L';
  // The default of p5 is the top of its range, so 0 and 9 both become 4. With x=50, y=60, p3=2,
  // p4=3, p5=0 and p6=1 the fixed part is "B250,60,Q,2,H,4,1,".
  return Emit(ctx, data, "cPrintQRCode : end", "B2%d,%d,Q,%d,%c,%d,%d,", x, y, (p3 == 1 || p3 == 2) ? p3 : 1, level,
              InRange(p5, 1, 4, 4), InRange(p6, 0, 3, 0));
}

std::int32_t cPrintDataMatrix(KVRSDK& ctx, std::int32_t x, std::int32_t y, std::int32_t p3, std::uint8_t p4,
                              std::int32_t p5, const char16_t* data) {
  const std::int32_t pending = StatusPreCheck(ctx, "cPrintDataMatrix");
  if (pending != 0) return pending;
  // The flag p4 travels as a letter here, so its place in the format is %c; cPrintAztec sends its
  // flag as 1 or 0.
  return Emit(ctx, data, "cPrintDataMatrix : end", "B2%d,%d,D,%d,%c,%d,", x, y, InRange(p3, 1, 4, 2),
              p4 != 0 ? 'R' : 'N', InRange(p5, 0, 3, 0));
}

std::int32_t cPrintAztec(KVRSDK& ctx, std::int32_t x, std::int32_t y, std::int32_t p3, std::int32_t p4, std::int32_t p5,
                         std::uint8_t p6, std::int32_t p7, std::int32_t p8, std::int32_t p9, const char16_t* data) {
  const std::int32_t pending = StatusPreCheck(ctx, "cPrintAztec");
  if (pending != 0) return pending;
  // Values outside a range are replaced and not clamped: p5=301 becomes 0, not 300, and p7=27
  // becomes 15, not 26. p8 is sent as given.
  return Emit(ctx, data, "cPrintAztec : end", "B2%d,%d,A,%d,%d,%d,%d,%d,%d,%d,", x, y, InRange(p3, 1, 10, 2),
              InRange(p4, 0, 1, 0), InRange(p5, 0, 300, 0), p6 != 0 ? 1 : 0, InRange(p7, 1, 26, 15), p8,
              InRange(p9, 0, 3, 0));
}

std::int32_t cPrintCode49(KVRSDK& ctx, std::int32_t x, std::int32_t y, std::int32_t p3, std::int32_t p4,
                          std::int32_t p5, std::int32_t p6, std::int32_t p7, std::int32_t p8, const char16_t* data) {
  const std::int32_t pending = StatusPreCheck(ctx, "cPrintCode49");
  if (pending != 0) return pending;
  // p3 to p5 are sent as given; the last three values fall back to 0.
  return Emit(ctx, data, "cPrintCode49 : end", "B2%d,%d,F,%d,%d,%d,%d,%d,%d,", x, y, p3, p4, p5, InRange(p6, 0, 2, 0),
              InRange(p7, 0, 7, 0), InRange(p8, 0, 3, 0));
}

std::int32_t cPrintCODELOCK(KVRSDK& ctx, std::int32_t x, std::int32_t y, std::int32_t p3, std::int32_t p4,
                            std::int32_t p5, std::uint8_t p6, std::int32_t p7, char mode, std::int32_t p9,
                            const char16_t* data) {
  const std::int32_t pending = StatusPreCheck(ctx, "cPrintCODELOCK");
  if (pending != 0) return pending;
  // The comparison is case-sensitive, so 'a' becomes 'E' and not 'A'.
  const char letter = (mode == 'A' || mode == 'E' || mode == 'F') ? mode : 'E';
  // The closing "0," is a constant field with no argument behind it. p7=63 becomes 30 and p9=0
  // becomes 10.
  return Emit(ctx, data, "cPrintCODELOCK : end", "B2%d,%d,C,%d,%d,%d,%d,%d,%c,%d,0,", x, y, p3, p4, p5, p6 != 0 ? 1 : 0,
              InRange(p7, 2, 62, 30), letter, InRange(p9, 1, 18, 10));
}

std::int32_t cPrintMicroPDF(KVRSDK& ctx, std::int32_t x, std::int32_t y, std::int32_t p3, std::int32_t p4,
                            std::int32_t p5, std::int32_t p6, const char16_t* data) {
  const std::int32_t pending = StatusPreCheck(ctx, "cPrintMicroPDF");
  if (pending != 0) return pending;
  // The null end line makes Emit skip its log call, so this builder leaves no end line in the log.
  return Emit(ctx, data, nullptr, "B2%d,%d,B,%d,%d,%d,%d,", x, y, InRange(p3, 2, 8, 5), InRange(p4, 1, 99, 50),
              InRange(p5, 0, 33, 0), InRange(p6, 0, 3, 0));
}

std::int32_t cPrintGS1DataBar(KVRSDK& ctx, std::int32_t x, std::int32_t y, std::int32_t p3, std::int32_t p4,
                              std::int32_t p5, std::int32_t p6, std::int32_t p7, std::int32_t p8,
                              const char16_t* data) {
  const std::int32_t pending = StatusPreCheck(ctx, "cPrintGS1DataBar");
  if (pending != 0) return pending;
  // Even numbers from 0 to 22 pass; 7 and 24 become 6. The lower bound is needed beside the parity
  // test, since -2 % 2 is also 0.
  const std::int32_t segments = (p7 >= 0 && p7 <= 22 && p7 % 2 == 0) ? p7 : 6;
  // The default of p3 is its upper bound, so 9 becomes 5. p6 is sent as given.
  return Emit(ctx, data, "cPrintGS1DataBar : end", "B3%d,%d,R,%d,%d,%d,%d,%d,%d,", x, y, InRange(p3, 0, 5, 5),
              InRange(p4, 1, 10, 1), (p5 == 1 || p5 == 2) ? p5 : 1, p6, segments, InRange(p8, 0, 3, 0));
}

extern "C" KVRSDK_API std::int32_t Print1DBarcode(std::int32_t x, std::int32_t y, std::int32_t p3, std::int32_t p4,
                                                  std::int32_t p5, std::int32_t p6, std::int32_t p7, std::int32_t p8,
                                                  const char16_t* data) {
  // The lambda copies the data pointer and not the text, so the caller's string must stay valid
  // while the builder runs. The same holds for the other exports below.
  return RunExport("Print1DBarcode", [=](KVRSDK& c) { return cPrint1DBarcode(c, x, y, p3, p4, p5, p6, p7, p8, data); });
}

extern "C" KVRSDK_API std::int32_t PrintMaxiCode(std::int32_t x, std::int32_t y, std::int32_t p3,
                                                 const char16_t* data) {
  return RunExport("PrintMaxiCode", [=](KVRSDK& c) { return cPrintMaxiCode(c, x, y, p3, data); });
}

extern "C" KVRSDK_API std::int32_t PrintPDF417(std::int32_t x, std::int32_t y, std::int32_t p3, std::int32_t p4,
                                               std::int32_t p5, std::int32_t p6, std::int32_t p7, std::int32_t p8,
                                               std::int32_t p9, std::int32_t p10, std::int32_t p11,
                                               const char16_t* data) {
  // Eleven neighbouring arguments share one type, so two swapped by mistake would still compile
  // and change the symbol; keep their order equal to the builder's.
  return RunExport("PrintPDF417",
                   [=](KVRSDK& c) { return cPrintPDF417(c, x, y, p3, p4, p5, p6, p7, p8, p9, p10, p11, data); });
}

extern "C" KVRSDK_API std::int32_t PrintQRCode(std::int32_t x, std::int32_t y, std::int32_t p3, std::int32_t p4,
                                               std::int32_t p5, std::int32_t p6, const char16_t* data) {
  return RunExport("PrintQRCode", [=](KVRSDK& c) { return cPrintQRCode(c, x, y, p3, p4, p5, p6, data); });
}

extern "C" KVRSDK_API std::int32_t PrintCode49(std::int32_t x, std::int32_t y, std::int32_t p3, std::int32_t p4,
                                               std::int32_t p5, std::int32_t p6, std::int32_t p7, std::int32_t p8,
                                               const char16_t* data) {
  return RunExport("PrintCode49", [=](KVRSDK& c) { return cPrintCode49(c, x, y, p3, p4, p5, p6, p7, p8, data); });
}

extern "C" KVRSDK_API std::int32_t PrintMicroPDF(std::int32_t x, std::int32_t y, std::int32_t p3, std::int32_t p4,
                                                 std::int32_t p5, std::int32_t p6, const char16_t* data) {
  return RunExport("PrintMicroPDF", [=](KVRSDK& c) { return cPrintMicroPDF(c, x, y, p3, p4, p5, p6, data); });
}

extern "C" KVRSDK_API std::int32_t PrintGS1DataBar(std::int32_t x, std::int32_t y, std::int32_t p3, std::int32_t p4,
                                                   std::int32_t p5, std::int32_t p6, std::int32_t p7, std::int32_t p8,
                                                   const char16_t* data) {
  return RunExport("PrintGS1DataBar",
                   [=](KVRSDK& c) { return cPrintGS1DataBar(c, x, y, p3, p4, p5, p6, p7, p8, data); });
}

extern "C" KVRSDK_API std::int32_t PrintDataMatrix(std::int32_t x, std::int32_t y, std::int32_t p3, kvr_bool p4,
                                                   std::int32_t p5, const char16_t* data) {
  // p4 reaches the builder as a std::uint8_t, which tests it against zero instead of comparing it
  // with 1.
  return RunExport("PrintDataMatrix", [=](KVRSDK& c) { return cPrintDataMatrix(c, x, y, p3, p4, p5, data); });
}

extern "C" KVRSDK_API std::int32_t PrintAztec(std::int32_t x, std::int32_t y, std::int32_t p3, std::int32_t p4,
                                              std::int32_t p5, kvr_bool p6, std::int32_t p7, std::int32_t p8,
                                              std::int32_t p9, const char16_t* data) {
  return RunExport("PrintAztec", [=](KVRSDK& c) { return cPrintAztec(c, x, y, p3, p4, p5, p6, p7, p8, p9, data); });
}

extern "C" KVRSDK_API std::int32_t PrintCODELOCK(std::int32_t x, std::int32_t y, std::int32_t p3, std::int32_t p4,
                                                 std::int32_t p5, kvr_bool p6, std::int32_t p7, char mode,
                                                 std::int32_t p9, const char16_t* data) {
  // mode is passed on unchecked; the builder replaces an unknown letter, so 'Z' is sent as 'E'.
  return RunExport("PrintCODELOCK",
                   [=](KVRSDK& c) { return cPrintCODELOCK(c, x, y, p3, p4, p5, p6, p7, mode, p9, data); });
}
