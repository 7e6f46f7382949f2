// Waiting on descriptors, inside the platform layer only.
#pragma once

#include <poll.h>

namespace plat::detail {

// poll() with EINTR retried on the time left; timeoutMs < 0 waits without limit. On the test's
// virtual clock a bounded wait runs like Sleep: 1/divisor of its time for real, and the tick
// count moves by divisor times the real time spent (all of it on a time-out).
int PollFor(pollfd* fds, nfds_t count, int timeoutMs);

}  // namespace plat::detail
