// The link over TCP: connect, the send loop, the 300 ms read loop and the dropping of stale input.
#include <memory>

#include "kvrsdk.h"
#include "platform/clock.h"
#include "printer/context.h"
#include "printer/link.h"
#include "printer/link_stall.h"
#include "support/sdklog.h"

using namespace plat;

namespace {

// Stale input is dropped this much at a time.
constexpr std::uint32_t kDiscardChunk = 1024;
// A full socket is looked at this often: what the printer has taken, and whether room came back.
constexpr int kLookMs = 250;

class TcpLink final : public PrinterLink {
 public:
  explicit TcpLink(SOCKET s) : s_(s) {}
  ~TcpLink() override {
    if (s_ != INVALID_SOCKET) WsCloseSocket(s_);
    if (ownsStartup_) WsCleanup();
  }
  // Takes s, for which the socket layer was started: both are released with the link.
  void Own(SOCKET s) {
    s_ = s;
    ownsStartup_ = true;
  }

  std::uint32_t Write(const unsigned char* data, std::uint32_t count, std::uint32_t limitMs) override;
  std::uint32_t Read(unsigned char* area, std::uint32_t count, std::uint32_t tries) override;
  void DiscardInput(std::uint32_t limitMs) override;

 private:
  std::uint32_t Waiting() const;

  SOCKET s_;
  bool ownsStartup_ = false;
  TcpStallRule stall_;
};

// One send, which waits for room as a blocking send does. A send that stops short without running
// out of room (a broken connection) is not continued.
std::uint32_t TcpLink::Write(const unsigned char* data, std::uint32_t count, std::uint32_t limitMs) {
  // Counts beyond int range cannot be sent at once.
  const int len = count > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(count);
  const char* p = reinterpret_cast<const char*>(data);
  int done = 0;
  bool waiting = false;
  for (;;) {
    bool full = false;
    const int sent = WsSendSome(s_, p + done, len - done, &full);
    if (sent == SOCKET_ERROR) {
      if (done > 0) break;
      SdkLog("Write : send fail. error code = %d", WsGetLastError());
      return 0;
    }
    done += sent;
    if (done >= len || !full) break;
    TcpSendState state;
    if (!waiting) {
      WsSendState(s_, &state);
      stall_.Begin(GetTickCount(), state);
      waiting = true;
    } else if (sent > 0) {
      stall_.Sent(GetTickCount());
    }
    WsWaitWritable(s_, kLookMs);
    state = TcpSendState{};
    WsSendState(s_, &state);
    if (!stall_.KeepWaiting(GetTickCount(), limitMs, state)) {
      if (done > 0) break;
      SdkLog("Write : send fail. error code = %d", WSAETIMEDOUT);
      return 0;
    }
  }
  return static_cast<std::uint32_t>(done);
}

// Polls every 300 ms; the first three empty polls of the read are free, after them an empty poll
// or a closed connection ends it.
std::uint32_t TcpLink::Read(unsigned char* area, std::uint32_t count, std::uint32_t tries) {
  std::uint32_t total = 0;
  int allowance = 3;
  for (;;) {
    Sleep(300);
    if (tries == 0) break;
    const int polled = WsWaitReadable(s_, 0);
    if (polled == SOCKET_ERROR) {
      SdkLog("Read : select Fail. error code = %d", WsGetLastError());
      return 0;
    }
    int received = 0;
    if (polled > 0) {
      received = WsRecv(s_, reinterpret_cast<char*>(area + total), static_cast<int>(count - total), 0);
      SdkLog("Read : Ethernet Read receive = %d", received);
      if (received == SOCKET_ERROR) {
        SdkLog("Read : recv fail. error code = %d", WsGetLastError());
        return 0;
      }
    } else {
      SdkLog("++++++++FD_ISSET : bwrote : %d , FD_ISSET :%d", polled, 0);
      if (allowance > 0) {
        --allowance;
        continue;
      }
    }
    SdkLog("### dwRd : %d, dwReadRet : %d", static_cast<int>(total), received);
    if (received > 0) {
      const std::uint32_t n = static_cast<std::uint32_t>(received);
      total += n > count - total ? count - total : n;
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

std::uint32_t TcpLink::Waiting() const {
  unsigned long waiting = 0;
  if (WsIoctlSocket(s_, WS_FIONREAD, &waiting) != 0) return 0;
  return waiting > 0xFFFFFFFFul ? 0xFFFFFFFFu : static_cast<std::uint32_t>(waiting);
}

// A printer that never stops talking cannot hold the call past limitMs.
void TcpLink::DiscardInput(std::uint32_t limitMs) {
  std::uint32_t waiting = Waiting();
  if (waiting == 0) return;
  const DWORD start = GetTickCount();
  unsigned char scratch[kDiscardChunk];
  for (;;) {
    while (waiting > 0) {
      const int want = waiting < sizeof scratch ? static_cast<int>(waiting) : static_cast<int>(sizeof scratch);
      const int n = WsRecv(s_, reinterpret_cast<char*>(scratch), want, 0);
      if (n <= 0) return;  // closed or broken: the next call reports it
      waiting -= static_cast<std::uint32_t>(n) < waiting ? static_cast<std::uint32_t>(n) : waiting;
      if (GetTickCount() - start >= limitMs) return;
      if (waiting == 0) waiting = Waiting();
    }
    if (WsWaitReadable(s_, kBurstQuietMs) <= 0 || GetTickCount() - start >= limitMs) return;
    waiting = Waiting();
    if (waiting == 0) return;  // readable with nothing to read: the printer has hung up
  }
}

}  // namespace

std::int32_t OpenTcpLink(KVRSDK& ctx, const char* address, std::uint16_t port, std::uint32_t limitMs) {
  // Made first, so that running out of memory leaves nothing open.
  auto link = std::make_unique<TcpLink>(INVALID_SOCKET);
  WSADATA data{};
  if (WsStartup(0x0202, &data) != 0) {
    SdkLog("OpenEthernetPort : WSAStartup fail");
    return KVR_E_OPEN_FAILED;
  }
  const SOCKET s = WsSocket(WS_AF_INET, WS_SOCK_STREAM, WS_IPPROTO_TCP);
  if (s == INVALID_SOCKET) {
    SdkLog("OpenEthernetPort : socket fail");
    WsCleanup();
    return KVR_E_OPEN_FAILED;
  }
  link->Own(s);
  ctx.m_link = std::move(link);
  // Sends go out at once, with no wait for the acknowledgement of the last one (Nagle).
  const BOOL on = TRUE;
  if (WsSetSockOpt(s, WS_IPPROTO_TCP, WS_TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on) != 0) {
    SdkLog("OpenEthernetPort : socket option fail");
    return KVR_E_OPEN_FAILED;
  }
  SOCKADDR_IN addr{};
  addr.sin_family = WS_AF_INET;
  addr.sin_port = WsHtons(port);
  addr.sin_addr.S_addr = WsInetAddr(address);
  const int wait = limitMs > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(limitMs);
  if (WsConnectWithin(s, addr, wait) == SOCKET_ERROR) {
    if (WsGetLastError() == WSAETIMEDOUT) SdkLog("OpenEthernetPort : connect time over.");
    SdkLog("OpenEthernetPort : connect fail");
    return KVR_E_OPEN_FAILED;
  }
  return KVR_OK;
}

std::unique_ptr<PrinterLink> MakeTcpLink(SOCKET s) { return std::make_unique<TcpLink>(s); }
