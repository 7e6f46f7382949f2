// The trace logger: channels, directory, file naming and replacement, and the text entries.
#include "support/trace.h"

#include "platform/clock.h"
#include "platform/cstring.h"
#include "platform/ctime.h"
#include "platform/wformat.h"
#include "support/file.h"
#include "support/module_path.h"

using namespace plat;

CTraceLog* g_pTraceLog = nullptr;

namespace {

constexpr int kMessageBuffer = 2048;  // characters, terminator included

const char16_t* OrEmpty(const char16_t* s) { return s ? s : u""; }

CTextW Location(const char16_t* function, int line) {
  CTextW location;
  location.Format(u"%s(%d)", OrEmpty(function), line);
  return location;
}

DiskFile* OpenForAppend(const CTextW& directory, const CTextW& fileName) {
  // Joined rather than formatted, so no length limit can cut the path.
  CTextW path = directory;
  path += u'\\';
  path += fileName;
  CreateDirectoryW(directory.GetBuffer(), nullptr);  // an existing directory is no error
  return OpenDiskFile(path.GetBuffer(), FILE_APPEND_DATA, OPEN_ALWAYS);
}

void NameFile(const CTextW& name, CTextW& fileName, bool binary) {
  SYSTEMTIME st{};
  GetLocalTime(&st);
  // "%s_%02d%02d_%02d%02d.log" (or .bin), with the name joined so that a long one is never cut.
  CTextW stamp;
  stamp.Format(binary ? u"_%02d%02d_%02d%02d.bin" : u"_%02d%02d_%02d%02d.log", st.wMonth, st.wDay, st.wHour,
               st.wMinute);
  fileName = name;
  fileName += stamp;
}

}  // namespace

CTraceLog::CTraceLog() { m_mapChannels.InitHashTable(64); }

CTraceLog::~CTraceLog() {
  for (const auto& entry : m_mapChannels) delete entry.second;
  m_mapChannels.RemoveAll();
}

CTraceLog* CTraceLog::GetInstance() {
  if (g_pTraceLog == nullptr) g_pTraceLog = new CTraceLog;
  return g_pTraceLog;
}

void CTraceLog::ReleaseInstance() {
  if (g_pTraceLog == nullptr || !g_pTraceLog->m_mapChannels.IsEmpty()) return;
  delete g_pTraceLog;
  g_pTraceLog = nullptr;
}

void CTraceLog::SetLogDirectory(CTextW directory) {
  if (!m_strLogDir.IsEmpty()) return;
  if (directory.IsEmpty()) {
    m_strLogDir.Format(u"%s\\%s", GetBaseDirectory().GetBuffer(), u"Log");
    return;
  }
  const int n = directory.GetLength();
  if (directory.GetAt(n - 1) == u'\\') {
    m_strLogDir = CTextW(directory.GetBuffer(), n - 1);
  } else {
    m_strLogDir = directory;
  }
}

void CTraceLog::AddChannel(int id, int level, CTextW name, CTextW directory) {
  SetLogDirectory(directory);
  CTraceChannel* existing = nullptr;
  if (m_mapChannels.Lookup(id, existing)) return;
  auto* channel = new CTraceChannel;
  channel->m_nLevel = level;
  const int n = name.GetLength();
  const char16_t* p = name.GetBuffer();
  // "app.exe" names the channel "app"; the test is case-sensitive and ".exe" alone stays.
  if (n > 4 && p[n - 4] == u'.' && p[n - 3] == u'e' && p[n - 2] == u'x' && p[n - 1] == u'e') {
    channel->m_strName = CTextW(p, n - 4);
  } else {
    channel->m_strName = name;
  }
  m_mapChannels.SetAt(id, channel);
}

bool CTraceLog::RemoveChannel(int id) {
  CTraceChannel* channel = nullptr;
  if (m_mapChannels.Lookup(id, channel)) delete channel;
  return m_mapChannels.RemoveKey(id);
}

void CTraceLog::WriteText(int id, int level, CTextW location, bool error, const char16_t* format, va_list args) {
  CTraceChannel* channel = nullptr;
  if (!m_mapChannels.Lookup(id, channel) || channel->m_nLevel < level) return;
  WriteLine(channel->m_strName, channel->m_strFileName, channel->m_start, location, error, format, args);
}

void CTraceLog::WriteLine(CTextW name, CTextW& fileName, CTraceFileStart& start, CTextW location, bool error,
                          const char16_t* format, va_list args) {
  DiskFile* h = OpenLogFile(name, fileName, start, false);
  if (h == nullptr) return;
  char16_t message[kMessageBuffer];
  const HRESULT hr = StringCchVPrintfW(message, kMessageBuffer, format, args);
  if (hr != S_OK && hr != STRSAFE_E_INSUFFICIENT_BUFFER) {
    CloseHandle(h);
    return;
  }
  SYSTEMTIME st{};
  GetLocalTime(&st);
  // CString keeps the first 1024 characters of a longer line, its line end included.
  CString line;
  line.Format(error ? u"(%02d:%02d:%02d.%03d) %s <ERROR> %s\r\n" : u"(%02d:%02d:%02d.%03d) %s %s\r\n", st.wHour,
              st.wMinute, st.wSecond, st.wMilliseconds, location.GetBuffer(), message);
  // UTF-16 little-endian whatever the host's byte order.
  const int n = line.GetLength() < CString::kFormatMax ? line.GetLength() : CString::kFormatMax;
  unsigned char bytes[2 * CString::kFormatMax];
  for (int i = 0; i < n; ++i) {
    bytes[2 * i] = static_cast<unsigned char>(line.GetAt(i) & 0xFF);
    bytes[2 * i + 1] = static_cast<unsigned char>(line.GetAt(i) >> 8);
  }
  DWORD written = 0;
  WriteFile(h, bytes, static_cast<DWORD>(2 * n), &written, nullptr);
  CloseHandle(h);
}

DiskFile* CTraceLog::OpenLogFile(CTextW name, CTextW& fileName, CTraceFileStart& start, bool binary) {
  // Every caller fixes the directory first; this only keeps a stray call out of the root.
  if (m_strLogDir.IsEmpty()) SetLogDirectory(CTextW());
  if (fileName.IsEmpty()) NameFile(name, fileName, binary);
  DiskFile* h = OpenForAppend(m_strLogDir, fileName);
  if (h == nullptr) return nullptr;
  if (IsSizeOk(h) && IsAgeOk(h, fileName, start)) return h;
  CloseHandle(h);
  return OpenNewLogFile(name, fileName, binary);
}

bool CTraceLog::IsSizeOk(DiskFile* file) {
  DWORD high = 0;
  const DWORD low = GetFileSize(file, &high);
  // All 64 bits: a file past 4 GiB must not look small again.
  const std::uint64_t mib = ((static_cast<std::uint64_t>(high) << 32) | low) / 1048576u;
  // The limit is widened with its sign and compared without it, so a negative one never bites.
  return mib < static_cast<std::uint64_t>(static_cast<std::int64_t>(m_nMaxSizeMB));
}

bool CTraceLog::IsAgeOk(DiskFile* file, const CTextW& fileName, CTraceFileStart& start) {
  FILETIME t{};
  CTime created;
  if (GetFileBirthTime(file, &t)) {
    created = CTime(t);
  } else if (!start.m_strFileName.IsEmpty() && start.m_strFileName.Compare(fileName) == 0) {
    created = start.m_time;
  } else {
    // First sight of this file: its modification time now is the latest moment it can have
    // begun (its creation, for a file the logger has just made). Recorded, because from here on
    // every line moves the modification time and the file would never age out.
    if (!GetFileTime(file, nullptr, nullptr, &t)) return true;  // unknown age: keep the file
    created = CTime(t);
    start.m_strFileName = fileName;
    start.m_time = created;
  }
  return created >= CTime::GetCurrentTime() - CTimeSpan(0, m_nMaxAgeHours, 0, 0);
}

DiskFile* CTraceLog::OpenNewLogFile(CTextW name, CTextW& fileName, bool binary) {
  NameFile(name, fileName, binary);
  return OpenForAppend(m_strLogDir, fileName);
}

void TraceInit(int level, bool checkFile) {
  TraceInit(kTraceDefaultChannel, level, GetModuleTitle(), CTextW(), checkFile);
}

void TraceInit(int level, CTextW directory, bool checkFile) {
  TraceInit(kTraceDefaultChannel, level, GetModuleTitle(), directory, checkFile);
}

void TraceInit(int level, CTextW name, CTextW directory, bool checkFile) {
  TraceInit(kTraceDefaultChannel, level, name, directory, checkFile);
}

void TraceInit(int id, int level, CTextW name, CTextW directory, bool checkFile) {
  if (checkFile && FileExists(CTextW(u"trace.txt"), true)) level = level + 1 > 2 ? 2 : level + 1;
  if (level == 0) return;
  CTraceLog::GetInstance()->AddChannel(id, level, name, directory);
}

void TraceExit() { TraceExit(kTraceDefaultChannel); }

void TraceExit(int id) {
  CTraceLog::GetInstance()->RemoveChannel(id);
  CTraceLog::ReleaseInstance();
}

#define KVR_TRACE_ENTRY(ID, LEVEL, ERROR)                                              \
  const CTextW location = Location(function, line);                                    \
  va_list args;                                                                        \
  va_start(args, format);                                                              \
  CTraceLog::GetInstance()->WriteText((ID), (LEVEL), location, (ERROR), format, args); \
  va_end(args)

void Trace(const char16_t* function, int line, const char16_t* format, ...) {
  KVR_TRACE_ENTRY(kTraceDefaultChannel, 1, false);
}
void Trace(const char16_t* function, int line, int id, const char16_t* format, ...) { KVR_TRACE_ENTRY(id, 1, false); }
void TraceDetail(const char16_t* function, int line, const char16_t* format, ...) {
  KVR_TRACE_ENTRY(kTraceDefaultChannel, 2, false);
}
void TraceDetail(const char16_t* function, int line, int id, const char16_t* format, ...) {
  KVR_TRACE_ENTRY(id, 2, false);
}
void TraceError(const char16_t* function, int line, const char16_t* format, ...) {
  KVR_TRACE_ENTRY(kTraceDefaultChannel, 1, true);
}
void TraceError(const char16_t* function, int line, int id, const char16_t* format, ...) {
  KVR_TRACE_ENTRY(id, 1, true);
}

#undef KVR_TRACE_ENTRY

void TraceDebug(const char16_t*, int, const char16_t*, ...) {}
void TraceDebug2(...) {}
void TraceDebug3(...) {}

void SetTraceDirectory(CTextW directory) { CTraceLog::GetInstance()->SetLogDirectory(directory); }
