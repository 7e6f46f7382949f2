// Diagnostic writers of the printer code: the SDK log and the write-data dump. Both are off
// unless their switch is set, and the library never sets them.
#pragma once

#include <cstdint>
#include <cstdio>

extern std::int32_t g_bSdkLog;
extern std::int32_t g_bDumpWriteData;

// Appends one time-stamped line to ".\DorOdeziVUZLog.txt" while g_bSdkLog is set.
void SdkLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Hex dump of a written chunk to ".\KvrWriteData.bin"; clears its own switch first.
void DumpWriteData(const void* data, std::int32_t count);
// The writing half of DumpWriteData, which the switch keeps unreachable in the library.
void DumpWriteDataTo(std::FILE* file, const void* data, std::int32_t count);
