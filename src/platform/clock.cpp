#include "platform/clock.h"

#include <time.h>

#include <cerrno>

#include "platform/seams.h"

namespace plat {
namespace {

DWORD g_virtualTicks = 0;

void RealSleep(DWORD ms) {
  timespec req{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
  // nanosleep writes the unslept time back into req, so after a signal only the remainder is
  // slept.
  while (nanosleep(&req, &req) != 0 && errno == EINTR) {
  }
}

DWORD MonotonicMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  const unsigned long long ms =
      static_cast<unsigned long long>(ts.tv_sec) * 1000ull + static_cast<unsigned long long>(ts.tv_nsec) / 1000000ull;
  return static_cast<DWORD>(ms);
}

unsigned g_divisor = 10;
bool g_virtual = false;

void FillSystemTime(const tm& t, long nsec, SYSTEMTIME* st) {
  st->wYear = static_cast<WORD>(t.tm_year + 1900);
  st->wMonth = static_cast<WORD>(t.tm_mon + 1);
  st->wDayOfWeek = static_cast<WORD>(t.tm_wday);
  st->wDay = static_cast<WORD>(t.tm_mday);
  st->wHour = static_cast<WORD>(t.tm_hour);
  st->wMinute = static_cast<WORD>(t.tm_min);
  st->wSecond = static_cast<WORD>(t.tm_sec);
  st->wMilliseconds = static_cast<WORD>(nsec / 1000000L);
}

}  // namespace

namespace test {
void SetVirtualClock(bool on, unsigned divisor) {
  g_virtual = on;
  g_divisor = divisor == 0 ? 1 : divisor;
  // Starting from the real reading keeps ticks continuous when the mode is switched on.
  g_virtualTicks = MonotonicMs();
}
bool VirtualClockOn() { return g_virtual; }
}  // namespace test

void Sleep(DWORD milliseconds) {
  if (g_virtual) {
    g_virtualTicks += milliseconds;
    // With divisor 10, Sleep(250) adds 250 ticks but waits 25 ms; below 10 ms the real wait is 0.
    RealSleep(milliseconds / g_divisor);
    return;
  }
  RealSleep(milliseconds);
}

DWORD GetTickCount() { return g_virtual ? g_virtualTicks : MonotonicMs(); }

namespace detail {

int PollFor(pollfd* fds, nfds_t count, int timeoutMs) {
  const DWORD start = MonotonicMs();
  const int realLimit =
      timeoutMs > 0 && g_virtual ? static_cast<int>(static_cast<unsigned>(timeoutMs) / g_divisor) : timeoutMs;
  int r;
  for (;;) {
    int left = realLimit;
    if (realLimit > 0) {
      const DWORD spent = MonotonicMs() - start;
      left = spent >= static_cast<DWORD>(realLimit) ? 0 : realLimit - static_cast<int>(spent);
    }
    r = poll(fds, count, left);
    if (r < 0 && errno == EINTR) continue;
    break;
  }
  if (g_virtual && timeoutMs > 0) {
    // Virtual time runs divisor times faster than real time, as in Sleep, up to the limit.
    const unsigned long long spent = static_cast<unsigned long long>(MonotonicMs() - start) * g_divisor;
    g_virtualTicks += r == 0 || spent >= static_cast<unsigned long long>(timeoutMs) ? static_cast<DWORD>(timeoutMs)
                                                                                    : static_cast<DWORD>(spent);
  }
  return r;
}

}  // namespace detail

void GetSystemTime(SYSTEMTIME* st) {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm t{};
  gmtime_r(&ts.tv_sec, &t);
  FillSystemTime(t, ts.tv_nsec, st);
}

void GetLocalTime(SYSTEMTIME* st) {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm t{};
  localtime_r(&ts.tv_sec, &t);
  FillSystemTime(t, ts.tv_nsec, st);
}

}  // namespace plat
