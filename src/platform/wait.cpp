#include "platform/wait.h"

#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <cstddef>

#include "platform/clock.h"

namespace plat::detail {
namespace {
// How often a blocked writer looks whether its queue is draining.
constexpr int kQueueLookMs = 250;
}  // namespace

WriteWait::WriteWait(int fd, int limitMs)
    : fd_(fd), limitMs_(limitMs), lastProgress_(GetTickCount()), queued_(Queued()) {}

void WriteWait::Progressed() {
  lastProgress_ = GetTickCount();
  queued_ = Queued();
}

bool WriteWait::ForRoom() {
  int wait = -1;
  if (limitMs_ >= 0) {
    const DWORD spent = GetTickCount() - lastProgress_;
    if (spent >= static_cast<DWORD>(limitMs_)) return false;
    wait = limitMs_ - static_cast<int>(spent);
    if (wait > kQueueLookMs) wait = kQueueLookMs;
  }
  pollfd p{fd_, POLLOUT, 0};
  if (PollFor(&p, 1, wait) < 0) return false;
  const int now = Queued();
  if (now < queued_) lastProgress_ = GetTickCount();
  queued_ = now;
  return true;
}

// Terminals report the bytes not yet sent; other devices report nothing, and only the room they
// take counts.
int WriteWait::Queued() const {
  int n = 0;
  return ioctl(fd_, TIOCOUTQ, &n) == 0 ? n : 0;
}

// Here and not in winsock.cpp: only <linux/tcp.h> has the newer tcp_info fields, and it cannot be
// included beside the <netinet/tcp.h> that file needs.
bool ReadTcpSendState(int fd, TcpSendState* state) {
  tcp_info info{};
  socklen_t len = sizeof info;
  if (getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &len) != 0) return false;
  // Older kernels fill a shorter record: before 4.1 it lacks the bytes acknowledged, before 5.4
  // the peer's window.
  if (len < offsetof(tcp_info, tcpi_bytes_acked) + sizeof info.tcpi_bytes_acked) return false;
  state->acked = info.tcpi_bytes_acked;
  state->windowKnown = len >= offsetof(tcp_info, tcpi_snd_wnd) + sizeof info.tcpi_snd_wnd;
  state->window = state->windowKnown ? info.tcpi_snd_wnd : 0;
  state->segment = info.tcpi_snd_mss;
  state->inFlight = info.tcpi_unacked;
  state->unansweredProbes = info.tcpi_probes;
  state->retransmits = info.tcpi_retransmits;
  return true;
}

}  // namespace plat::detail
