// Splitting a text into a list of texts: Tokenize by its own rules, Split with the platform
// tokenizer. Both return a CTextListT, so they are defined here, where both classes are whole.
#include <cstddef>

#include "platform/cstr.h"
#include "support/alloc.h"
#include "support/text.h"
#include "support/text_list.h"

namespace {

// Only the n counted characters are compared, so the set's terminator never matches and a zero
// inside the text does not separate tokens.
template <class T>
bool IsIn(T c, const T* set, int n) {
  for (int i = 0; i < n; ++i) {
    if (set[i] == c) return true;
  }
  return false;
}

char* PlatformTokenize(char* text, const char* delims) { return plat::CrtStrtok(text, delims); }
char16_t* PlatformTokenize(char16_t* text, const char16_t* delims) { return plat::CrtWcstok(text, delims); }

// Wipes a CopyAlloc block over its whole length (tokenizing has put zeros inside) and frees it.
template <class T>
void WipeDelete(T* p, int length) {
  if (p == nullptr) return;
  // length must be the one noted when the block was copied: after tokenizing, "a,b" reads as "a"
  // and would measure 1, while 3 + 1 characters need wiping.
  SecureZero(p, (static_cast<std::size_t>(length) + 1) * sizeof(T));
  delete[] p;
}

}  // namespace

template <class T>
CTextListT<T> CTextT<T>::Tokenize(const CTextT& delims, bool skipEmpty, bool appendDelimiter) const {
  CTextListT<T> out;
  const int nDelims = CLength(delims.m_pData);
  const int length = GetLength();
  int begin = 0;
  // The step at i == length closes the last token as a delimiter would. "a,,b" cut at commas gives
  // "a", "" and "b", or just "a" and "b" with skipEmpty; an empty text gives one empty token, or
  // none with skipEmpty.
  for (int i = 0; i <= length; ++i) {
    const bool last = i == length;
    if (!last && !IsIn(m_pData[i], delims.m_pData, nDelims)) continue;
    const int count = i - begin;
    if (count > 0 || !skipEmpty) {
      CTextT token(m_pData + begin, count);
      if (appendDelimiter && !last) token.AppendChar(m_pData[i]);
      out.Add(token);
    }
    begin = i + 1;
  }
  return out;
}

template <class T>
CTextListT<T> CTextT<T>::Tokenize(T delim, bool skipEmpty, bool appendDelimiter) const {
  return Tokenize(CTextT(delim), skipEmpty, appendDelimiter);
}

template <class T>
CTextListT<T> CTextT<T>::Tokenize(const T* delims, bool skipEmpty, bool appendDelimiter) const {
  return Tokenize(CTextT(delims), skipEmpty, appendDelimiter);
}

// Runs on copies because the platform tokenizer writes zeros into the text it walks, and this
// method is const. Adjacent delimiters count as one, so "a,,b" gives two pieces and no empty one,
// unlike Tokenize without skipEmpty.
template <class T>
CTextListT<T> CTextT<T>::Split(const CTextT& delims, bool appendFollowing) const {
  CTextListT<T> out;
  if (m_nLength == 0) return out;
  T* text = nullptr;
  T* set = nullptr;
  int length = 0;
  int nDelims = 0;
  // Set up before the copies exist and captured by reference, so it sees the pointers and lengths
  // filled in below and also wipes the copies when building the list throws.
  const CReleaseOnExit release([&] {
    WipeDelete(text, length);
    WipeDelete(set, nDelims);
  });
  length = CopyAlloc(&text);
  nDelims = delims.CopyAlloc(&set);
  const T* useSet = set != nullptr ? set : EmptyString();
  for (T* token = PlatformTokenize(text, useSet); token != nullptr; token = PlatformTokenize(nullptr, useSet)) {
    CTextT piece(token);
    if (appendFollowing) {
      const int at = ReverseFind(piece);
      if (at >= 0) piece += Mid(at + piece.GetLength(), 1);
    }
    out.Add(piece);
  }
  return out;
}

template <class T>
CTextListT<T> CTextT<T>::Split(T delim, bool appendFollowing) const {
  return Split(CTextT(delim), appendFollowing);
}

template <class T>
CTextListT<T> CTextT<T>::Split(const T* delims, bool appendFollowing) const {
  return Split(CTextT(delims), appendFollowing);
}

// The members above for both widths (text.cpp instantiates the class itself).
#define KVR_TEXT_SPLIT_MEMBERS(T)                                                 \
  template CTextListT<T> CTextT<T>::Tokenize(const CTextT<T>&, bool, bool) const; \
  template CTextListT<T> CTextT<T>::Tokenize(T, bool, bool) const;                \
  template CTextListT<T> CTextT<T>::Tokenize(const T*, bool, bool) const;         \
  template CTextListT<T> CTextT<T>::Split(const CTextT<T>&, bool) const;          \
  template CTextListT<T> CTextT<T>::Split(T, bool) const;                         \
  template CTextListT<T> CTextT<T>::Split(const T*, bool) const;
// The bodies are in this source file, so a member missing from the list above cannot be linked
// from other files that use it.
KVR_TEXT_SPLIT_MEMBERS(char)
KVR_TEXT_SPLIT_MEMBERS(char16_t)
#undef KVR_TEXT_SPLIT_MEMBERS
