/*
 * Walks a directory listing with two heap records that swap roles: the platform fills m_pNextData,
 * and advancing exchanges the two pointers, so no record is copied. FindFile starts a listing and
 * leaves no entry current, so FindNextFile has to run once before questions about an entry have an
 * answer. Those questions go through Current, which gives NULL until then. m_strRoot keeps the
 * directory part of the pattern, because the records hold bare names and GetFilePath has to join
 * the two.
 */
#include "support/file_finder.h"

using namespace plat;

namespace {
bool IsSeparator(WCHAR c) { return c == u'\\' || c == u'/'; }
}  // namespace

CFileFinder::~CFileFinder() {
  Close();
  delete m_pCurrentData;
  delete m_pNextData;
}

// The records and m_bCurrent stay as they are, so the current entry can still be read after
// closing; FindNextFile stops at its handle test.
void CFileFinder::Close() {
  if (m_hFind != nullptr && m_hFind != INVALID_FIND_HANDLE) {
    FindClose(m_hFind);
    m_hFind = nullptr;
  }
}

bool CFileFinder::FindFile(const char16_t* pattern) {
  Close();
  CString pat;
  if (pattern == nullptr) {
    m_strRoot = u"\\";
    pat = u"\\*.*";
  } else {
    pat = pattern;
    // '/' separates too: the platform takes both.
    int last = -1;
    // For dir\*.log the last separator is at 3 and the root becomes dir; for *.log there is none
    // and the root is empty.
    for (int i = 0; i < pat.GetLength(); ++i)
      if (IsSeparator(pat.GetAt(i))) last = i;
    // Here the separator is itself the root: \*.txt gives \, while cutting before it would leave
    // nothing.
    if (last == 0) {
      m_strRoot = pat.Left(1);
    } else if (last > 0) {
      m_strRoot = pat.Left(last);
    } else {
      m_strRoot.Empty();
    }
  }
  // Allocated once and reused by later listings; the destructor frees it.
  if (m_pNextData == nullptr) m_pNextData = new WIN32_FIND_DATAW();
  m_bCurrent = false;
  m_hFind = FindFirstFileW(pat.GetString(), m_pNextData);
  m_bNext = m_hFind != INVALID_FIND_HANDLE;
  if (!m_bNext) {
    Close();  // leaves the failed value in place
    return false;
  }
  return true;
}

bool CFileFinder::FindNextFile() {
  // Without an entry read ahead (no listing, a failed one, or one already exhausted) nothing
  // moves, so the current entry is never an unfilled or stale record.
  if (m_hFind == nullptr || m_hFind == INVALID_FIND_HANDLE || !m_bNext) return false;
  if (m_pCurrentData == nullptr) m_pCurrentData = new WIN32_FIND_DATAW();
  WIN32_FIND_DATAW* t = m_pCurrentData;
  m_pCurrentData = m_pNextData;
  m_pNextData = t;
  // With two matches, the first call returns true with the first entry current, the second returns
  // false with the second current, and a third changes nothing.
  m_bCurrent = true;
  m_bNext = FindNextFileW(m_hFind, m_pNextData) != FALSE;
  return m_bNext;
}

const WIN32_FIND_DATAW* CFileFinder::Current() const {
  CheckFound();
  return m_bCurrent ? m_pCurrentData : nullptr;
}

bool CFileFinder::Attributes(DWORD* out) const {
  const WIN32_FIND_DATAW* d = Current();
  if (d == nullptr) return false;
  *out = d->dwFileAttributes;
  return true;
}

// The low 32 bits of the size, so the result is the size modulo 4 GiB.
DWORD CFileFinder::GetLength() const {
  const WIN32_FIND_DATAW* d = Current();
  return d ? d->nFileSizeLow : 0;
}

CString CFileFinder::GetFileName() const {
  const WIN32_FIND_DATAW* d = Current();
  return d ? CString(d->cFileName) : CString();
}

CString CFileFinder::GetFilePath() const {
  // A pattern without a directory gives the name alone: a separator in front would turn it into
  // a name in the root directory.
  if (m_strRoot.IsEmpty()) return GetFileName();
  CString path = m_strRoot;
  if (!IsSeparator(path.GetAt(path.GetLength() - 1))) path += u'\\';
  path += GetFileName();
  return path;
}

bool CFileFinder::GetCreationTime(FILETIME* time) const {
  const WIN32_FIND_DATAW* d = Current();
  if (d == nullptr || time == nullptr) return false;
  *time = d->ftCreationTime;
  return true;
}

bool CFileFinder::GetLastAccessTime(FILETIME* time) const {
  const WIN32_FIND_DATAW* d = Current();
  if (d == nullptr || time == nullptr) return false;
  *time = d->ftLastAccessTime;
  return true;
}

bool CFileFinder::GetLastWriteTime(FILETIME* time) const {
  const WIN32_FIND_DATAW* d = Current();
  if (d == nullptr || time == nullptr) return false;
  *time = d->ftLastWriteTime;
  return true;
}

bool CFileFinder::GetCreationTime(CTime& time) const {
  const WIN32_FIND_DATAW* d = Current();
  if (d == nullptr) return false;
  time = CTime(d->ftCreationTime);
  return true;
}

bool CFileFinder::GetLastAccessTime(CTime& time) const {
  const WIN32_FIND_DATAW* d = Current();
  if (d == nullptr) return false;
  time = CTime(d->ftLastAccessTime);
  return true;
}

bool CFileFinder::GetLastWriteTime(CTime& time) const {
  const WIN32_FIND_DATAW* d = Current();
  if (d == nullptr) return false;
  time = CTime(d->ftLastWriteTime);
  return true;
}

// One shared bit is enough when the mask has several; a mask of 0 gives false.
bool CFileFinder::MatchesMask(DWORD mask) const {
  DWORD a = 0;
  return Attributes(&a) && (a & mask) != 0;
}

// The directory bit is required too, so a plain file is rejected whatever its name.
bool CFileFinder::IsDots() const {
  const WIN32_FIND_DATAW* d = Current();
  if (d == nullptr || (d->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return false;
  const WCHAR* n = d->cFileName;
  return (n[0] == u'.' && n[1] == 0) || (n[0] == u'.' && n[1] == u'.' && n[2] == 0);
}

bool CFileFinder::IsArchived() const {
  DWORD a = 0;
  return Attributes(&a) && a == FILE_ATTRIBUTE_ARCHIVE;
}
bool CFileFinder::IsCompressed() const {
  DWORD a = 0;
  return Attributes(&a) && a == FILE_ATTRIBUTE_COMPRESSED;
}
bool CFileFinder::IsDirectory() const { return MatchesMask(FILE_ATTRIBUTE_DIRECTORY); }
bool CFileFinder::IsHidden() const { return MatchesMask(FILE_ATTRIBUTE_HIDDEN); }
bool CFileFinder::IsNormal() const { return MatchesMask(FILE_ATTRIBUTE_NORMAL); }
bool CFileFinder::IsReadOnly() const { return MatchesMask(FILE_ATTRIBUTE_READONLY); }
bool CFileFinder::IsSystem() const { return MatchesMask(FILE_ATTRIBUTE_SYSTEM); }
bool CFileFinder::IsTemporary() const { return MatchesMask(FILE_ATTRIBUTE_TEMPORARY); }
