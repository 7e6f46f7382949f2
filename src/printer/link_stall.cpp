#include "printer/link_stall.h"

void TcpStallRule::Begin(std::uint32_t now, const plat::TcpSendState& state) {
  acked_ = state.acked;
  lastProgress_ = now;
  windowClosed_ = false;
  reopened_ = false;
  held_ = HeldByWindow(state);
  Look(now, state);
}

void TcpStallRule::Sent(std::uint32_t now) { lastProgress_ = now; }

void TcpStallRule::Look(std::uint32_t now, const plat::TcpSendState& state) {
  if (state.acked != acked_) {
    acked_ = state.acked;
    lastProgress_ = now;
    if (windowClosed_) reads_ = true;
    windowClosed_ = false;
    reopened_ = false;
  }
  // Everything sent is acknowledged and the printer has no room left: bytes it takes later are
  // bytes it has read.
  if (state.windowKnown && state.inFlight == 0 && state.window == 0) windowClosed_ = true;
  // Room for a segment again after a window too small for one: the printer has read, and the
  // kernel sends at once; the limit starts afresh while those bytes are on their way (once until
  // the printer takes some, so that room it announces but never fills cannot hold a write).
  const bool held = HeldByWindow(state);
  if (held_ && !held && !reopened_) {
    lastProgress_ = now;
    reopened_ = true;
  }
  held_ = held;
}

bool TcpStallRule::HeldByWindow(const plat::TcpSendState& state) {
  return state.windowKnown && state.window < (state.segment > 0 ? state.segment : 1);
}

bool TcpStallRule::KeepWaiting(std::uint32_t now, std::uint32_t limitMs, const plat::TcpSendState& state) {
  Look(now, state);
  const std::uint32_t stalled = now - lastProgress_;
  if (stalled < limitMs) return true;
  // One probe may be on its way; more than that unanswered, or data that had to be sent again,
  // means the printer is not answering.
  const bool answering = state.unansweredProbes <= 1 && state.retransmits == 0;
  // The window, closed or too small for the next segment, is what holds the write up: the kernel
  // sends again at its next window probe.
  return reads_ && held_ && answering && stalled - limitMs < kLongestProbeIntervalMs;
}
