// A blocked device writer's progress, and the kernel's view of a TCP sender; inside the platform
// layer only.
#pragma once

#include "platform/winsock.h"
#include "platform/wintypes.h"

namespace plat::detail {

// The wait of a device writer whose descriptor is full. Progress is the far side taking bytes:
// either the descriptor takes more, or its output queue (bytes written but not yet sent, for
// terminals) shrinks. The second matters for slow lines: a full terminal reports room only once
// much of its queue has drained, long after the line started on it.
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

// The kernel's view of a TCP socket's sending side (TCP_INFO); false when fd is not one.
bool ReadTcpSendState(int fd, TcpSendState* state);

}  // namespace plat::detail
