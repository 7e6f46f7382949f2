// The platform's time classes: a point in time with one-second resolution and a span.
#pragma once

#include <cstdint>

#include "platform/clock.h"
#include "platform/files.h"

namespace plat {

class CTimeSpan {
 public:
  CTimeSpan() = default;
  explicit CTimeSpan(std::int64_t seconds) : m_span(seconds) {}
  CTimeSpan(std::int32_t days, int hours, int minutes, int seconds)
      : m_span(((static_cast<std::int64_t>(days) * 24 + hours) * 60 + minutes) * 60 + seconds) {}
  std::int64_t GetTotalSeconds() const { return m_span; }

 private:
  std::int64_t m_span = 0;
};

class CTime {
 public:
  CTime() = default;
  explicit CTime(std::int64_t secondsSinceEpoch) : m_time(secondsSinceEpoch) {}
  // A FILETIME is UTC; the point in time is the same in any zone.
  explicit CTime(const FILETIME& ft);
  // A SYSTEMTIME in local time (as GetLocalTime gives it).
  explicit CTime(const SYSTEMTIME& local);

  static CTime GetCurrentTime();
  // Seconds since 1970-01-01 UTC.
  std::int64_t GetTime() const { return m_time; }

  CTime operator-(CTimeSpan span) const { return CTime(m_time - span.GetTotalSeconds()); }
  CTime operator+(CTimeSpan span) const { return CTime(m_time + span.GetTotalSeconds()); }
  CTimeSpan operator-(CTime other) const { return CTimeSpan(m_time - other.m_time); }
  bool operator==(CTime o) const { return m_time == o.m_time; }
  bool operator!=(CTime o) const { return m_time != o.m_time; }
  bool operator<(CTime o) const { return m_time < o.m_time; }
  bool operator<=(CTime o) const { return m_time <= o.m_time; }
  bool operator>(CTime o) const { return m_time > o.m_time; }
  bool operator>=(CTime o) const { return m_time >= o.m_time; }

 private:
  std::int64_t m_time = 0;
};

}  // namespace plat
