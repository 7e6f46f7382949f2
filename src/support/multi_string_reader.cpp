/*
 * Keeps a private copy of a multi-string and moves m_nPos through it, duplicating one entry per
 * call. Only the buffer of the current width is allocated, and m_bWide decides which calls may
 * read it. The copy is wiped before it is freed, both on a restart through Init and on
 * destruction.
 */
#include "support/multi_string_reader.h"

#include <cstring>

#include "support/alloc.h"

using namespace plat;

namespace {

// Turns NULL data and lengths of 0 or less into 0, so Init allocates an empty text and copies
// nothing.
int Usable(const void* data, int length) { return data != nullptr && length > 0 ? length : 0; }

// Moves *pos past empty entries; the index of the next non-empty entry, or -1 at the end.
template <class C>
int NextEntry(const C* data, int length, int* pos) {
  if (data == nullptr) return -1;
  while (*pos < length && data[*pos] == 0) ++*pos;
  return *pos < length ? *pos : -1;
}

}  // namespace

CMultiStringReader::CMultiStringReader(const char* data, int length) { Init(data, length); }
CMultiStringReader::CMultiStringReader(const WCHAR* data, int length) { Init(data, length); }
CMultiStringReader::~CMultiStringReader() { Release(); }

// The wipe needs the length the buffer was made with, so m_nLength is reset last and Init calls
// this before storing a new length.
void CMultiStringReader::Release() {
  // The whole copy, the zeros between the entries included.
  if (m_pszData != nullptr) SecureZero(m_pszData, static_cast<std::size_t>(m_nLength) + 1);
  if (m_pwszData != nullptr) SecureZero(m_pwszData, (static_cast<std::size_t>(m_nLength) + 1) * sizeof(WCHAR));
  delete[] m_pszData;
  delete[] m_pwszData;
  m_pszData = nullptr;
  m_pwszData = nullptr;
  m_nLength = 0;
  m_nPos = 0;
}

void CMultiStringReader::Init(const char* data, int length) {
  Release();
  m_bWide = false;
  m_nLength = Usable(data, length);
  m_pszData = NewStringA(m_nLength);
  if (m_nLength > 0) std::memcpy(m_pszData, data, static_cast<std::size_t>(m_nLength));
}

void CMultiStringReader::Init(const WCHAR* data, int length) {
  Release();
  m_bWide = true;
  m_nLength = Usable(data, length);
  m_pwszData = NewStringW(m_nLength);
  if (m_nLength > 0) std::memcpy(m_pwszData, data, static_cast<std::size_t>(m_nLength) * sizeof(WCHAR));
}

char* CMultiStringReader::Next() {
  if (m_bWide) return nullptr;
  const int at = NextEntry(m_pszData, m_nLength, &m_nPos);
  if (at < 0) return nullptr;
  char* copy = nullptr;
  // Steps over the entry and its zero. For ab, two zeros and cd (length 6) the position goes from
  // 0 to 3, the spare zero is skipped, and cd at 4 moves it to 7, which NextEntry takes as the
  // end.
  m_nPos += DupStringA(m_pszData + at, &copy) + 1;
  return copy;
}

WCHAR* CMultiStringReader::NextW() {
  if (!m_bWide) return nullptr;
  const int at = NextEntry(m_pwszData, m_nLength, &m_nPos);
  if (at < 0) return nullptr;
  WCHAR* copy = nullptr;
  m_nPos += DupStringW(m_pwszData + at, &copy) + 1;
  return copy;
}

bool CMultiStringReader::GetNext(char** p) {
  if (p == nullptr) return false;
  // The old entry goes first, so it is also released at the end of the data or when the reader has
  // the other width.
  SecureDeleteStringA(p);
  *p = Next();
  return *p != nullptr;
}

bool CMultiStringReader::GetNext(WCHAR** p) {
  if (p == nullptr) return false;
  SecureDeleteStringW(p);
  *p = NextW();
  return *p != nullptr;
}

bool CMultiStringReader::GetNext(CTextA& out) {
  if (m_bWide) return false;
  char* entry = Next();
  out = entry;
  // The temporary copy is wiped only after out has taken the text from it.
  SecureDeleteStringA(&entry);
  return !out.IsEmpty();
}

bool CMultiStringReader::GetNext(CTextW& out) {
  if (!m_bWide) return false;
  WCHAR* entry = NextW();
  out = entry;
  SecureDeleteStringW(&entry);
  return !out.IsEmpty();
}
