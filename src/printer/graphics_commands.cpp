/*
 * Builds block and circle commands as text and appends them to the label being collected, rather
 * than writing them directly. The exports pass their values through RunExport to a builder, which
 * checks the printer status, validates or replaces the options, formats the command into a local
 * area and hands it to AppendCommand.
 */
#include "printer/graphics_commands.h"

#include <cstdio>

#include "kvrsdk.h"
#include "printer/command_buffer.h"
#include "printer/context.h"
#include "printer/export_frame.h"
#include "support/sdklog.h"

namespace {

// Room for every value at its widest ("BD" + six INT_MIN values), so nothing is ever cut.
constexpr int kAreaSize = 80;

// Indexed by the block type, so the order is fixed and the range check in cPrintBlock has to match
// its length.
constexpr char kBlockLetters[] = {'O', 'E', 'D', 'S', 'B'};

}  // namespace

std::int32_t cPrintBlock(KVRSDK& ctx, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                         std::int32_t type, std::int32_t value) {
  const std::int32_t pending = StatusPreCheck(ctx, "cPrintBlock");
  if (pending != 0) return pending;
  // Must come before the table lookup below. It follows the status check, so a pending status is
  // reported even when the type is wrong too.
  if (type < 0 || type > 4) {
    SdkLog("cPrintBlock : Wrong block option.");
    return KVR_E_BLOCK_TYPE;
  }
  char area[kAreaSize] = {};
  const char letter = kBlockLetters[type];
  // With corners 10,20 and 30,40 and value 5, type 3 gives BD10,20,30,40,S,5 while type 1 gives
  // BD10,20,30,40,E and ignores the value.
  const int n = type >= 3 ? std::snprintf(area, sizeof area, "BD%d,%d,%d,%d,%c,%d\r", x1, y1, x2, y2, letter, value)
                          : std::snprintf(area, sizeof area, "BD%d,%d,%d,%d,%c\r", x1, y1, x2, y2, letter);
  // n serves as the length only because the area is too large for snprintf to cut the text.
  const std::int32_t result = AppendCommand(ctx, area, static_cast<std::size_t>(n));
  SdkLog("cPrintBlock : end");
  return result;
}

std::int32_t cPrintCircle(KVRSDK& ctx, std::int32_t x, std::int32_t y, std::int32_t size, std::int32_t multiple) {
  const std::int32_t pending = StatusPreCheck(ctx, "cPrintCircle");
  if (pending != 0) return pending;
  // Unlike a wrong block type, a bad size or multiple is replaced without an error: size 9 is
  // drawn as 2.
  if (size < 1 || size > 6) size = 2;
  if (multiple < 1 || multiple > 4) multiple = 1;
  char area[kAreaSize] = {};
  const int n = std::snprintf(area, sizeof area, "CD%d,%d,%d,%d\r", x, y, size, multiple);
  const std::int32_t result = AppendCommand(ctx, area, static_cast<std::size_t>(n));
  SdkLog("cPrintCircle : end");
  return result;
}

extern "C" KVRSDK_API std::int32_t PrintBlock(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                                              std::int32_t type, std::int32_t value) {
  return RunExport("PrintBlock", [=](KVRSDK& c) { return cPrintBlock(c, x1, y1, x2, y2, type, value); });
}

extern "C" KVRSDK_API std::int32_t PrintCircle(std::int32_t x, std::int32_t y, std::int32_t size,
                                               std::int32_t multiple) {
  return RunExport("PrintCircle", [=](KVRSDK& c) { return cPrintCircle(c, x, y, size, multiple); });
}
