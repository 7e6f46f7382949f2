/*
 * Sends printer settings directly and remembers them in the connection context after a successful
 * write. A setter first checks the printer status, then, except for the character set, returns 0
 * without sending if the request equals the remembered value. Otherwise it builds the command and
 * passes it to SendSetting, and a failed write leaves the remembered value alone so that the next
 * call tries again. SetConfigOfPrinter runs five setters in a row and reports the first failure.
 */
#include "printer/setting_commands.h"

#include <algorithm>
#include <cstdio>

#include "kvrsdk.h"
#include "printer/command_buffer.h"
#include "printer/context.h"
#include "printer/export_frame.h"
#include "support/sdklog.h"

namespace {

// Size of the paper command as sent: the whole block goes out, zero bytes behind the text
// included.
constexpr std::size_t kPaperBlock = 64;
// Sent size of the character set command, and the smallest sent size of the margin command.
constexpr std::size_t kSmallBlock = 24;

// Writes one setting command; logs the builder's failure line on a short write.
std::int32_t SendSetting(KVRSDK& ctx, const char* name, const void* bytes, std::size_t count) {
  if (SendDirect(ctx, bytes, count) != 0) {
    SdkLog("%s : Write fail.", name);
    return KVR_E_WRITE;
  }
  return 0;
}

}  // namespace

std::int32_t cSetSpeed(KVRSDK& ctx, std::int32_t speed) {
  const std::int32_t pending = StatusPreCheck(ctx, "cSetSpeed");
  if (pending != 0) return pending;
  // An empty optional equals no number, so the first call on a new context sends even when speed
  // is 0.
  if (ctx.m_nSpeed == speed) return 0;
  const std::int32_t sent = std::clamp(speed, 0, 5);
  // The speed travels as a raw byte, not as a digit: 3 is sent as the byte value 3.
  const char command[4] = {'S', 'S', static_cast<char>(sent), '\r'};
  SdkLog("cSetSpeed : Write.");
  const std::int32_t r = SendSetting(ctx, "cSetSpeed", command, sizeof command);
  // The clamped value is remembered. After a request for 9, which sends 5, a request for 5 is
  // skipped but another 9 is sent again.
  if (r == 0) ctx.m_nSpeed = sent;
  return r;
}

std::int32_t cSetDensity(KVRSDK& ctx, std::int32_t density) {
  SdkLog("cSetDensity : start");
  const std::int32_t pending = StatusPreCheck(ctx, "cSetDensity");
  if (pending != 0) return pending;
  if (ctx.m_nDensity == density) return 0;
  const std::int32_t sent = std::clamp(density, 0, 20);
  char command[8] = {};
  // After the clamp to 0..20 the number takes exactly two digits, 7 becoming 07, which is what
  // makes the fixed count of 5 below correct. That count leaves out the terminating zero.
  std::snprintf(command, sizeof command, "SS%02d\r", static_cast<int>(sent));
  SdkLog("cSetDensity : Write.");
  const std::int32_t r = SendSetting(ctx, "cSetDensity", command, 5);
  if (r == 0) ctx.m_nDensity = sent;
  return r;
}

std::int32_t cSetOrientation(KVRSDK& ctx, std::int32_t orientation) {
  const std::int32_t pending = StatusPreCheck(ctx, "cSetOrientation");
  if (pending != 0) return pending;
  if (ctx.m_nOrientation == orientation) return 0;
  // Anything but the letter B means T, and the letter sent is what gets remembered. A request for
  // 0 therefore sends T, and a following request for T sends nothing.
  const std::int32_t sent = orientation == 'B' ? 'B' : 'T';
  const char command[4] = {'S', 'O', static_cast<char>(sent), '\r'};
  SdkLog("cSetOrientation : Write.");
  const std::int32_t r = SendSetting(ctx, "cSetOrientation", command, sizeof command);
  if (r == 0) ctx.m_nOrientation = sent;
  return r;
}

std::int32_t cSetCutter(KVRSDK& ctx, std::uint8_t cutter, std::int32_t count) {
  const std::int32_t pending = StatusPreCheck(ctx, "cSetCutter");
  if (pending != 0) return pending;
  // Both values share one command, so a change in either sends both again.
  if (ctx.m_bCutter == cutter && ctx.m_nCutCount == count) return 0;
  const char onOff = cutter == 1 ? 'y' : 'n';
  // The count goes out as one byte, its low 8 bits; 0 selects the form without a count.
  const char withCount[7] = {'C', 'U', 'T', onOff, ',', static_cast<char>(count & 0xFF), '\r'};
  const char withoutCount[5] = {'C', 'U', 'T', onOff, '\r'};
  const std::int32_t r = count != 0 ? SendSetting(ctx, "cSetCutter", withCount, sizeof withCount)
                                    : SendSetting(ctx, "cSetCutter", withoutCount, sizeof withoutCount);
  // The arguments are remembered as given, not as encoded. A count of 300 goes out as byte 44 but
  // is kept as 300, so asking for 44 afterwards is a change and is sent.
  if (r == 0) {
    ctx.m_bCutter = cutter;
    ctx.m_nCutCount = count;
  }
  return r;
}

std::int32_t cSetBackFeed(KVRSDK& ctx, std::uint8_t backFeed) {
  const std::int32_t pending = StatusPreCheck(ctx, "cSetBackFeed");
  if (pending != 0) return pending;
  if (ctx.m_bBackFeed == backFeed) return 0;
  // The flag is a raw byte 0 or 1. The cache below keeps the caller's byte, so going from 0 to 2
  // sends the same command again.
  const char command[4] = {'S', 'F', static_cast<char>(backFeed == 1 ? 1 : 0), '\r'};
  const std::int32_t r = SendSetting(ctx, "cSetBackFeed", command, sizeof command);
  if (r == 0) ctx.m_bBackFeed = backFeed;
  return r;
}

std::int32_t cSetPaper(KVRSDK& ctx, std::int32_t first, std::int32_t second, std::int32_t media, std::int32_t fourth,
                       std::int32_t fifth) {
  const std::int32_t pending = StatusPreCheck(ctx, "cSetPaper");
  if (pending != 0) return pending;
  // One differing value is enough to send all five again, since they go out in a single write.
  if (ctx.m_nPaper1 == first && ctx.m_nPaper2 == second && ctx.m_nPaper3 == media && ctx.m_nPaper4 == fourth &&
      ctx.m_nPaper5 == fifth)
    return 0;
  const char letter = media == 1 ? 'C' : media == 2 ? 'B' : 'G';
  // The widest text (four INT_MIN values) is 54 characters: the block always holds it.
  char block[kPaperBlock] = {};
  // Two commands in one block, with the arguments in a different order from the parameters. The
  // values 800, 400, 1, 0, 24 give SL400,24,C,0 and then SW800, each ended by a carriage return.
  std::snprintf(block, sizeof block, "SL%d,%d,%c,%d\rSW%d\r", second, fifth, letter, fourth, first);
  SdkLog("cSetPaper : Write.");
  // The full block is sent, so its zero initialisation matters: without it, leftover stack bytes
  // would follow the text to the printer.
  const std::int32_t r = SendSetting(ctx, "cSetPaper", block, sizeof block);
  if (r == 0) {
    ctx.m_nPaper1 = first;
    ctx.m_nPaper2 = second;
    ctx.m_nPaper3 = media;
    ctx.m_nPaper4 = fourth;
    ctx.m_nPaper5 = fifth;
  }
  return r;
}

std::int32_t cSetMargin(KVRSDK& ctx, std::int32_t first, std::int32_t second) {
  const std::int32_t pending = StatusPreCheck(ctx, "cSetMargin");
  if (pending != 0) return pending;
  if (ctx.m_nMargin1 == first && ctx.m_nMargin2 == second) return 0;
  // A pair too wide for the 24-byte block is sent whole with one zero byte after it.
  char block[32] = {};
  const int n = std::snprintf(block, sizeof block, "SM%d,%d\r", first, second);
  // The pair 10,20 makes 8 characters and is padded to 24 bytes. Two INT_MIN values make 26
  // characters and go out as 27 bytes, still inside the 32-byte block.
  const std::size_t count = std::max(kSmallBlock, static_cast<std::size_t>(n) + 1);
  SdkLog("cSetMargin : Write.");
  const std::int32_t r = SendSetting(ctx, "cSetMargin", block, count);
  if (r == 0) {
    ctx.m_nMargin1 = first;
    ctx.m_nMargin2 = second;
  }
  return r;
}

std::int32_t cSetCharacterSet(KVRSDK& ctx, std::int32_t charSet, std::int32_t codePageId) {
  const std::int32_t pending = StatusPreCheck(ctx, "cSetCharacterSet");
  if (pending != 0) return pending;
  // Each value falls back to 0 by itself, so 20 with 19 is sent as 0,19.
  if (charSet < 0 || charSet > 15) charSet = 0;
  if (codePageId < 0 || codePageId > 255) codePageId = 0;
  char block[kSmallBlock] = {};
  std::snprintf(block, sizeof block, "CS%d,%d\r", static_cast<int>(charSet), static_cast<int>(codePageId));
  SdkLog("cSetCharacterSet : Write.");
  const std::int32_t r = SendSetting(ctx, "cSetCharacterSet", block, sizeof block);
  // The id is more than a record: MakePrintData reads it to choose the text conversion, so it
  // changes only once the printer has received the command.
  if (r == 0) {
    ctx.m_nCharSet = charSet;
    ctx.m_nCodePageId = codePageId;
  }
  return r;
}

extern "C" KVRSDK_API std::int32_t SetConfigOfPrinter(std::int32_t speed, std::int32_t density,
                                                      std::int32_t orientation, kvr_bool cutter, std::int32_t cutCount,
                                                      kvr_bool backFeed) {
  return RunExport(
      "SetConfigOfPrinter",
      [=](KVRSDK& c) {
        // Every setting is tried; the first failure is what the caller sees.
        std::int32_t first = 0;
        // Logs each failure here because the frame, told not to log the end line, also leaves out
        // its failure line.
        auto step = [&first](std::int32_t r, const char* what) {
          if (r == 0) return;
          SdkLog("SetConfigOfPrinter : Failed to set %s. return = %d", what, r);
          if (first == 0) first = r;
        };
        // Steps that succeed are remembered even if another fails. When only the speed write
        // fails, repeating the call with the same in-range values sends just the speed.
        step(cSetSpeed(c, speed), "speed");
        step(cSetDensity(c, density), "density");
        step(cSetOrientation(c, orientation), "orientation");
        step(cSetCutter(c, cutter, cutCount), "cutter");
        step(cSetBackFeed(c, backFeed), "back feeding");
        SdkLog("SetConfigOfPrinter : end.");
        return first;
      },
      EndLine::kNotLogged);
}

extern "C" KVRSDK_API std::int32_t SetPaper(std::int32_t first, std::int32_t second, std::int32_t media,
                                            std::int32_t fourth, std::int32_t fifth) {
  return RunExport("SetPaper", [=](KVRSDK& c) { return cSetPaper(c, first, second, media, fourth, fifth); });
}

extern "C" KVRSDK_API std::int32_t SetMargin(std::int32_t first, std::int32_t second) {
  return RunExport("SetMargin", [=](KVRSDK& c) { return cSetMargin(c, first, second); });
}

extern "C" KVRSDK_API std::int32_t SetCharacterSet(std::int32_t charSet, std::int32_t codePageId) {
  return RunExport("SetCharacterSet", [=](KVRSDK& c) { return cSetCharacterSet(c, charSet, codePageId); });
}
