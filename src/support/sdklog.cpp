#include "support/sdklog.h"

#include <cstdarg>
#include <cstdio>

#include "platform/clock.h"
#include "platform/cruntime.h"

std::int32_t g_bSdkLog = 0;
std::int32_t g_bDumpWriteData = 0;

void SdkLog(const char* format, ...) {
  if (g_bSdkLog == 0 || format == nullptr) return;
  std::FILE* f = plat::_wfopen(u".\\DorOdeziVUZLog.txt", u"a");
  if (f == nullptr) return;
  plat::SYSTEMTIME st{};
  plat::GetSystemTime(&st);
  char stamp[64] = {};
  std::snprintf(stamp, sizeof stamp, "%4d-%02d-%02d %2d:%2d:%2d.%06d  :  ", st.wYear, st.wMonth, st.wDay, st.wHour,
                st.wMinute, st.wSecond, st.wMilliseconds);
  std::fputs(stamp, f);
  // Longer messages are cut at 2047 characters.
  char message[2048] = {};
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
  std::fputs(message, f);
  std::fputs("\n", f);
  std::fclose(f);
}

void DumpWriteDataTo(std::FILE* file, const void* data, std::int32_t count) {
  std::fputs("\n\n", file);
  const auto* p = static_cast<const unsigned char*>(data);
  for (std::int32_t i = 0; p != nullptr && i < count; ++i) {
    std::fprintf(file, "%02x ", p[i]);
    if ((i + 1) % 8 == 0) std::fputs("\n", file);
  }
}

void DumpWriteData(const void* data, std::int32_t count) {
  // Cleared before it is tested, so the dump is never written whatever was set: printer data,
  // which may be private, never lands in a file.
  g_bDumpWriteData = 0;
  if (g_bDumpWriteData == 0) return;
  std::FILE* f = plat::_wfopen(u".\\KvrWriteData.bin", u"ab");
  if (f == nullptr) return;
  DumpWriteDataTo(f, data, count);
  std::fclose(f);
}
