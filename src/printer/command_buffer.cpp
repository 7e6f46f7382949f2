/*
 * Collects printer commands in the context's buffer and sends them in larger writes, and also
 * sends the commands that must not wait. Builders ask StatusPreCheck first, then either append
 * through AppendCommand or write at once through SendDirect. AppendCommand lets BufferCheck flush
 * when the flush threshold is reached, while cPrints flushes whatever has been collected. The
 * shared state is m_CmdBuffer with its length m_nCmdLength, and m_nStatus, which
 * cCheckPrinterStatus refreshes from the printer's answer.
 */
#include "printer/command_buffer.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "kvrsdk.h"
#include "platform/seams.h"
#include "printer/context.h"
#include "printer/export_frame.h"
#include "printer/transport.h"
#include "support/alloc.h"
#include "support/sdklog.h"

namespace {

// Turns the byte count returned by Write into a yes or no: a negative result or a count below the
// requested one is a failure.
bool WriteAll(KVRSDK& ctx, const void* data, std::size_t count) {
  if (count > 0xFFFFFFFFu) return false;
  return Write(ctx, data, static_cast<std::uint32_t>(count)) >= static_cast<std::int32_t>(count);
}

// Writes the collected bytes whatever their amount; keeps them on a short write.
std::int32_t FlushBuffer(KVRSDK& ctx, const char* what) {
  SdkLog("%s : Write.", what);
  if (!WriteAll(ctx, ctx.m_CmdBuffer, static_cast<std::size_t>(ctx.m_nCmdLength))) {
    SdkLog("%s : Write fail.", what);
    return KVR_E_WRITE;
  }
  ctx.ResetCmdBuffer();
  return 0;
}

// Puts the pieces into the buffer under the oversized-command rule; false when a write fell short.
std::int32_t AddPieces(KVRSDK& ctx, std::initializer_list<CmdPiece> pieces) {
  std::size_t total = 0;
  for (const CmdPiece& p : pieces) total += p.size;
  if (total > static_cast<std::size_t>(kCmdBufferSize)) {
    // Larger than the whole buffer: one direct write, right after what was collected. The command
    // is assembled before anything is flushed, so running out of memory changes nothing.
    if (plat::test::AllocationRefused(total)) throw std::bad_alloc();
    std::vector<unsigned char> whole;
    whole.reserve(total);
    for (const CmdPiece& p : pieces) {
      const auto* b = static_cast<const unsigned char*>(p.data);
      whole.insert(whole.end(), b, b + p.size);
    }
    // If this flush fails, r is not 0 and the large command is not written, so it cannot overtake
    // the bytes still waiting.
    std::int32_t r = ctx.m_nCmdLength > 0 ? FlushBuffer(ctx, "BufferCheck") : 0;
    if (r == 0) r = WriteAll(ctx, whole.data(), whole.size()) ? 0 : KVR_E_WRITE;
    // The command may hold printer data; it does not outlive the write.
    SecureZero(whole.data(), whole.size());
    return r;
  }
  // A command that exactly fills the room left needs no flush: with 10 bytes free, 10 fit and 11
  // cause one. The test above has already shown that the command fits into an emptied buffer.
  if (total > static_cast<std::size_t>(kCmdBufferSize - ctx.m_nCmdLength)) {
    const std::int32_t r = FlushBuffer(ctx, "BufferCheck");
    if (r != 0) return r;
  }
  for (const CmdPiece& p : pieces) {
    // Skips empty pieces, so a null data pointer with size 0 does not reach memcpy.
    if (p.size == 0) continue;
    std::memcpy(ctx.m_CmdBuffer + ctx.m_nCmdLength, p.data, p.size);
    ctx.m_nCmdLength += static_cast<std::int32_t>(p.size);
  }
  return 0;
}

}  // namespace

// With no status bits stored it returns 0 without asking the printer. Otherwise it queries again,
// so an error that has been cleared stops blocking. When the query itself fails, m_nStatus is
// unchanged and the old bits are returned, not the query's error code.
std::int32_t StatusPreCheck(KVRSDK& ctx, const char* logName) {
  if (ctx.m_nStatus == 0) return 0;
  if (cCheckPrinterStatus(ctx) == 0) return 0;
  SdkLog("%s : printer status error. state = %d", logName, ctx.m_nStatus);
  return ctx.m_nStatus;
}

std::int32_t SendDirect(KVRSDK& ctx, const void* data, std::size_t count) {
  return WriteAll(ctx, data, count) ? 0 : KVR_E_WRITE;
}

std::int32_t AppendCommand(KVRSDK& ctx, std::initializer_list<CmdPiece> pieces) {
  const std::int32_t r = AddPieces(ctx, pieces);
  if (r != 0) return r;
  return BufferCheck(ctx);
}

std::int32_t BufferCheck(KVRSDK& ctx) {
  if (ctx.m_nCmdLength < kCmdFlushThreshold) return 0;
  return FlushBuffer(ctx, "BufferCheck");
}

// Discards old input first, so that a leftover byte is not taken for the answer. The query is
// written directly and does not wait behind the collected commands.
std::int32_t cCheckPrinterStatus(KVRSDK& ctx) {
  DiscardInput(ctx);
  if (!WriteAll(ctx, "^cu\r", 4)) {
    SdkLog("cCheckPrinterStatus : Failed to write.");
    return KVR_E_WRITE;
  }
  unsigned char answer = 0;
  if (Read(ctx, &answer, 1, 0) < 1) {
    SdkLog("cCheckPrinterStatus : Failed to Read.");
    return KVR_E_NO_ANSWER;
  }
  SdkLog("cCheckPrinterStatus : %02x", answer);
  // The mask drops the two lowest bits: an answer of 0x43 is stored as 0x40, and 0x03 counts as no
  // error.
  ctx.m_nStatus = answer & 0xFC;
  SdkLog("cCheckPrinterStatus : end");
  return ctx.m_nStatus;
}

std::int32_t cPrints(KVRSDK& ctx, std::int32_t value1, std::int32_t value2) {
  const std::int32_t pending = StatusPreCheck(ctx, "cPrints");
  if (pending != 0) return pending;
  // Large enough for any two values, so the command is never cut.
  char command[32] = {};
  // The longest result has 25 characters, two values of 11 characters plus "P", the comma and the
  // carriage return.
  const int n = std::snprintf(command, sizeof command, "P%d,%d\r", value1, value2);
  const std::int32_t added = AddPieces(ctx, {CmdPiece{command, static_cast<std::size_t>(n)}});
  if (added != 0) return added;
  // Flushes without regard to the threshold, since BufferCheck would leave a small job waiting in
  // the buffer.
  return FlushBuffer(ctx, "cPrints");
}

std::int32_t cClearBuffer(KVRSDK& ctx) {
  const std::int32_t pending = StatusPreCheck(ctx, "cClearBuffer");
  if (pending != 0) return pending;
  SdkLog("cClearBuffer : Write.");
  // Goes out at once and leaves m_CmdBuffer as it is.
  if (SendDirect(ctx, "CB\r", 3) != 0) {
    SdkLog("cClearBuffer : Write fail.");
    return KVR_E_WRITE;
  }
  return 0;
}

std::int32_t cPrintDirect(KVRSDK& ctx, const char* data) {
  const std::int32_t pending = StatusPreCheck(ctx, "cPrintDirect");
  if (pending != 0) return pending;
  if (data == nullptr) return 0;  // nothing to read, nothing to send
  // The text is sent up to its first zero byte and goes ahead of any commands still collected.
  return SendDirect(ctx, data, std::strlen(data));
}

extern "C" KVRSDK_API std::int32_t ClearBuffer() {
  return RunExport("ClearBuffer", [](KVRSDK& c) { return cClearBuffer(c); });
}

extern "C" KVRSDK_API std::int32_t PrintDirect(const char* data) {
  return RunExport("DirectPrint", [data](KVRSDK& c) { return cPrintDirect(c, data); });
}

extern "C" KVRSDK_API std::int32_t Prints(std::int32_t value1, std::int32_t value2) {
  return RunExport("Prints", [=](KVRSDK& c) { return cPrints(c, value1, value2); });
}

extern "C" KVRSDK_API std::int32_t CheckPrinterStatus() {
  return RunExport("CheckPrinterStatus", [](KVRSDK& c) { return cCheckPrinterStatus(c); });
}
