#include "printer/transport.h"

#include <cstring>

#include "platform/clock.h"
#include "printer/context.h"
#include "support/sdklog.h"

using namespace plat;

namespace {

constexpr std::uint32_t kChunk = 1024;
constexpr std::uint32_t kReadArea = 1024;
constexpr std::uint32_t kMinNoProgressMs = 5000;
// Discarding stops after this much, so a printer that never stops talking cannot hold a call.
constexpr std::uint32_t kDiscardLimit = 64 * 1024;

std::int32_t WriteSocket(KVRSDK& ctx, const void* data, std::uint32_t count) {
  // A single send; a partial send is not continued. Counts beyond int range cannot be sent at once.
  const int len = count > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(count);
  const int sent = WsSend(ctx.m_hSocket, static_cast<const char*>(data), len, 0);
  if (sent == SOCKET_ERROR) {
    SdkLog("Write : send fail. error code = %d", WSAGetLastError());
    return 0;
  }
  return sent;
}

std::int32_t WriteDevice(KVRSDK& ctx, const void* data, std::uint32_t count) {
  if (count == 0) return 0;
  const auto* p = static_cast<const unsigned char*>(data);
  std::uint32_t done = 0;
  // The call counter limits calls that get nothing out: a device that refuses every write costs
  // 102 calls. Calls that make progress do not use it up, so a command longer than 102 chunks
  // (a large picture) is never cut off part way, which would leave the printer a broken command.
  // A device that stops taking bytes is given up after the stall limit, whatever the count.
  const std::uint32_t stallLimit = NoProgressLimitMs(ctx);
  DWORD lastProgress = GetTickCount();
  for (int call = 0;;) {
    SdkLog("WRITE : i = %d", call);
    const std::uint32_t chunk = count - done < kChunk ? count - done : kChunk;
    DWORD written = 0;
    const bool ok = WriteFile(ctx.m_hPort, p + done, chunk, &written, nullptr) != FALSE;
    if (ok) {
      DumpWriteData(p + done, static_cast<std::int32_t>(chunk));
      if (written > chunk) written = chunk;  // never trust a count beyond what was asked
      done += written;
      if (done >= count) break;
      if (written > 0) {
        // Progress starts the count of fruitless calls afresh: a slow device is not a refusing one.
        lastProgress = GetTickCount();
        call = 0;
        continue;
      }
    }
    // A failed call advances nothing, whatever it reports, and always counts.
    if (call > 100) break;
    if (GetTickCount() - lastProgress >= stallLimit) {
      SdkLog("WRITE : no progress for %d ms.", static_cast<int>(stallLimit));
      break;
    }
    ++call;
  }
  return static_cast<std::int32_t>(done);
}

void DiscardSocketInput(KVRSDK& ctx) {
  unsigned char scratch[kReadArea];
  for (std::uint32_t dropped = 0; dropped < kDiscardLimit;) {
    unsigned long waiting = 0;
    if (ioctlsocket(ctx.m_hSocket, WS_FIONREAD, &waiting) != 0 || waiting == 0) return;
    const int want = waiting < sizeof scratch ? static_cast<int>(waiting) : static_cast<int>(sizeof scratch);
    const int n = WsRecv(ctx.m_hSocket, reinterpret_cast<char*>(scratch), want, 0);
    if (n <= 0) return;
    dropped += static_cast<std::uint32_t>(n);
  }
}

}  // namespace

std::uint32_t NoProgressLimitMs(const KVRSDK& ctx) {
  return ctx.m_dwTimeout > kMinNoProgressMs ? ctx.m_dwTimeout : kMinNoProgressMs;
}

void DiscardInput(KVRSDK& ctx) {
  if (ctx.m_nPortType == kPortTcp) {
    DiscardSocketInput(ctx);
  } else {
    PurgeComm(ctx.m_hPort, PURGE_RXCLEAR);
  }
}

std::int32_t Write(KVRSDK& ctx, const void* data, std::uint32_t count) {
  if (data == nullptr) return 0;
  if (ctx.m_nPortType == kPortTcp) return WriteSocket(ctx, data, count);
  return WriteDevice(ctx, data, count);
}

namespace {

// Polls every 300 ms; the first three empty polls of the read are free, after them an empty poll
// or a closed connection ends it. Collects into area, returns the total.
std::uint32_t ReadSocket(KVRSDK& ctx, unsigned char* area, std::uint32_t count, std::uint32_t tries) {
  unsigned char receive[kReadArea] = {};
  std::uint32_t total = 0;
  int allowance = 3;
  for (;;) {
    WSAFdSet set;
    FdZero(&set);
    FdSet(ctx.m_hSocket, &set);
    Sleep(300);
    if (tries == 0) break;
    TIMEVAL zero{0, 0};
    const int polled = WsSelect(0, &set, nullptr, nullptr, &zero);
    if (polled == SOCKET_ERROR) {
      SdkLog("Read : select Fail. error code = %d", WSAGetLastError());
      return 0;
    }
    int received = 0;
    const int readable = WSAFDIsSet(ctx.m_hSocket, &set);
    if (polled > 0 && readable) {
      received = WsRecv(ctx.m_hSocket, reinterpret_cast<char*>(receive), static_cast<int>(count - total), 0);
      SdkLog("Read : Ethernet Read receive = %d", received);
      if (received == SOCKET_ERROR) {
        SdkLog("Read : recv fail. error code = %d", WSAGetLastError());
        return 0;
      }
    } else {
      SdkLog("++++++++FD_ISSET : bwrote : %d , FD_ISSET :%d", polled, readable);
      if (allowance > 0) {
        --allowance;
        continue;
      }
    }
    SdkLog("### dwRd : %d, dwReadRet : %d", static_cast<int>(total), received);
    if (received > 0) {
      const std::uint32_t n =
          static_cast<std::uint32_t>(received) > count - total ? count - total : static_cast<std::uint32_t>(received);
      std::memcpy(area + total, receive, n);
      total += n;
    }
    if (total < count) --tries;
    if (total >= count || received == 0) {
      SdkLog("Read break");
      break;
    }
    SdkLog("Read Failed = %d Want = %d Result = %d", static_cast<int>(tries), static_cast<int>(count),
           static_cast<int>(total));
  }
  return total;
}

// Reads every 100 ms, each try taking what has arrived, until count bytes are in or the tries
// are used up. Collects into area, returns the total.
std::uint32_t ReadDevice(KVRSDK& ctx, unsigned char* area, std::uint32_t count, std::uint32_t tries) {
  unsigned char receive[kReadArea] = {};
  std::uint32_t total = 0;
  for (;;) {
    Sleep(100);
    SdkLog("Read : dwRetry = %d", static_cast<int>(tries));
    if (tries == 0) break;
    DWORD got = 0;
    ReadFile(ctx.m_hPort, receive, count - total, &got, nullptr);
    if (got > count - total) got = count - total;
    SdkLog("Read : dwReadRet = %d", static_cast<int>(got));
    std::memcpy(area + total, receive, got);
    total += got;
    if (total < count) --tries;
    if (total >= count) {
      SdkLog("read break");
      break;
    }
  }
  return total;
}

}  // namespace

std::int32_t Read(KVRSDK& ctx, void* buffer, std::uint32_t count, std::int32_t mode) {
  if (buffer == nullptr || count == 0) return 0;
  if (count > kReadArea) count = kReadArea;
  const std::uint32_t tries = mode == 1 ? 1 : (ctx.m_dwTimeout <= 100 ? 10 : ctx.m_dwTimeout / 100);
  // Collected apart and copied out whole: a read that fails part way leaves the caller's buffer alone.
  unsigned char area[kReadArea] = {};
  const std::uint32_t total =
      ctx.m_nPortType == kPortTcp ? ReadSocket(ctx, area, count, tries) : ReadDevice(ctx, area, count, tries);
  std::memcpy(buffer, area, total);
  return static_cast<std::int32_t>(total);
}
