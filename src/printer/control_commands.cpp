/*
 * Sends short control commands: each export goes through RunExport, which supplies the connection,
 * to a function that picks the bytes. SendControl then checks the status before writing, so a
 * pending status keeps the command from being sent. Initialize and reset also empty the setting
 * caches in the shared context, so that later setters send again.
 */
#include "printer/control_commands.h"

#include "kvrsdk.h"
#include "printer/command_buffer.h"
#include "printer/context.h"
#include "printer/export_frame.h"
#include "support/sdklog.h"

namespace {

// count leaves out the literal's terminating zero: "~JC\r\n" is 5 bytes.
std::int32_t SendControl(KVRSDK& ctx, const char* name, const char* bytes, std::size_t count) {
  const std::int32_t pending = StatusPreCheck(ctx, name);
  if (pending != 0) return pending;
  if (SendDirect(ctx, bytes, count) != 0) {
    SdkLog("%s : Failed to write.", name);
    return KVR_E_WRITE;
  }
  SdkLog("%s : end", name);
  return 0;
}

// The printer is back at its defaults after either command, so no setting it had may be skipped.
std::int32_t ForgetSettingsOnSuccess(KVRSDK& ctx, std::int32_t result) {
  // Pending status bits or a failed write are non-zero too, and leave the caches as they were.
  if (result == 0) ctx.ForgetSettings();
  return result;
}

}  // namespace

std::int32_t cInitializePrinter(KVRSDK& ctx) {
  return ForgetSettingsOnSuccess(ctx, SendControl(ctx, "cInitializePrinter", "@\r", 2));
}

std::int32_t cCalibrateMedia(KVRSDK& ctx) { return SendControl(ctx, "cCalibrateMedia", "~JC\r\n", 5); }

std::int32_t cResetPrinter(KVRSDK& ctx) {
  return ForgetSettingsOnSuccess(ctx, SendControl(ctx, "cResetPrinter", "~JR\r\n", 5));
}

std::int32_t cFeedOneLabel(KVRSDK& ctx) { return SendControl(ctx, "cFeedOneLabel", "~PH\r\n", 5); }

std::int32_t cSetRewinder(KVRSDK& ctx, std::uint8_t flag) {
  // The array has no terminating zero, so sizeof is exactly the 6 bytes to send: flag 1 gives
  // RWDy, then CR and LF.
  const char command[6] = {'R', 'W', 'D', flag != 0 ? 'y' : 'n', '\r', '\n'};
  return SendControl(ctx, "cSetRewinder", command, sizeof command);
}

extern "C" KVRSDK_API std::int32_t InitializePrinter() {
  return RunExport("InitializePrinter", [](KVRSDK& c) { return cInitializePrinter(c); });
}

extern "C" KVRSDK_API std::int32_t CalibrateMedia() {
  return RunExport("CalibrateMedia", [](KVRSDK& c) { return cCalibrateMedia(c); });
}

extern "C" KVRSDK_API std::int32_t ResetPrinter() {
  return RunExport("ResetPrinter", [](KVRSDK& c) { return cResetPrinter(c); });
}

extern "C" KVRSDK_API std::int32_t FeedOneLabel() {
  return RunExport("FeedOneLabel", [](KVRSDK& c) { return cFeedOneLabel(c); });
}

// Exported under its C++ name, which importers look up.
KVRSDK_API std::int32_t SetRewinder(bool on) {
  return RunExport("SetRewinder", [on](KVRSDK& c) { return cSetRewinder(c, on ? 1 : 0); });
}
