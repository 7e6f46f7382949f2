// Pauses, the millisecond tick count and the wall clock.
#pragma once

#include <poll.h>

#include "platform/wintypes.h"

namespace plat {

struct SYSTEMTIME {
  WORD wYear;
  WORD wMonth;
  WORD wDayOfWeek;
  WORD wDay;
  WORD wHour;
  WORD wMinute;
  WORD wSecond;
  WORD wMilliseconds;
};

void Sleep(DWORD milliseconds);
// Milliseconds from a monotonic clock; a 32-bit count that wraps as on Windows, so callers
// compare differences, never two readings.
DWORD GetTickCount();
void GetSystemTime(SYSTEMTIME* st);  // UTC
void GetLocalTime(SYSTEMTIME* st);

namespace detail {

// poll() on the same clock as Sleep, for the layer's waits on descriptors: EINTR retried on the
// time left; timeoutMs < 0 waits without limit. On the test's virtual clock a bounded wait runs
// like Sleep: 1/divisor of its time for real, and the tick count moves by divisor times the real
// time spent (all of it on a time-out).
int PollFor(pollfd* fds, nfds_t count, int timeoutMs);

}  // namespace detail
}  // namespace plat
