// A thin owner of one C stream opened by 16-bit path, and whole-file helpers that open a file,
// do one thing and close it. Positions and sizes are 64-bit.
#pragma once

#include <cstdint>
#include <cstdio>

#include "support/text.h"

class CSimpleFile {
 public:
  CSimpleFile() = default;
  // Opens as Open does; on failure the object is closed with size 0.
  CSimpleFile(CTextW path, CTextW mode);
  ~CSimpleFile();
  CSimpleFile(const CSimpleFile&) = delete;
  CSimpleFile& operator=(const CSimpleFile&) = delete;

  // _wfopen, then measures the size. An open stream is closed first. On failure the size keeps
  // its value.
  bool Open(CTextW path, CTextW mode);
  // The size measured at opening; writes do not change it.
  std::int64_t GetSize() const { return m_nSize; }
  std::int64_t Tell();
  // Moves by offset from the current position; returns the new position (0 when closed).
  std::int64_t Seek(std::int64_t offset);
  // Reads count bytes from offset, clipped to the size measured at opening; a NULL buffer
  // returns the clipped count. 0 for an offset beyond that size, negative values or no stream.
  std::int64_t ReadAt(void* buffer, std::int64_t offset, std::int64_t count);
  // One UTF-16 line (line feed kept) of at most 1023 characters into a buffer of 1024.
  bool ReadLine(char16_t* buffer);
  // 1 when the whole block was written, else 0 (also for a count of 0).
  std::int64_t Write(const void* data, std::int64_t count);
  bool WriteString(const char16_t* text);
  // fflush of the stream; with none open, of every output stream of the process.
  int Flush();
  void Close();

 private:
  std::FILE* m_fp = nullptr;
  std::int64_t m_nSize = 0;
};

// True when the file opens for reading; relative looks for .\name.
bool FileExists(CTextW name, bool relative);
// The number of bytes read into buffer (which must hold the whole file), or with a NULL buffer
// the file's size; 0 when the file does not open.
std::int64_t ReadWholeFile(CTextW path, void* buffer);
std::int64_t ReadFileHead(CTextW path, void* buffer, std::int64_t count);
// 0 when the file does not open or the buffer is NULL; else the bytes read.
std::int64_t ReadFilePart(CTextW path, void* buffer, std::int64_t offset, std::int64_t count);
// Creates or empties the file and writes the block: 1 when all of it was written, else 0.
std::int64_t WriteNewFile(CTextW path, const void* data, std::int64_t count);
// Creates the file or appends at its end: 1 when all of the block was written, else 0.
std::int64_t AppendToFile(CTextW path, const void* data, std::int64_t count);
