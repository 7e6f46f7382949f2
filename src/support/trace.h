// Trace logger: time-stamped UTF-16 lines in dated files of a log directory, on numbered
// channels, plus raw-byte data channels, a fatal-message file and the clean-up of old files.
// Nothing is written until a channel is opened (TraceInit, DataLogInit) or TraceFatal is
// called; the library itself opens none. Every failure is silent. Not thread-safe: one caller
// at a time, as for the rest of the library.
#pragma once

#include <cstdarg>

#include "platform/cmap.h"
#include "platform/ctime.h"
#include "platform/files.h"
#include "support/text.h"

// Id of the text channel of the entries without an id; data channels live at id + 10000.
constexpr int kTraceDefaultChannel = 1000;
constexpr int kTraceDataChannelOffset = 10000;

// When a file began, for file systems that keep no birth time: its modification time when this
// logger first opened it. The logger's own lines move the modification time, never this.
struct CTraceFileStart {
  CTextW m_strFileName;  // the file the time belongs to; empty until one is recorded
  plat::CTime m_time;
};

class CTraceChannel {
 public:
  CTraceChannel() = default;

  int m_nLevel = 0;      // highest message level taken: 1 normal, 2 detail
  CTextW m_strName;      // prefix of the file names
  CTextW m_strFileName;  // current file, without directory; empty until the first line
  CTraceFileStart m_start;
};

class CTraceLog {
 public:
  CTraceLog();
  ~CTraceLog();
  CTraceLog(const CTraceLog&) = delete;
  CTraceLog& operator=(const CTraceLog&) = delete;

  // Creates the one logger on first use.
  static CTraceLog* GetInstance();
  // Deletes the logger once it has no channel left.
  static void ReleaseInstance();

  // Only the first call that finds the directory empty has an effect; an empty text gives .\Log.
  void SetLogDirectory(CTextW directory);
  // An id already present keeps its channel unchanged.
  void AddChannel(int id, int level, CTextW name, CTextW directory);
  bool RemoveChannel(int id);

  void WriteText(int id, int level, CTextW location, bool error, const char16_t* format, va_list args);
  void WriteLine(CTextW name, CTextW& fileName, CTraceFileStart& start, CTextW location, bool error,
                 const char16_t* format, va_list args);
  plat::DiskFile* OpenLogFile(CTextW name, CTextW& fileName, CTraceFileStart& start, bool binary);
  bool IsSizeOk(plat::DiskFile* file);
  // The age counts from the birth time where the file system keeps one, else from start, which
  // is recorded the first time the file is seen.
  bool IsAgeOk(plat::DiskFile* file, const CTextW& fileName, CTraceFileStart& start);
  plat::DiskFile* OpenNewLogFile(CTextW name, CTextW& fileName, bool binary);

  void SetLimits(int maxSizeMB);
  void SetLimits(int maxAgeHours, int maxSizeMB);
  void SetLimits(int keepDays, int maxSizeMB, int maxAgeHours);
  void WriteBinary(int id, int level, const void* data, int length);
  void AppendBinary(CTextW name, CTextW& fileName, CTraceFileStart& start, const void* data, int length);
  void WriteFatal(CTextW location, const char16_t* format, va_list args);
  void DeleteOldFiles();
  static bool IsDotName(CTextW name);

  plat::CMap<int, CTraceChannel*> m_mapChannels;
  CTextW m_strLogDir;
  int m_nKeepDays = 7;
  int m_nMaxSizeMB = 3;
  int m_nMaxAgeHours = 1;
};

// The one logger; NULL until first use.
extern CTraceLog* g_pTraceLog;

// Opens the text channel (id 1000 unless given). With checkFile, a file .\trace.txt raises the
// level by one (at most 2). Level 0 opens nothing. The name defaults to the program's title and
// the directory (empty text) to .\Log.
void TraceInit(int level, bool checkFile);
void TraceInit(int level, CTextW directory, bool checkFile);
void TraceInit(int level, CTextW name, CTextW directory, bool checkFile);
void TraceInit(int id, int level, CTextW name, CTextW directory, bool checkFile);
// Closes the channel and releases the logger when no channel is left.
void TraceExit();
void TraceExit(int id);

// One line "(hh:mm:ss.mmm) function(line) message" on the channel; "%s" takes a 16-bit string.
// Trace and TraceError are level 1, TraceDetail level 2; TraceError adds "<ERROR>".
void Trace(const char16_t* function, int line, const char16_t* format, ...);
void Trace(const char16_t* function, int line, int id, const char16_t* format, ...);
void TraceDetail(const char16_t* function, int line, const char16_t* format, ...);
void TraceDetail(const char16_t* function, int line, int id, const char16_t* format, ...);
void TraceError(const char16_t* function, int line, const char16_t* format, ...);
void TraceError(const char16_t* function, int line, int id, const char16_t* format, ...);
// Do nothing.
void TraceDebug(const char16_t* function, int line, const char16_t* format, ...);
void TraceDebug2(...);
void TraceDebug3(...);

void SetTraceDirectory(CTextW directory);

// Data channels: raw bytes appended to name_MMDD_HHMM.bin, at id + 10000.
void DataLogInit(CTextW name, CTextW directory);
void DataLogInit(int id, CTextW name, CTextW directory);
void DataLogWrite(const void* data, int length);
void DataLogWrite(int id, const void* data, int length);
void DataLogExit();
void DataLogExit(int id);

// An error line in fatal_MMDD_HHMM.log of the log directory, whatever channels are open.
void TraceFatal(const char16_t* function, int line, const char16_t* format, ...);
// "DEBUGHEX : caption = 01 AB FF \r\n" (or without caption) as a Trace line.
void DebugHex(const char16_t* function, int line, const unsigned char* data, int length, const char16_t* caption);
void DebugHex(const char16_t* function, int line, int id, const unsigned char* data, int length,
              const char16_t* caption);

void SetTraceLimits(int maxSizeMB);
void SetTraceLimits(int maxAgeHours, int maxSizeMB);
void SetTraceLimits(int keepDays, int maxSizeMB, int maxAgeHours);
