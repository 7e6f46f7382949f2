// Waiting on descriptors, inside the platform layer only.
#pragma once

#include <poll.h>

#include "platform/wintypes.h"

namespace plat::detail {

// poll() with EINTR retried on the time left; timeoutMs < 0 waits without limit. On the test's
// virtual clock a bounded wait runs like Sleep: 1/divisor of its time for real, and the tick
// count moves by divisor times the real time spent (all of it on a time-out).
int PollFor(pollfd* fds, nfds_t count, int timeoutMs);

// The wait of a writer whose descriptor is full. Progress is the far side taking bytes: either
// the descriptor takes more, or its output queue (bytes written but not yet sent or acknowledged,
// for terminals and TCP sockets) shrinks. The second matters for slow readers: a full descriptor
// reports room only once much of its queue has drained, long after the reader started on it.
class WriteWait {
 public:
  // limitMs < 0: no limit.
  WriteWait(int fd, int limitMs);
  // Some bytes went out.
  void Progressed();
  // Waits for room; false once limitMs have passed without progress (or on a poll error).
  bool ForRoom();

 private:
  int Queued() const;

  int fd_;
  int limitMs_;
  DWORD lastProgress_;
  int queued_;
};

}  // namespace plat::detail
