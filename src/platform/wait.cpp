#include "platform/wait.h"

#include <sys/ioctl.h>

#include "platform/clock.h"

namespace plat::detail {
namespace {
// How often a blocked writer looks whether its queue is draining.
constexpr int kQueueLookMs = 250;
}  // namespace

WriteWait::WriteWait(int fd, int limitMs) : fd_(fd), limitMs_(limitMs), lastProgress_(GetTickCount()), queued_(Queued()) {}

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

// TIOCOUTQ is SIOCOUTQ: terminals report bytes not yet sent, TCP sockets bytes not yet
// acknowledged. Other descriptors report nothing, and only the room they take counts.
int WriteWait::Queued() const {
  int n = 0;
  return ioctl(fd_, TIOCOUTQ, &n) == 0 ? n : 0;
}

}  // namespace plat::detail
