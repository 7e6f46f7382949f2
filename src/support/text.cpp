// The operations built straight on the text's storage that need not be inline: reset, growth,
// construction from a CString, assignment, copies out and comparison.
#include "support/text.h"

#include <cstddef>
#include <cstring>
#include <new>

#include "support/alloc.h"

// Replaces a text's contents, copies them out and compares them, always allocating a new buffer
// before the old one is wiped and released. The assignments go through Reset, which leaves a
// non-empty text with an empty buffer sized from the source, and then append. A text that is
// already empty skips that step, and the append enlarges the buffer when needed. Copying out goes
// by the stored byte length, while CCompare stops at the first zero character.
template <class T>
CTextT<T>::CTextT(const plat::CString& s) {
  SetUp(0);
  Append(s);
}

template <class T>
void CTextT<T>::Reset(int n) {
  if (m_nLength == 0 || n < 0) return;
  const int bytes = ByteSize(n);
  T* fresh = Allocate(bytes);
  ReleaseBuffer();
  ReleaseOther();
  Adopt(fresh, bytes);
}

template <class T>
CTextT<T>& CTextT<T>::operator=(T ch) {
  Reset(1);
  AppendChar(ch);
  return *this;
}

template <class T>
CTextT<T>& CTextT<T>::operator=(const T* s) {
  if (s == nullptr) {
    Reset(0);
    return *this;
  }
  if (PointsIntoBuffer(s)) {
    // The source would be released by Reset: take it through a copy.
    const CTextT copy(s);
    return *this = copy;
  }
  const int bytes = ByteSize(CLength(s));
  Reset(bytes / kCharSize);
  AppendBytes(s, bytes);
  return *this;
}

template <class T>
CTextT<T>& CTextT<T>::operator=(const CTextT& other) {
  if (&other == this) return *this;
  if (other.m_nLength == 0) {
    Reset(0);
    return *this;
  }
  // Rounds a byte length up to whole characters: 5 bytes in a 16-bit text reserve (5 + 1) / 2 = 3
  // characters.
  Reset((other.m_nLength + kCharSize - 1) / kCharSize);
  AppendBytes(other.m_pData, other.m_nLength);
  return *this;
}

template <class T>
CTextT<T>& CTextT<T>::operator=(const plat::CString& s) {
  // GetLength counts 16-bit units. An ANSI form with more bytes than that makes the append grow
  // the buffer again.
  Reset(s.GetLength());
  if (!s.IsEmpty()) Append(s);
  return *this;
}

template <class T>
int CTextT<T>::AppendTo(CTextT& other) const {
  if (m_nLength == 0) return 0;
  const int length = GetLength();
  other.AppendBytes(m_pData, m_nLength);
  return length;
}

template <class T>
int CTextT<T>::CopyTo(void* dst, int nBytes) const {
  if (m_nLength == 0 || dst == nullptr || nBytes < 0) return 0;
  // Three 16-bit characters give a limit of 6 + 2 = 8 bytes. A smaller nBytes cuts the copy,
  // perhaps without a terminator, yet the full length is returned.
  const int limit = m_nLength + kCharSize;
  std::memcpy(dst, m_pData, static_cast<std::size_t>(nBytes < limit ? nBytes : limit));
  return GetLength();
}

template <class T>
int CTextT<T>::CopyAlloc(T** p) const {
  if (m_nLength == 0 || p == nullptr) return 0;
  if (*p == nullptr) {
    if constexpr (kNarrow) {
      *p = NewStringA(GetLength());
    } else {
      *p = NewStringW(GetLength());
    }
  }
  // No terminator is copied. A new block is already zero-filled, but a block passed in must hold
  // the length and keeps what follows.
  std::memcpy(*p, m_pData, static_cast<std::size_t>(GetLength()) * kCharSize);
  return GetLength();
}

template <class T>
int CTextT<T>::CCompare(const T* a, const T* b, bool noCase) {
  using U = typename std::make_unsigned<T>::type;
  for (;; ++a, ++b) {
    // Compares as unsigned, so a char of 0xE9 sorts after 'z' instead of before 'A'.
    U x = static_cast<U>(*a);
    U y = static_cast<U>(*b);
    if (noCase) {
      if (x >= 'A' && x <= 'Z') x = static_cast<U>(x + 32);
      if (y >= 'A' && y <= 'Z') y = static_cast<U>(y + 32);
    }
    if (x != y) return x < y ? -1 : 1;
    if (x == 0) return 0;
  }
}

template <class T>
int CTextT<T>::CompareChar(T ch, bool noCase) const {
  // Here -1 only means "different", even for a longer text that would sort after ch.
  if (GetLength() != 1) return -1;
  const T one[2] = {ch, 0};
  return CCompare(m_pData, one, noCase);
}

template <class T>
void CTextT<T>::Grow(std::int64_t capacityBytes) {
  if (capacityBytes < 0 || capacityBytes > kMaxBytes) throw std::bad_alloc();
  T* fresh = Allocate(static_cast<int>(capacityBytes));
  std::memcpy(fresh, m_pData, static_cast<std::size_t>(m_nLength));
  ReleaseBuffer();
  m_pData = fresh;
  m_nCapacity = static_cast<int>(capacityBytes);
}

// The class, with its inline members and those above, for both widths; the other text_*.cpp
// files instantiate their own members.
template class CTextT<char>;
template class CTextT<char16_t>;
