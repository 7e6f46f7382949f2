// Lists the entries of a directory that match a wild-card pattern, one at a time, with one
// entry read ahead: the call that returns the last entry already says that none follows.
//
//   CFileFinder finder;
//   bool more = finder.FindFile(u"dir\\*.log");
//   while (more) { more = finder.FindNextFile(); ... finder.GetFilePath() ... }
#pragma once

#include "platform/cstring.h"
#include "platform/ctime.h"
#include "platform/files.h"

class CFileFinder {
 public:
  CFileFinder() = default;
  virtual ~CFileFinder();
  CFileFinder(const CFileFinder&) = delete;
  CFileFinder& operator=(const CFileFinder&) = delete;

  // Makes the entry read ahead the current one; true while a further entry is waiting.
  virtual bool FindNextFile();
  // Starts a listing (NULL lists the root directory "\*.*"); false when nothing matches or the
  // directory cannot be read. No entry is current afterwards.
  virtual bool FindFile(const char16_t* pattern);
  virtual bool GetCreationTime(plat::CTime& time) const;
  virtual bool GetCreationTime(plat::FILETIME* time) const;
  virtual bool GetLastAccessTime(plat::FILETIME* time) const;
  virtual bool GetLastAccessTime(plat::CTime& time) const;
  virtual bool GetLastWriteTime(plat::CTime& time) const;
  virtual bool GetLastWriteTime(plat::FILETIME* time) const;
  virtual bool MatchesMask(plat::DWORD mask) const;
  virtual bool IsDots() const;

  void Close();

  // Questions about the current entry: false, 0 or an empty text while there is none.
  plat::DWORD GetLength() const;
  plat::CString GetFileName() const;
  plat::CString GetFilePath() const;
  plat::CString GetRoot() const { return m_strRoot; }

  // Archive and compressed compare the attributes for equality, the others test one bit.
  bool IsArchived() const;
  bool IsCompressed() const;
  bool IsDirectory() const;
  bool IsHidden() const;
  bool IsNormal() const;
  bool IsReadOnly() const;
  bool IsSystem() const;
  bool IsTemporary() const;

 private:
  void CheckFound() const {}
  const plat::WIN32_FIND_DATAW* Current() const;
  bool Attributes(plat::DWORD* out) const;

  plat::WIN32_FIND_DATAW* m_pCurrentData = nullptr;
  plat::WIN32_FIND_DATAW* m_pNextData = nullptr;
  plat::CString m_strRoot;
  plat::HFIND m_hFind = nullptr;
  bool m_bCurrent = false;  // m_pCurrentData holds an entry of this listing
  bool m_bNext = false;     // m_pNextData holds an entry not yet returned
};
