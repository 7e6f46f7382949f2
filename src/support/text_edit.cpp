// Editing and search: substrings, trimming, case, reversal, finding and counting, and the
// in-place edits (set, insert, delete, remove, replace). Every in-place edit zeroes the
// character positions it gives up.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "support/text.h"

namespace {

// Codes 9 to 13 are tab, line feed, vertical tab, form feed and carriage return. The comparison is
// made without sign, so bytes from 0x80 up lie far above that range; a no-break space is kept by
// the trims.
template <class T>
bool IsWhite(T c) {
  const auto u = static_cast<typename std::make_unsigned<T>::type>(c);
  return u == ' ' || (u >= 9 && u <= 13);
}

}  // namespace

template <class T>
CTextT<T> CTextT<T>::Left(int n) const {
  if (m_nLength == 0 || n <= 0) return CTextT();
  return CTextT(m_pData, n < GetLength() ? n : GetLength());
}

// A count of 0 means everything from start on: on "hello", Mid(1, 0) gives "ello". A count running
// past the end is cut, so Mid(3, 9) gives "lo"; a start outside the text or a negative count gives
// an empty text.
template <class T>
CTextT<T> CTextT<T>::Mid(int start, int count) const {
  const int length = GetLength();
  if (m_nLength == 0 || start < 0 || start >= length || count < 0) return CTextT();
  if (count == 0 || count > length - start) count = length - start;
  return CTextT(m_pData + start, count);
}

template <class T>
CTextT<T> CTextT<T>::Right(int n) const {
  const int length = GetLength();
  if (m_nLength == 0 || n <= 0) return CTextT();
  if (n > length) n = length;
  return CTextT(m_pData + (length - n), n);
}

template <class T>
CTextT<T> CTextT<T>::Slice(int from, int to) const {
  const int length = GetLength();
  if (m_nLength == 0 || from < 0 || from >= length) return CTextT();
  if (to > length) to = length;
  if (to <= from) return CTextT();
  return CTextT(m_pData + from, to - from);
}

template <class T>
CTextT<T>& CTextT<T>::TrimRight() {
  int length = GetLength();
  while (length > 0 && IsWhite(m_pData[length - 1])) {
    // m_nLength counts bytes while length counts characters, so one dropped character takes
    // kCharSize off it. Zeroing the position keeps the text terminated at its new end.
    m_pData[--length] = 0;
    m_nLength -= kCharSize;
  }
  return *this;
}

template <class T>
CTextT<T>& CTextT<T>::TrimLeft() {
  const int length = GetLength();
  int k = 0;
  while (k < length && IsWhite(m_pData[k])) ++k;
  // With two blanks before "ab", k is 2: two characters move to the front, the two positions
  // behind them are zeroed and the length falls from 4 to 2 characters. The ranges can overlap,
  // hence memmove.
  if (k > 0) {
    std::memmove(m_pData, m_pData + k, static_cast<std::size_t>(length - k) * kCharSize);
    std::memset(m_pData + (length - k), 0, static_cast<std::size_t>(k) * kCharSize);
    m_nLength -= k * kCharSize;
  }
  return *this;
}

template <class T>
CTextT<T>& CTextT<T>::Trim() {
  TrimRight();
  return TrimLeft();
}

template <class T>
CTextT<T>& CTextT<T>::MakeLower() {
  for (int i = 0; i < GetLength(); ++i) {
    if (m_pData[i] >= 'A' && m_pData[i] <= 'Z') m_pData[i] = static_cast<T>(m_pData[i] + 32);
  }
  return *this;
}

template <class T>
CTextT<T>& CTextT<T>::MakeUpper() {
  for (int i = 0; i < GetLength(); ++i) {
    if (m_pData[i] >= 'a' && m_pData[i] <= 'z') m_pData[i] = static_cast<T>(m_pData[i] - 32);
  }
  return *this;
}

template <class T>
CTextT<T>& CTextT<T>::MakeReverse() {
  const int length = GetLength();
  for (int i = 0; i < length / 2; ++i) {
    const T c = m_pData[i];
    m_pData[i] = m_pData[length - 1 - i];
    m_pData[length - 1 - i] = c;
  }
  return *this;
}

template <class T>
int CTextT<T>::Find(T ch, int start) const {
  const int length = GetLength();
  if (start < 0) return -1;
  for (int i = start; i < length; ++i) {
    if (m_pData[i] == ch) return i;
  }
  return -1;
}

template <class T>
int CTextT<T>::Find(const T* sub, int start) const {
  const int length = GetLength();
  if (sub == nullptr || start < 0) return -1;
  const int n = CLength(sub);
  if (n == 0) return -1;
  for (int i = start; i < length; ++i) {
    // Fewer than n characters are left, so no later position can match either; the check also
    // keeps memcmp inside the text.
    if (length - i < n) return -1;
    if (m_pData[i] == sub[0] && std::memcmp(m_pData + i, sub, static_cast<std::size_t>(n) * kCharSize) == 0) {
      return i;
    }
  }
  return -1;
}

template <class T>
int CTextT<T>::ReverseFind(T ch) const {
  for (int i = GetLength() - 1; i >= 0; --i) {
    if (m_pData[i] == ch) return i;
  }
  return -1;
}

template <class T>
int CTextT<T>::ReverseFind(const T* sub) const {
  if (sub == nullptr) return -1;
  const int n = CLength(sub);
  if (n == 0) return -1;
  for (int i = GetLength() - n; i >= 0; --i) {
    if (std::memcmp(m_pData + i, sub, static_cast<std::size_t>(n) * kCharSize) == 0) return i;
  }
  return -1;
}

template <class T>
int CTextT<T>::Count(T ch, int start) const {
  int n = 0;
  if (start < 0) return 0;
  for (int i = start; i < GetLength(); ++i) {
    if (m_pData[i] == ch) ++n;
  }
  return n;
}

template <class T>
void CTextT<T>::SetAt(T ch, int index) {
  if (index >= 0 && index < GetLength()) m_pData[index] = ch;
}

template <class T>
void CTextT<T>::Insert(int index, T ch) {
  if (index < 0 || index > GetLength()) return;
  // The request is in bytes and widened to 64 bits before adding, so the sum cannot overflow an
  // int. It includes the whole current capacity, so that repeated single inserts seldom need to
  // grow.
  if (m_nLength + kCharSize >= m_nCapacity) Grow(std::int64_t{m_nLength} + m_nCapacity + kCharSize);
  InsertChars(index, &ch, 1);
}

template <class T>
void CTextT<T>::Insert(int index, const T* s) {
  if (s == nullptr || index < 0 || index > GetLength()) return;
  const int n = CLength(s);
  if (n == 0) return;
  // The copy has its own buffer, so the nested call does not come back here.
  if (PointsIntoBuffer(s)) {
    // The insertion moves the characters s points at: take them through a copy.
    const CTextT copy(s);
    Insert(index, copy.m_pData);
    return;
  }
  const std::int64_t d = std::int64_t{n} * kCharSize;
  if (m_nLength + d > m_nCapacity) Grow(m_nLength + m_nCapacity + d);
  InsertChars(index, s, n);
}

template <class T>
void CTextT<T>::Delete(int index) {
  const int length = GetLength();
  if (index < 0 || index >= length) return;
  std::memmove(m_pData + index, m_pData + index + 1, static_cast<std::size_t>(length - 1 - index) * kCharSize);
  m_pData[length - 1] = 0;
  m_nLength -= kCharSize;
}

template <class T>
void CTextT<T>::Delete(int index, int count) {
  const int length = GetLength();
  if (index < 0 || index >= length || count <= 0) return;
  // Compared by subtraction, since index + count could overflow for a large count.
  if (count > length - index) count = length - index;
  std::memmove(m_pData + index, m_pData + index + count, static_cast<std::size_t>(length - index - count) * kCharSize);
  m_nLength -= count * kCharSize;
  // Everything from the new end to the end of the buffer is zeroed; m_nCapacity leaves out the
  // terminator's position, hence the extra kCharSize. With narrow text, a capacity of 15 and a
  // length cut from 5 to 3, that is 15 - 3 + 1 = 13 bytes.
  std::memset(reinterpret_cast<char*>(m_pData) + m_nLength, 0,
              static_cast<std::size_t>(m_nCapacity - m_nLength) + kCharSize);
}

template <class T>
void CTextT<T>::Remove(T ch) {
  const int length = GetLength();
  int kept = 0;
  for (int i = 0; i < length; ++i) {
    // kept never runs ahead of i, so packing in place overwrites only characters already read.
    // Removing 'a' from "banana" leaves "bnn" with kept at 3, and the last three positions are
    // zeroed below.
    if (m_pData[i] != ch) m_pData[kept++] = m_pData[i];
  }
  if (kept == length) return;
  std::memset(m_pData + kept, 0, static_cast<std::size_t>(length - kept) * kCharSize);
  m_nLength = kept * kCharSize;
}

// Takes out the first occurrence only. A null or empty sub makes Find return -1, so CLength is not
// called on null.
template <class T>
void CTextT<T>::Remove(const T* sub) {
  const int at = Find(sub, 0);
  if (at >= 0) Delete(at, CLength(sub));
}

template <class T>
void CTextT<T>::Replace(T oldCh, T newCh) {
  // A zero written into the text would end it early for readers that stop at a terminator, while
  // m_nLength still counted the rest.
  if (oldCh == 0 || newCh == 0) return;
  for (int i = 0; i < GetLength(); ++i) {
    if (m_pData[i] == oldCh) m_pData[i] = newCh;
  }
}

template <class T>
void CTextT<T>::Replace(const T* oldSub, const T* newSub) {
  if (oldSub == nullptr || m_nLength == 0 || oldSub[0] == 0) return;
  Replace(CTextT(oldSub), CTextT(newSub));
}

template <class T>
void CTextT<T>::Replace(const CTextT& oldSub, const CTextT& newSub) {
  if (m_nLength == 0) return;
  // Private copies: either argument may be this text.
  const CTextT from(oldSub.m_pData);
  const CTextT to(newSub.m_pData);
  const int o = from.GetLength();
  const int n = to.GetLength();
  if (o == 0) return;
  int at = Find(from, 0);
  while (at >= 0) {
    if (n > o) {
      const std::int64_t resulting = m_nLength + std::int64_t{n - o} * kCharSize;
      if (resulting > m_nCapacity) Grow(m_nLength + resulting);
    }
    // The length both strings have in common is overwritten, then the surplus is deleted or the
    // rest inserted. Replacing "abc" by "x" in "abcabc" writes x at 0, deletes two characters at 1
    // and leaves "xabc" for the next round.
    const int common = n < o ? n : o;
    std::memcpy(m_pData + at, to.m_pData, static_cast<std::size_t>(common) * kCharSize);
    if (n < o) {
      Delete(at + n, o - n);
    } else if (n > o) {
      InsertChars(at + o, to.m_pData + o, n - o);
    }
    // Goes on behind the replacement, so one that contains the old string is not searched again
    // and the loop ends: "-" to "+-" in "a-b-c" matches at 1, then continues from 3.
    at = Find(from, at + n);
  }
}

// The caller has checked index, made room for n more characters and made sure that s lies outside
// this buffer. The terminator is not moved, so the positions past the old end must already be
// zero, which is why the shortening edits clear what they give up.
template <class T>
void CTextT<T>::InsertChars(int index, const T* s, int n) {
  const int length = GetLength();
  std::memmove(m_pData + index + n, m_pData + index, static_cast<std::size_t>(length - index) * kCharSize);
  std::memcpy(m_pData + index, s, static_cast<std::size_t>(n) * kCharSize);
  m_nLength += n * kCharSize;
}

// The members above for both widths (text.cpp instantiates the class itself).
#define KVR_TEXT_EDIT_MEMBERS(T)                        \
  template CTextT<T> CTextT<T>::Left(int) const;        \
  template CTextT<T> CTextT<T>::Mid(int, int) const;    \
  template CTextT<T> CTextT<T>::Right(int) const;       \
  template CTextT<T> CTextT<T>::Slice(int, int) const;  \
  template CTextT<T>& CTextT<T>::TrimRight();           \
  template CTextT<T>& CTextT<T>::TrimLeft();            \
  template CTextT<T>& CTextT<T>::Trim();                \
  template CTextT<T>& CTextT<T>::MakeLower();           \
  template CTextT<T>& CTextT<T>::MakeUpper();           \
  template CTextT<T>& CTextT<T>::MakeReverse();         \
  template int CTextT<T>::Find(T, int) const;           \
  template int CTextT<T>::Find(const T*, int) const;    \
  template int CTextT<T>::ReverseFind(T) const;         \
  template int CTextT<T>::ReverseFind(const T*) const;  \
  template int CTextT<T>::Count(T, int) const;          \
  template void CTextT<T>::SetAt(T, int);               \
  template void CTextT<T>::Insert(int, T);              \
  template void CTextT<T>::Insert(int, const T*);       \
  template void CTextT<T>::Delete(int);                 \
  template void CTextT<T>::Delete(int, int);            \
  template void CTextT<T>::Remove(T);                   \
  template void CTextT<T>::Remove(const T*);            \
  template void CTextT<T>::Replace(T, T);               \
  template void CTextT<T>::Replace(const T*, const T*); \
  template void CTextT<T>::Replace(const CTextT<T>&, const CTextT<T>&);
KVR_TEXT_EDIT_MEMBERS(char)
KVR_TEXT_EDIT_MEMBERS(char16_t)
#undef KVR_TEXT_EDIT_MEMBERS
