/*
 * Builds CTime values from file times, local calendar fields and the system clock, leaving the
 * zone rules to mktime.
 */
#include "platform/ctime.h"

#include <time.h>

namespace plat {

CTime::CTime(const FILETIME& ft) : m_time(FileTimeToUnixSeconds(ft)) {}

CTime::CTime(const SYSTEMTIME& local) {
  tm t{};
  // tm counts years from 1900 and months from 0.
  t.tm_year = local.wYear - 1900;
  t.tm_mon = local.wMonth - 1;
  t.tm_mday = local.wDay;
  t.tm_hour = local.wHour;
  t.tm_min = local.wMinute;
  t.tm_sec = local.wSecond;
  t.tm_isdst = -1;  // let the zone rules decide
  m_time = static_cast<std::int64_t>(mktime(&t));
}

CTime CTime::GetCurrentTime() { return CTime(static_cast<std::int64_t>(time(nullptr))); }

}  // namespace plat
