// When a TCP write that gets nothing out gives up.
#pragma once

#include <cstdint>

#include "platform/winsock.h"

// The printer's window probes are the host kernel's: while a printer's receive window is full,
// the kernel asks it again at intervals that double, up to this long.
constexpr std::uint32_t kLongestProbeIntervalMs = 120000;

// One connection's judge. A write gives up once nothing has gone out for the limit. A printer
// that has shown on this connection that it reads (it took bytes after its window had closed)
// and still answers the window probes, while its window is what holds the write up, is waited
// for kLongestProbeIntervalMs longer: the kernel may not look again any sooner.
class TcpStallRule {
 public:
  // A write found the socket full at now and starts waiting for room.
  void Begin(std::uint32_t now, const plat::TcpSendState& state);
  // The socket took bytes at now: room came back, which starts the limit afresh.
  void Sent(std::uint32_t now);
  // After a wait for room: false once the write gives up.
  bool KeepWaiting(std::uint32_t now, std::uint32_t limitMs, const plat::TcpSendState& state);

 private:
  void Look(std::uint32_t now, const plat::TcpSendState& state);
  static bool HeldByWindow(const plat::TcpSendState& state);

  bool reads_ = false;         // for the whole connection
  bool windowClosed_ = false;  // in the current stall
  bool held_ = false;          // at the last look, the window had no room for a segment
  bool reopened_ = false;      // room came back in the current stall
  std::uint64_t acked_ = 0;
  std::uint32_t lastProgress_ = 0;
};
