#include "support/file.h"

#include <stdio.h>

#include "platform/cruntime.h"
#include "support/module_path.h"

using namespace plat;

CSimpleFile::CSimpleFile(CTextW path, CTextW mode) {
  if (!Open(path, mode)) {
    m_fp = nullptr;
    m_nSize = 0;
  }
}

CSimpleFile::~CSimpleFile() { Close(); }

bool CSimpleFile::Open(CTextW path, CTextW mode) {
  Close();  // never leak a stream that is still open
  m_fp = _wfopen(path.GetBuffer(), mode.GetBuffer());
  if (m_fp == nullptr) return false;
  // The size is found by moving to the end and asking for the position, then going back to the
  // start. It is not updated by later writes.
  fseeko(m_fp, 0, SEEK_END);
  m_nSize = static_cast<std::int64_t>(ftello(m_fp));
  fseeko(m_fp, 0, SEEK_SET);
  return true;
}

std::int64_t CSimpleFile::Tell() { return m_fp ? static_cast<std::int64_t>(ftello(m_fp)) : 0; }

std::int64_t CSimpleFile::Seek(std::int64_t offset) {
  if (m_fp == nullptr) return 0;
  // The offset counts from the current position, not from the start, so Seek(0) gives the same
  // result as Tell.
  fseeko(m_fp, static_cast<off_t>(offset), SEEK_CUR);
  return static_cast<std::int64_t>(ftello(m_fp));
}

std::int64_t CSimpleFile::ReadAt(void* buffer, std::int64_t offset, std::int64_t count) {
  if (m_fp == nullptr || offset < 0 || count < 0) return 0;
  if (fseeko(m_fp, static_cast<off_t>(offset), SEEK_SET) != 0) return 0;
  // The sum is unsigned because two large signed values could overflow. With a size of 100, offset
  // 90 and count 50 are cut to 10 bytes; an offset past the end makes the count negative, and the
  // next test returns 0.
  if (static_cast<std::uint64_t>(offset) + static_cast<std::uint64_t>(count) > static_cast<std::uint64_t>(m_nSize))
    count = m_nSize - offset;
  if (count <= 0) return 0;
  // Without a buffer, the result is the number of bytes a real read would ask for.
  if (buffer == nullptr) return count;
  return static_cast<std::int64_t>(std::fread(buffer, 1, static_cast<std::size_t>(count), m_fp));
}

bool CSimpleFile::ReadLine(char16_t* buffer) {
  if (m_fp == nullptr || buffer == nullptr) return false;
  // The limit is fixed, so the caller's buffer needs room for 1024 characters.
  return plat::CrtFgetws(buffer, 1024, m_fp) != nullptr;
}

std::int64_t CSimpleFile::Write(const void* data, std::int64_t count) {
  if (m_fp == nullptr || data == nullptr || count <= 0) return 0;
  // The data is written as one item of count bytes, so the result is 1 when all of it was accepted
  // and 0 otherwise, not a byte count.
  return static_cast<std::int64_t>(std::fwrite(data, static_cast<std::size_t>(count), 1, m_fp));
}

bool CSimpleFile::WriteString(const char16_t* text) {
  if (m_fp == nullptr || text == nullptr) return false;
  return plat::CrtFputws(text, m_fp) > 0;
}

int CSimpleFile::Flush() { return std::fflush(m_fp); }

void CSimpleFile::Close() {
  if (m_fp != nullptr) std::fclose(m_fp);
  m_fp = nullptr;
}

bool FileExists(CTextW name, bool relative) {
  CTextW path;
  if (relative) {
    path = GetBaseDirectory();
    path += u'\\';
    path += name;
  } else {
    path = name;
  }
  CSimpleFile file;
  // The test is whether the file opens for reading, so one that exists but cannot be opened counts
  // as absent.
  const bool opened = file.Open(path, u"rb");
  file.Close();
  return opened;
}

std::int64_t ReadWholeFile(CTextW path, void* buffer) {
  CSimpleFile file;
  if (!file.Open(path, u"rb")) return 0;
  // A null buffer asks for the size, so a caller can allocate and then call again.
  if (buffer == nullptr) return file.GetSize();
  return file.ReadAt(buffer, 0, file.GetSize());
}

std::int64_t ReadFileHead(CTextW path, void* buffer, std::int64_t count) {
  return ReadFilePart(path, buffer, 0, count);
}

std::int64_t ReadFilePart(CTextW path, void* buffer, std::int64_t offset, std::int64_t count) {
  CSimpleFile file;
  // Unlike ReadAt, a null buffer gives 0 here and not the available count.
  if (!file.Open(path, u"rb") || buffer == nullptr) return 0;
  return file.ReadAt(buffer, offset, count);
}

std::int64_t WriteNewFile(CTextW path, const void* data, std::int64_t count) {
  CSimpleFile file;
  // The w+ mode empties an existing file as it opens, even if nothing is written afterwards.
  if (!file.Open(path, u"w+")) return 0;
  return file.Write(data, count);
}

std::int64_t AppendToFile(CTextW path, const void* data, std::int64_t count) {
  CSimpleFile file;
  if (!file.Open(path, u"a+")) return 0;
  return file.Write(data, count);
}
