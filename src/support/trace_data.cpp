// The trace logger's data channels, fatal-message file, hex dump, limits and old-file clean-up.
#include "platform/ctime.h"
#include "platform/files.h"
#include "support/file_finder.h"
#include "support/trace.h"

using namespace plat;

namespace {

// Wraps instead of overflowing for ids near INT_MAX.
int DataChannel(int id) {
  // Text and data channels share one map, so the offset lets both use the same caller id: data
  // channel 1000 is stored at 11000. A text channel opened at 11000 would still share that key.
  return static_cast<int>(static_cast<unsigned>(id) + static_cast<unsigned>(kTraceDataChannelOffset));
}

// Bytes past this many never reach a trace line (3 characters each, lines hold 1024).
constexpr int kHexBytesShown = 1024;

}  // namespace

void CTraceLog::SetLimits(int maxSizeMB) { m_nMaxSizeMB = maxSizeMB; }

void CTraceLog::SetLimits(int maxAgeHours, int maxSizeMB) {
  m_nMaxAgeHours = maxAgeHours;
  m_nMaxSizeMB = maxSizeMB;
}

// The order differs between overloads: two numbers are hours, then megabytes; three are days,
// megabytes, then hours. All are int, so a swapped call still compiles.
void CTraceLog::SetLimits(int keepDays, int maxSizeMB, int maxAgeHours) {
  m_nKeepDays = keepDays;
  m_nMaxSizeMB = maxSizeMB;
  m_nMaxAgeHours = maxAgeHours;
}

void CTraceLog::WriteBinary(int id, int level, const void* data, int length) {
  CTraceChannel* channel = nullptr;
  if (!m_mapChannels.Lookup(id, channel) || channel->m_nLevel < level) return;
  // The file name and start time go in by reference, so a name chosen during this write stays in
  // the channel and the next write appends to the same file.
  AppendBinary(channel->m_strName, channel->m_strFileName, channel->m_start, data, length);
}

void CTraceLog::AppendBinary(CTextW name, CTextW& fileName, CTraceFileStart& start, const void* data, int length) {
  // Opened before the data is looked at, so a null or empty block still creates the file.
  DiskFile* h = OpenLogFile(name, fileName, start, true);
  if (h == nullptr) return;
  if (data != nullptr && length > 0) {
    DWORD written = 0;
    WriteFile(h, data, static_cast<DWORD>(length), &written, nullptr);
  }
  CloseHandle(h);
}

void CTraceLog::WriteFatal(CTextW location, const char16_t* format, va_list args) {
  // Has an effect only while no directory is set. The default then stays for the life of the
  // logger, and a directory given to a later TraceInit is ignored.
  SetLogDirectory(CTextW());
  CTextW fileName;  // fresh each time: every fatal message goes to the file of its own minute
  CTraceFileStart start;
  WriteLine(CTextW(u"fatal"), fileName, start, location, true, format, args);
}

void CTraceLog::DeleteOldFiles() {
  // Without a directory the pattern would be the root's.
  if (m_strLogDir.IsEmpty()) return;
  // With the default of 7 days, a file goes when its last access is more than 7 days back; one
  // exactly at the cutoff stays.
  const CTime cutoff = CTime::GetCurrentTime() - CTimeSpan(m_nKeepDays, 0, 0, 0);
  CTextW pattern = m_strLogDir;
  // The pattern is not limited to names the logger made, so other old files in the directory are
  // deleted too.
  pattern += u"\\*.*";
  CFileFinder finder;
  bool more = finder.FindFile(pattern.GetBuffer());
  while (more) {
    // Loads the next entry and tells whether another follows. The body must therefore still handle
    // the entry it has when the result is false, or the last file would be missed.
    more = finder.FindNextFile();
    if (finder.IsDots() || finder.GetFileName().IsEmpty()) continue;
    CTime accessed;
    if (!finder.GetLastAccessTime(accessed)) continue;
    if (cutoff > accessed) DeleteFileW(finder.GetFilePath().GetString());
  }
}

bool CTraceLog::IsDotName(CTextW name) { return name == u"." || name == u".."; }

void DataLogInit(CTextW name, CTextW directory) { DataLogInit(kTraceDefaultChannel, name, directory); }

void DataLogInit(int id, CTextW name, CTextW directory) {
  CTraceLog::GetInstance()->AddChannel(DataChannel(id), 1, name, directory);
}

void DataLogWrite(const void* data, int length) { DataLogWrite(kTraceDefaultChannel, data, length); }

void DataLogWrite(int id, const void* data, int length) {
  CTraceLog::GetInstance()->WriteBinary(DataChannel(id), 1, data, length);
}

void DataLogExit() { DataLogExit(kTraceDefaultChannel); }

void DataLogExit(int id) {
  // With no logger yet, GetInstance makes one and ReleaseInstance deletes it again. When the last
  // channel goes, the directory and limits go with the logger, and the next one starts from the
  // defaults.
  CTraceLog::GetInstance()->RemoveChannel(DataChannel(id));
  CTraceLog::ReleaseInstance();
}

void TraceFatal(const char16_t* function, int line, const char16_t* format, ...) {
  CTextW location;
  location.Format(u"%s(%d)", function ? function : u"", line);
  va_list args;
  va_start(args, format);
  CTraceLog::GetInstance()->WriteFatal(location, format, args);
  va_end(args);
}

void DebugHex(const char16_t* function, int line, const unsigned char* data, int length, const char16_t* caption) {
  DebugHex(function, line, kTraceDefaultChannel, data, length, caption);
}

void DebugHex(const char16_t* function, int line, int id, const unsigned char* data, int length,
              const char16_t* caption) {
  static const char16_t kDigits[] = u"0123456789ABCDEF";
  CTextW hex;
  const int shown = data == nullptr || length <= 0 ? 0 : (length < kHexBytesShown ? length : kHexBytesShown);
  for (int i = 0; i < shown; ++i) {
    // 0xAB gives 'A', 'B' and a space; the final 0 ends the string for the append.
    const char16_t item[4] = {kDigits[data[i] >> 4], kDigits[data[i] & 0xF], u' ', 0};
    hex += item;
  }
  CTextW message;
  if (caption != nullptr && caption[0] != 0) {
    message.Format(u"DEBUGHEX : %s = %s\r\n", caption, hex.GetBuffer());
  } else {
    message.Format(u"DEBUGHEX : %s\r\n", hex.GetBuffer());
  }
  // Passed as an argument, so a '%' in the caption or the bytes is never a directive.
  Trace(function, line, id, u"%s", message.GetBuffer());
}

// Creates the logger if there is none, so limits can be set before the first channel is opened.
void SetTraceLimits(int maxSizeMB) { CTraceLog::GetInstance()->SetLimits(maxSizeMB); }
void SetTraceLimits(int maxAgeHours, int maxSizeMB) { CTraceLog::GetInstance()->SetLimits(maxAgeHours, maxSizeMB); }
void SetTraceLimits(int keepDays, int maxSizeMB, int maxAgeHours) {
  CTraceLog::GetInstance()->SetLimits(keepDays, maxSizeMB, maxAgeHours);
}
