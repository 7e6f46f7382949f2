// Walks a buffer of zero-separated entries (a multi-string) and hands out each non-empty entry
// as a new copy. The data is copied at construction with a zero behind it, so the last entry
// ends at the end of the data even without a zero of its own. A reader works in the width it
// was made for; the other width's calls give NULL or false.
#pragma once

#include "platform/wintypes.h"
#include "support/text.h"

class CMultiStringReader {
 public:
  // length counts bytes (narrow) or characters (wide); a negative length or NULL data reads as
  // no data.
  CMultiStringReader(const char* data, int length);
  CMultiStringReader(const plat::WCHAR* data, int length);
  ~CMultiStringReader();

  CMultiStringReader(const CMultiStringReader&) = delete;
  CMultiStringReader& operator=(const CMultiStringReader&) = delete;

  // Starts again on a copy of data (the width of the overload becomes the reader's).
  void Init(const char* data, int length);
  void Init(const plat::WCHAR* data, int length);

  // A new copy of the next non-empty entry, owned by the caller (release it with
  // SecureDeleteStringA / SecureDeleteStringW); NULL at the end.
  char* Next();
  plat::WCHAR* NextW();

  // Releases the entry *p holds, then *p = the next entry; true when there is one. Pass the
  // same pointer (NULL at first) on every call, so each entry is wiped when the next is taken.
  bool GetNext(char** p);
  bool GetNext(plat::WCHAR** p);
  // out = the next entry (empty at the end); true when out is not empty. A reader of the other
  // width returns false and leaves out alone.
  bool GetNext(CTextA& out);
  bool GetNext(CTextW& out);

 private:
  void Release();

  char* m_pszData = nullptr;
  plat::WCHAR* m_pwszData = nullptr;
  int m_nLength = 0;
  int m_nPos = 0;
  bool m_bWide = false;
};
