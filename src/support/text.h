// The library's own text string over 8-bit (CTextA) or 16-bit UTF-16 (CTextW) characters.
// Lengths and capacities are kept in bytes; the buffer grows to exactly the size needed; a zero
// character always follows the text and every byte behind it is zero; every buffer that held
// text is wiped before it is released.
//
// Copying or assigning a text takes all its bytes, zero characters inside included; appending
// one (Append, +=, the right operand of +) takes it up to its first zero character.
// NULL C strings count as empty; negative counts and out-of-range indexes change nothing.
//
// Editing and search: substrings come back as new texts; in-place edits zero every character
// position they give up; Tokenize and Split return a CTextListT. White space is 9 to 13 and the
// space (never a character of 128 or more); case changes touch the ASCII letters only.
// Tokenize and Split are defined in text_split.cpp, where the list class is whole; their callers
// include support/text_list.h.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

#include "platform/codepage.h"
#include "platform/cstr.h"
#include "platform/cstring.h"
#include "platform/seams.h"
#include "platform/wformat.h"
#include "support/alloc.h"

template <class C>
class CTextListT;

template <class T>
class CTextT {
  static_assert(std::is_same<T, char>::value || std::is_same<T, char16_t>::value, "8-bit or 16-bit text");

 public:
  using Char = T;
  // The other width: 16-bit for CTextA, 8-bit for CTextW.
  using Other = typename std::conditional<std::is_same<T, char>::value, char16_t, char>::type;
  static constexpr bool kNarrow = std::is_same<T, char>::value;
  static constexpr int kCharSize = static_cast<int>(sizeof(T));
  // Formatting goes through a buffer of this many characters, the terminator included.
  static constexpr int kFormatBuffer = 2048;
  // The most bytes a text holds: lengths, capacities and a terminator stay within 32 bits.
  static constexpr int kMaxBytes = INT32_MAX - 2 * kCharSize;

  CTextT() { SetUp(16); }
  explicit CTextT(T ch) { SetUpWith(&ch, kCharSize); }
  // Each of these ends with the capacity exactly the text's size, as growing from 0 would.
  CTextT(const CTextT& other) { SetUpWith(other.m_pData, other.m_nLength); }
  CTextT(const T* s) {  // NOLINT: implicit, like a C string
    SetUpWith(s, s != nullptr ? ByteSize(CLength(s)) : 0);
  }
  // The first count characters at p (in both widths count is in characters).
  CTextT(const T* p, int count) { SetUpWith(p, p != nullptr && count > 0 ? ByteSize(count) : 0); }
  CTextT(const plat::CString& s) {  // NOLINT
    SetUp(0);
    Append(s);
  }
  virtual ~CTextT() {
    ReleaseBuffer();
    ReleaseOther();
  }

  // A non-empty text gets a fresh empty buffer for n characters; an empty one is left as it is.
  // The new buffer comes first, so a refused size or a failed allocation leaves the text as it was.
  void Reset(int n) {
    if (m_nLength == 0 || n < 0) return;
    const int bytes = ByteSize(n);
    T* fresh = Allocate(bytes);
    ReleaseBuffer();
    ReleaseOther();
    Adopt(fresh, bytes);
  }
  void Empty() { Reset(64); }

  CTextT& operator=(T ch) {
    Reset(1);
    AppendChar(ch);
    return *this;
  }
  CTextT& operator=(const T* s) {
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
  CTextT& operator=(const CTextT& other) {
    if (&other == this) return *this;
    if (other.m_nLength == 0) {
      Reset(0);
      return *this;
    }
    Reset((other.m_nLength + kCharSize - 1) / kCharSize);
    AppendBytes(other.m_pData, other.m_nLength);
    return *this;
  }
  CTextT& operator=(const plat::CString& s) {
    Reset(s.GetLength());
    if (!s.IsEmpty()) Append(s);
    return *this;
  }

  // The core append: n bytes from p.
  void Append(const void* p, int nBytes) { AppendBytes(p, nBytes); }
  void Append(const T* s) {
    if (s != nullptr) AppendBytes(s, ByteSize(CLength(s)));
  }
  void Append(const CTextT& other) { Append(other.m_pData); }
  void Append(const plat::CString& s) {
    if (s.IsEmpty()) return;
    if constexpr (kNarrow) {
      char* tmp = nullptr;
      int size = 0;
      if (AnsiFromCString(s, &tmp, &size)) Append(tmp);
      ReleaseTemp(&tmp, size);
    } else {
      Append(s.GetString());
    }
  }
  void AppendChar(T ch) { AppendBytes(&ch, kCharSize); }
  // One byte; only the 8-bit text offers it, so a 16-bit text never holds half a character.
  template <class U = T, typename std::enable_if<std::is_same<U, char>::value, int>::type = 0>
  void AppendByte(char b) {
    AppendBytes(&b, 1);
  }
  // All bytes of this text appended to other; returns this text's length in characters.
  int AppendTo(CTextT& other) const {
    if (m_nLength == 0) return 0;
    const int length = GetLength();
    other.AppendBytes(m_pData, m_nLength);
    return length;
  }
  int AppendTo(CTextT* other) const { return other ? AppendTo(*other) : 0; }

  CTextT& operator+=(int n) {
    T digits[16];
    Decimal(n, digits);
    Append(digits);
    return *this;
  }
  CTextT& operator+=(T ch) {
    AppendChar(ch);
    return *this;
  }
  CTextT& operator+=(const T* s) {
    Append(s);
    return *this;
  }
  CTextT& operator+=(const CTextT& other) {
    Append(other);
    return *this;
  }
  CTextT& operator+=(const plat::CString& s) {
    Append(s);
    return *this;
  }

  friend CTextT operator+(const CTextT& a, int n) { return CTextT(a) += n; }
  friend CTextT operator+(const CTextT& a, T ch) { return CTextT(a) += ch; }
  friend CTextT operator+(const CTextT& a, const T* s) { return CTextT(a) += s; }
  friend CTextT operator+(const CTextT& a, const CTextT& b) { return CTextT(a) += b; }
  friend CTextT operator+(const CTextT& a, const plat::CString& s) { return CTextT(a) += s; }
  friend CTextT operator+(T ch, const CTextT& b) { return CTextT(ch) += b; }
  // CTextA: the low 8 bits as one character; CTextW: the number in decimal.
  friend CTextT operator+(int n, const CTextT& b) {
    CTextT r;
    if constexpr (kNarrow) {
      r.AppendChar(static_cast<char>(n));
    } else {
      r += n;
    }
    return r += b;
  }
  friend CTextT operator+(const T* s, const CTextT& b) { return CTextT(s) += b; }
  friend CTextT operator+(const plat::CString& s, const CTextT& b) { return CTextT(s) += b; }

  // Appends the formatted text; output longer than 2047 characters is cut there. A bad format
  // appends nothing.
  void FormatV(const T* format, va_list args) {
    T buf[kFormatBuffer];
    if (FormatInto(buf, format, args)) Append(buf);
  }
  void Format(const T* format, ...) {
    // Formatted before emptying, so arguments that point into this text stay valid.
    T buf[kFormatBuffer];
    va_list args;
    va_start(args, format);
    const bool ok = FormatInto(buf, format, args);
    va_end(args);
    Empty();
    if (ok) Append(buf);
  }
  void AppendFormat(const T* format, ...) {
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
  }

  int Compare(const T* s) const { return CCompare(m_pData, s ? s : EmptyString(), false); }
  int Compare(const CTextT& other) const { return CCompare(m_pData, other.m_pData, false); }
  int Compare(T ch) const { return CompareChar(ch, false); }
  int Compare(const plat::CString& s) const { return CompareCString(s, false); }
  int CompareNoCase(const T* s) const { return CCompare(m_pData, s ? s : EmptyString(), true); }
  int CompareNoCase(const CTextT& other) const { return CCompare(m_pData, other.m_pData, true); }
  int CompareNoCase(T ch) const { return CompareChar(ch, true); }
  int CompareNoCase(const plat::CString& s) const { return CompareCString(s, true); }

  bool operator==(T ch) const { return Compare(ch) == 0; }
  bool operator!=(T ch) const { return Compare(ch) != 0; }
  bool operator==(const T* s) const { return Compare(s) == 0; }
  bool operator!=(const T* s) const { return Compare(s) != 0; }
  bool operator==(const plat::CString& s) const { return Compare(s) == 0; }
  bool operator!=(const plat::CString& s) const { return Compare(s) != 0; }
  friend bool operator==(T ch, const CTextT& t) { return t.Compare(ch) == 0; }
  friend bool operator!=(T ch, const CTextT& t) { return t.Compare(ch) != 0; }
  friend bool operator==(const T* s, const CTextT& t) { return t.Compare(s) == 0; }
  friend bool operator!=(const T* s, const CTextT& t) { return t.Compare(s) != 0; }
  friend bool operator==(const plat::CString& s, const CTextT& t) { return t.Compare(s) == 0; }
  friend bool operator!=(const plat::CString& s, const CTextT& t) { return t.Compare(s) != 0; }

  int GetLength() const { return m_nLength / kCharSize; }
  bool IsEmpty() const { return m_nLength == 0; }
  // Capacity in characters, the terminator not counted.
  int GetCapacity() const { return m_nCapacity / kCharSize; }
  T* GetBuffer() const { return m_pData; }
  T* GetBuffer(int) const { return m_pData; }
  // Index GetLength() is the terminating zero. An index outside the text and its terminator
  // gives a scratch character, so nothing outside the buffer is ever touched.
  T& operator[](int i) {
    if (i >= 0 && i <= GetLength()) return m_pData[i];
    m_chScratch = 0;
    return m_chScratch;
  }
  T operator[](int i) const { return i >= 0 && i <= GetLength() ? m_pData[i] : T(0); }
  T GetAt(int i) const { return i >= 0 && i < GetLength() ? m_pData[i] : T(0); }

  // Copies n bytes of the buffer (at most the text and its terminator) to dst; returns the
  // length in characters, 0 for an empty text.
  int CopyTo(void* dst, int nBytes) const {
    if (m_nLength == 0 || dst == nullptr || nBytes < 0) return 0;
    const int limit = m_nLength + kCharSize;
    std::memcpy(dst, m_pData, static_cast<std::size_t>(nBytes < limit ? nBytes : limit));
    return GetLength();
  }
  // Copies the text into *p, allocating a zero-filled block of length + 1 characters when *p is
  // NULL (release it with SecureDeleteStringA / SecureDeleteStringW). Empty: returns 0, *p kept.
  int CopyAlloc(T** p) const {
    if (m_nLength == 0 || p == nullptr) return 0;
    if (*p == nullptr) {
      if constexpr (kNarrow) {
        *p = NewStringA(GetLength());
      } else {
        *p = NewStringW(GetLength());
      }
    }
    std::memcpy(*p, m_pData, static_cast<std::size_t>(GetLength()) * kCharSize);
    return GetLength();
  }
  CTextT Duplicate() const { return CTextT(*this); }

  // At most the first 1024 characters; CTextA converts from the ANSI code page.
  plat::CString ToCString() const {
    plat::CString out;
    if (m_nLength == 0) return out;
    if constexpr (kNarrow) {
      const int len = GetLength();
      const int count = plat::MultiByteToWideChar(plat::CP_ACP, 0, m_pData, len, nullptr, 0);
      if (count <= 0) return out;
      char16_t* tmp = NewStringW(count);
      const int m = plat::MultiByteToWideChar(plat::CP_ACP, 0, m_pData, len, tmp, count);
      if (m > 0) {
        tmp[m] = 0;
        out.Format(u"%s", tmp);
      }
      SecureZero(tmp, (static_cast<std::size_t>(count) + 1) * sizeof(char16_t));
      delete[] tmp;
    } else {
      out.Format(u"%s", m_pData);
    }
    return out;
  }

  // The text in the other width with the given code page, owned by this text and valid until
  // the next call, a Reset of a non-empty text, or destruction. NULL when conversion fails.
  Other* GetOtherWidth(plat::UINT codePage) {
    ReleaseOther();
    if (m_nLength == 0) {
      m_pConvBuf = new Other[1]();
      return m_pConvBuf;
    }
    const int len = GetLength();
    m_nConvLen = ConvertOther(codePage, len, nullptr, 0);
    if (m_nConvLen <= 0) {
      m_nConvLen = 0;
      return nullptr;
    }
    m_pConvBuf = new Other[static_cast<std::size_t>(m_nConvLen) + 1]();
    const int m = ConvertOther(codePage, len, m_pConvBuf, m_nConvLen);
    if (m <= 0) {
      // Whatever the failed pass left is wiped with the whole block.
      m_nConvLen += 1;
      ReleaseOther();
      return nullptr;
    }
    m_nConvLen = m;
    m_pConvBuf[m] = 0;
    return m_pConvBuf;
  }

  // ---- Substrings: each returns a new text and leaves this one alone. ----

  // The first n characters (all of them when n is larger than the length).
  CTextT Left(int n) const {
    if (m_nLength == 0 || n <= 0) return CTextT();
    return CTextT(m_pData, n < GetLength() ? n : GetLength());
  }
  // count characters from start; count 0 means up to the end; cut at the end.
  CTextT Mid(int start, int count = 0) const {
    const int length = GetLength();
    if (m_nLength == 0 || start < 0 || start >= length || count < 0) return CTextT();
    if (count == 0 || count > length - start) count = length - start;
    return CTextT(m_pData + start, count);
  }
  // The last n characters (all of them when n is larger than the length).
  CTextT Right(int n) const {
    const int length = GetLength();
    if (m_nLength == 0 || n <= 0) return CTextT();
    if (n > length) n = length;
    return CTextT(m_pData + (length - n), n);
  }
  // From index from up to, not including, index to (cut to the length).
  CTextT Slice(int from, int to) const {
    const int length = GetLength();
    if (m_nLength == 0 || from < 0 || from >= length) return CTextT();
    if (to > length) to = length;
    if (to <= from) return CTextT();
    return CTextT(m_pData + from, to - from);
  }

  // ---- Trimming, case and order: in place; each returns the text. ----

  // White space is 9 to 13 and the space, as the C library's "C" locale has it.
  CTextT& TrimRight() {
    int length = GetLength();
    while (length > 0 && IsWhite(m_pData[length - 1])) {
      m_pData[--length] = 0;
      m_nLength -= kCharSize;
    }
    return *this;
  }
  CTextT& TrimLeft() {
    const int length = GetLength();
    int k = 0;
    while (k < length && IsWhite(m_pData[k])) ++k;
    if (k > 0) {
      std::memmove(m_pData, m_pData + k, static_cast<std::size_t>(length - k) * kCharSize);
      std::memset(m_pData + (length - k), 0, static_cast<std::size_t>(k) * kCharSize);
      m_nLength -= k * kCharSize;
    }
    return *this;
  }
  CTextT& Trim() {
    TrimRight();
    return TrimLeft();
  }
  // ASCII letters only; every other character is left alone.
  CTextT& MakeLower() {
    for (int i = 0; i < GetLength(); ++i) {
      if (m_pData[i] >= 'A' && m_pData[i] <= 'Z') m_pData[i] = static_cast<T>(m_pData[i] + 32);
    }
    return *this;
  }
  CTextT& MakeUpper() {
    for (int i = 0; i < GetLength(); ++i) {
      if (m_pData[i] >= 'a' && m_pData[i] <= 'z') m_pData[i] = static_cast<T>(m_pData[i] - 32);
    }
    return *this;
  }
  CTextT& MakeReverse() {
    const int length = GetLength();
    for (int i = 0; i < length / 2; ++i) {
      const T c = m_pData[i];
      m_pData[i] = m_pData[length - 1 - i];
      m_pData[length - 1 - i] = c;
    }
    return *this;
  }

  // ---- Search: -1 when there is nothing, when the text is empty or start is outside it. ----

  int Find(T ch, int start = 0) const {
    const int length = GetLength();
    if (start < 0) return -1;
    for (int i = start; i < length; ++i) {
      if (m_pData[i] == ch) return i;
    }
    return -1;
  }
  // An empty or NULL substring is never found.
  int Find(const T* sub, int start = 0) const {
    const int length = GetLength();
    if (sub == nullptr || start < 0) return -1;
    const int n = CLength(sub);
    if (n == 0) return -1;
    for (int i = start; i < length; ++i) {
      if (length - i < n) return -1;
      if (m_pData[i] == sub[0] && std::memcmp(m_pData + i, sub, static_cast<std::size_t>(n) * kCharSize) == 0) {
        return i;
      }
    }
    return -1;
  }
  int Find(const CTextT& sub, int start = 0) const { return Find(sub.m_pData, start); }
  int ReverseFind(T ch) const {
    for (int i = GetLength() - 1; i >= 0; --i) {
      if (m_pData[i] == ch) return i;
    }
    return -1;
  }
  // Where the last occurrence begins; an empty or NULL substring is never found, as with Find.
  int ReverseFind(const T* sub) const {
    if (sub == nullptr) return -1;
    const int n = CLength(sub);
    if (n == 0) return -1;
    for (int i = GetLength() - n; i >= 0; --i) {
      if (std::memcmp(m_pData + i, sub, static_cast<std::size_t>(n) * kCharSize) == 0) return i;
    }
    return -1;
  }
  int ReverseFind(const CTextT& sub) const { return ReverseFind(sub.m_pData); }
  // Occurrences at or after start; 0 when start is outside the text.
  int Count(T ch, int start = 0) const {
    int n = 0;
    if (start < 0) return 0;
    for (int i = start; i < GetLength(); ++i) {
      if (m_pData[i] == ch) ++n;
    }
    return n;
  }

  // ---- Editing in place. Indexes outside the text change nothing. ----

  // The character comes first, the index second.
  void SetAt(T ch, int index) {
    if (index >= 0 && index < GetLength()) m_pData[index] = ch;
  }
  // Before the character at index; index == length appends.
  void Insert(int index, T ch) {
    if (index < 0 || index > GetLength()) return;
    if (m_nLength + kCharSize >= m_nCapacity) Grow(std::int64_t{m_nLength} + m_nCapacity + kCharSize);
    InsertChars(index, &ch, 1);
  }
  void Insert(int index, const T* s) {
    if (s == nullptr || index < 0 || index > GetLength()) return;
    const int n = CLength(s);
    if (n == 0) return;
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
  void Insert(int index, const CTextT& s) { Insert(index, s.m_pData); }
  void Delete(int index) {
    const int length = GetLength();
    if (index < 0 || index >= length) return;
    std::memmove(m_pData + index, m_pData + index + 1, static_cast<std::size_t>(length - 1 - index) * kCharSize);
    m_pData[length - 1] = 0;
    m_nLength -= kCharSize;
  }
  // count characters from index, cut at the end.
  void Delete(int index, int count) {
    const int length = GetLength();
    if (index < 0 || index >= length || count <= 0) return;
    if (count > length - index) count = length - index;
    std::memmove(m_pData + index, m_pData + index + count,
                 static_cast<std::size_t>(length - index - count) * kCharSize);
    m_nLength -= count * kCharSize;
    std::memset(reinterpret_cast<char*>(m_pData) + m_nLength, 0,
                static_cast<std::size_t>(m_nCapacity - m_nLength) + kCharSize);
  }
  // Every occurrence of the character.
  void Remove(T ch) {
    const int length = GetLength();
    int kept = 0;
    for (int i = 0; i < length; ++i) {
      if (m_pData[i] != ch) m_pData[kept++] = m_pData[i];
    }
    if (kept == length) return;
    std::memset(m_pData + kept, 0, static_cast<std::size_t>(length - kept) * kCharSize);
    m_nLength = kept * kCharSize;
  }
  // The first occurrence of the substring only.
  void Remove(const T* sub) {
    const int at = Find(sub, 0);
    if (at >= 0) Delete(at, CLength(sub));
  }
  void Remove(const CTextT& sub) { Remove(sub.m_pData); }
  // Every occurrence; nothing when either character is zero.
  void Replace(T oldCh, T newCh) {
    if (oldCh == 0 || newCh == 0) return;
    for (int i = 0; i < GetLength(); ++i) {
      if (m_pData[i] == oldCh) m_pData[i] = newCh;
    }
  }
  // Every occurrence, from left to right; text put in is never searched again. A NULL new
  // substring counts as empty, so the occurrences are removed.
  void Replace(const T* oldSub, const T* newSub) {
    if (oldSub == nullptr || m_nLength == 0 || oldSub[0] == 0) return;
    Replace(CTextT(oldSub), CTextT(newSub));
  }
  void Replace(const CTextT& oldSub, const CTextT& newSub) {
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
      const int common = n < o ? n : o;
      std::memcpy(m_pData + at, to.m_pData, static_cast<std::size_t>(common) * kCharSize);
      if (n < o) {
        Delete(at + n, o - n);
      } else if (n > o) {
        InsertChars(at + o, to.m_pData + o, n - o);
      }
      at = Find(from, at + n);
    }
  }

  // ---- Splitting into a list. ----

  // The tokens between delimiter characters (any character of delims), empty ones included
  // unless skipEmpty; with appendDelimiter each token keeps the delimiter that ended it. The
  // text after the last delimiter is the last token.
  CTextListT<T> Tokenize(const CTextT& delims, bool skipEmpty = false, bool appendDelimiter = false) const;
  CTextListT<T> Tokenize(T delim, bool skipEmpty = false, bool appendDelimiter = false) const;
  CTextListT<T> Tokenize(const T* delims, bool skipEmpty = false, bool appendDelimiter = false) const;

  // The non-empty runs of non-delimiter characters, found with the platform tokenizer of this
  // width (so a tokenization of the same width that shares its position ends here). With
  // appendFollowing, each token gets the character that follows the token's last occurrence in
  // the whole text, if any.
  CTextListT<T> Split(const CTextT& delims, bool appendFollowing = false) const;
  CTextListT<T> Split(T delim, bool appendFollowing = false) const;
  CTextListT<T> Split(const T* delims, bool appendFollowing = false) const;

  // ---- Numbers and truth values; an empty text gives -1 (true for ToBool). ----

  // CTextA: the decimal integer at the start; CTextW: the same, as _wtol reads it.
  int ToInt() const {
    if (m_nLength == 0) return -1;
    if constexpr (kNarrow) {
      return plat::CrtAtol(m_pData);
    } else {
      return plat::_wtol(m_pData);
    }
  }
  // CTextA reads a floating-point number; CTextW reads only the integer part.
  float ToFloat() const {
    if (m_nLength == 0) return -1.0f;
    if constexpr (kNarrow) {
      return static_cast<float>(plat::CrtAtof(m_pData));
    } else {
      return static_cast<float>(plat::_wtol(m_pData));
    }
  }
  double ToDouble() const {
    if (m_nLength == 0) return -1.0;
    if constexpr (kNarrow) {
      return plat::CrtAtof(m_pData);
    } else {
      return static_cast<double>(plat::_wtol(m_pData));
    }
  }
  // False only for exactly "false", "False", "FALSE" or "0".
  bool ToBool() const {
    if (m_nLength == 0) return true;
    static constexpr T kFalse[][6] = {
        {'f', 'a', 'l', 's', 'e', 0}, {'F', 'a', 'l', 's', 'e', 0}, {'F', 'A', 'L', 'S', 'E', 0}, {'0', 0, 0, 0, 0, 0}};
    for (const auto& word : kFalse) {
      if (Compare(word) == 0) return false;
    }
    return true;
  }

  // Pads the number text in buf with '0' at the front to width characters, for the conversions
  // 'X', 'd', 'i', 'u' and 'x'; a sign is not treated specially. buf must hold width + 1
  // characters and be zero from the end of its text to position width. This text is untouched.
  static void ZeroPad(T conversion, int width, T* buf) {
    if (buf == nullptr) return;
    if (conversion != 'X' && conversion != 'd' && conversion != 'i' && conversion != 'u' && conversion != 'x') return;
    const int n = CLength(buf);
    if (n >= width) return;
    const int shift = width - n;
    for (int i = n - 1; i >= 0; --i) buf[i + shift] = buf[i];
    for (int i = 0; i < shift; ++i) buf[i] = '0';
  }

 private:
  static bool IsWhite(T c) {
    const auto u = static_cast<typename std::make_unsigned<T>::type>(c);
    return u == ' ' || (u >= 9 && u <= 13);
  }

  // A fresh zero-filled buffer of capacityBytes holding the text.
  void Grow(std::int64_t capacityBytes) {
    if (capacityBytes < 0 || capacityBytes > kMaxBytes) throw std::bad_alloc();
    T* fresh = Allocate(static_cast<int>(capacityBytes));
    std::memcpy(fresh, m_pData, static_cast<std::size_t>(m_nLength));
    ReleaseBuffer();
    m_pData = fresh;
    m_nCapacity = static_cast<int>(capacityBytes);
  }

  // Inserts n characters at index; the capacity must already hold them.
  void InsertChars(int index, const T* s, int n) {
    const int length = GetLength();
    std::memmove(m_pData + index + n, m_pData + index, static_cast<std::size_t>(length - index) * kCharSize);
    std::memcpy(m_pData + index, s, static_cast<std::size_t>(n) * kCharSize);
    m_nLength += n * kCharSize;
  }

  // A buffer of exactly nBytes holding the nBytes at p.
  void SetUpWith(const void* p, int nBytes) {
    if (nBytes < 0 || nBytes > kMaxBytes) throw std::bad_alloc();
    m_pData = Allocate(nBytes);
    if (nBytes > 0) std::memcpy(m_pData, p, static_cast<std::size_t>(nBytes));
    m_nLength = nBytes;
    m_nCapacity = nBytes;
    m_pConvBuf = nullptr;
    m_nConvLen = 0;
  }

  void SetUp(int nChars) {
    const int bytes = ByteSize(nChars < 0 ? 0 : nChars);
    Adopt(Allocate(bytes), bytes);
  }

  // An empty text in buffer, which holds capacityBytes and a terminator.
  void Adopt(T* buffer, int capacityBytes) {
    m_pData = buffer;
    m_nCapacity = capacityBytes;
    m_nLength = 0;
    m_pConvBuf = nullptr;
    m_nConvLen = 0;
  }

  // The bytes of nChars characters, computed in 64 bits; more than a text can hold throws
  // std::bad_alloc before anything is allocated.
  static int ByteSize(std::int64_t nChars) {
    const std::int64_t bytes = nChars * kCharSize;
    if (nChars < 0 || bytes > kMaxBytes) throw std::bad_alloc();
    return static_cast<int>(bytes);
  }

  // A zero-filled block for capacityBytes of text and one terminating character.
  static T* Allocate(int capacityBytes) {
    const std::size_t chars = (static_cast<std::size_t>(capacityBytes) + kCharSize - 1) / kCharSize + 1;
    if (plat::test::AllocationRefused(chars * sizeof(T))) throw std::bad_alloc();
    return new T[chars]();
  }

  void AppendBytes(const void* p, int n) {
    if (p == nullptr || n <= 0) return;
    if (n > kMaxBytes - m_nLength) throw std::bad_alloc();
    const int newLength = m_nLength + n;
    if (m_nCapacity < newLength) {
      T* fresh = Allocate(newLength);
      std::memcpy(fresh, m_pData, static_cast<std::size_t>(m_nLength));
      // Copied before the old buffer goes, so appending a text to itself works.
      std::memcpy(reinterpret_cast<char*>(fresh) + m_nLength, p, static_cast<std::size_t>(n));
      ReleaseBuffer();
      m_pData = fresh;
      m_nCapacity = newLength;
    } else {
      std::memmove(reinterpret_cast<char*>(m_pData) + m_nLength, p, static_cast<std::size_t>(n));
    }
    m_nLength = newLength;
    std::memset(reinterpret_cast<char*>(m_pData) + m_nLength, 0, kCharSize);
  }

  void ReleaseBuffer() {
    if (m_pData == nullptr) return;
    SecureZero(m_pData, static_cast<std::size_t>(m_nLength) + kCharSize);
    delete[] m_pData;
    m_pData = nullptr;
  }

  void ReleaseOther() {
    if (m_pConvBuf != nullptr) {
      SecureZero(m_pConvBuf, static_cast<std::size_t>(m_nConvLen) * sizeof(Other));
      delete[] m_pConvBuf;
      m_pConvBuf = nullptr;
    }
    m_nConvLen = 0;
  }

  bool PointsIntoBuffer(const T* s) const {
    const auto* begin = reinterpret_cast<const char*>(m_pData);
    const auto* at = reinterpret_cast<const char*>(s);
    return at >= begin && at <= begin + m_nCapacity;
  }

  int ConvertOther(plat::UINT codePage, int len, Other* out, int outSize) const {
    if constexpr (kNarrow) {
      return plat::MultiByteToWideChar(codePage, 0, m_pData, len, out, outSize);
    } else {
      return plat::WideCharToMultiByte(codePage, 0, m_pData, len, out, outSize, nullptr, nullptr);
    }
  }

  // The ANSI form of a CString in a new block (*size bytes, for the wipe). False on failure.
  static bool AnsiFromCString(const plat::CString& s, char** out, int* size) {
    const int count =
        plat::WideCharToMultiByte(plat::CP_ACP, 0, s.GetString(), s.GetLength(), nullptr, 0, nullptr, nullptr);
    if (count <= 0) return false;
    *size = count + 1;
    *out = NewStringA(count);
    const int m =
        plat::WideCharToMultiByte(plat::CP_ACP, 0, s.GetString(), s.GetLength(), *out, count, nullptr, nullptr);
    if (m <= 0) return false;
    (*out)[m] = 0;
    return true;
  }

  static void ReleaseTemp(char** tmp, int size) {
    void* p = *tmp;
    SecureDelete(&p, size);
    *tmp = nullptr;
  }

  static int CLength(const T* s) {
    int n = 0;
    while (s[n] != 0) ++n;
    return n;
  }

  static const T* EmptyString() {
    static constexpr T kEmpty[1] = {0};
    return kEmpty;
  }

  // strcmp / wcscmp, or with ASCII letters folded as _stricmp / _wcsicmp do in the C locale.
  static int CCompare(const T* a, const T* b, bool noCase) {
    using U = typename std::make_unsigned<T>::type;
    for (;; ++a, ++b) {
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

  int CompareChar(T ch, bool noCase) const {
    if (GetLength() != 1) return -1;
    const T one[2] = {ch, 0};
    return CCompare(m_pData, one, noCase);
  }

  int CompareCString(const plat::CString& s, bool noCase) const {
    if constexpr (kNarrow) {
      if (s.IsEmpty()) return CCompare(m_pData, EmptyString(), noCase);
      char* tmp = nullptr;
      int size = 0;
      const bool ok = AnsiFromCString(s, &tmp, &size);
      const int r = ok ? CCompare(m_pData, tmp, noCase) : -1;
      ReleaseTemp(&tmp, size);
      return r;
    } else {
      return CCompare(m_pData, s.GetString(), noCase);
    }
  }

  static void Decimal(int n, T (&out)[16]) {
    char digits[16] = {};
    long long v = n;
    const bool negative = v < 0;
    if (negative) v = -v;
    int i = 15;
    do {
      digits[--i] = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v != 0);
    if (negative) digits[--i] = '-';
    int k = 0;
    for (; digits[i]; ++i) out[k++] = static_cast<T>(digits[i]);
    for (; k < 16; ++k) out[k] = 0;
  }

  static bool FormatInto(T (&buf)[kFormatBuffer], const T* format, va_list args) {
    plat::HRESULT hr;
    if constexpr (kNarrow) {
      hr = plat::StringCchVPrintfA(buf, kFormatBuffer, format, args);
    } else {
      hr = plat::StringCchVPrintfW(buf, kFormatBuffer, format, args);
    }
    return hr == plat::S_OK || hr == plat::STRSAFE_E_INSUFFICIENT_BUFFER;
  }

  T* m_pData = nullptr;
  std::int32_t m_nLength = 0;
  std::int32_t m_nCapacity = 0;
  Other* m_pConvBuf = nullptr;
  std::int32_t m_nConvLen = 0;
  T m_chScratch = 0;
};

using CTextA = CTextT<char>;
using CTextW = CTextT<char16_t>;
