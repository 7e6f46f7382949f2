// Hands out the tokens of a private copy of a text, one call at a time: runs of delimiter
// characters separate tokens and no token is empty. A tokenizer works in the width it was made
// for (narrow or wide); asking it for the other width gives NULL or false and changes nothing.
// Each tokenizer keeps its own position, so tokenizers (and CTextT::Split) may interleave.
// The private copies are wiped when the tokenizer goes.
#pragma once

#include "platform/wintypes.h"
#include "support/text.h"

class CTokenizer {
 public:
  CTokenizer(CTextA text, CTextA delims);
  CTokenizer(CTextW text, CTextW delims);
  virtual ~CTokenizer();

  CTokenizer(const CTokenizer&) = delete;
  CTokenizer& operator=(const CTokenizer&) = delete;

  // Starts again on a private copy of text with a private copy of delims (the width of the
  // overload becomes the tokenizer's). NULL text gives no tokens; NULL delims count as "".
  void Init(const char* text, const char* delims);
  void Init(const plat::WCHAR* text, const plat::WCHAR* delims);

  // The next token (pointing into the private copy, valid while the tokenizer lives), or NULL at
  // the end and for a tokenizer of the other width.
  char* Next();
  plat::WCHAR* NextW();

  // *out = the next token; true when there is one. A tokenizer of the other width returns false
  // and leaves *out alone.
  bool NextToken(char** out);
  bool NextToken(plat::WCHAR** out);
  // out = the next token (empty at the end); true when out is not empty.
  bool NextToken(CTextA& out);
  bool NextToken(CTextW& out);

  // A number found while tokenizing; none is ever found, so this returns false.
  bool GetValue(int* out) const;

 private:
  void Release();

  char* m_pszText = nullptr;
  char* m_pszToken = nullptr;
  int m_nValue = 0;
  char* m_pszDelims = nullptr;
  plat::WCHAR* m_pwszText = nullptr;
  plat::WCHAR* m_pwszToken = nullptr;
  int m_nValueW = 0;
  plat::WCHAR* m_pwszDelims = nullptr;
  bool m_bWide = false;
  bool m_bFirst = true;
  // Length of the text copy as it was made, for the wipe: tokenizing puts zeros inside it.
  int m_nTextLength = 0;
  // Where tokenizing goes on.
  char* m_pszNext = nullptr;
  plat::WCHAR* m_pwszNext = nullptr;
};
