// Pauses, the millisecond tick count and the wall clock.
#pragma once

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

}  // namespace plat
