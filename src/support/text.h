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
//
// Only the two widths exist, so the members are defined in a file for each job and instantiated
// there for both: text.cpp (reset, growth, assignment, copies, comparison), text_convert.cpp
// (CString and the other width), text_format.cpp (formatting), text_number.cpp (numbers and
// truth values), text_edit.cpp (substrings, trimming, case, search, editing) and text_split.cpp
// (Tokenize and Split; their callers include support/text_list.h). Inline here: what runs in
// callers' loops (length, buffer, indexing), one-line forwarders, and the storage core below the
// class (construction, the core append, release).
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

#include "platform/cstring.h"
#include "platform/seams.h"
#include "platform/wintypes.h"
// CopyAlloc hands out blocks that SecureDeleteStringA / SecureDeleteStringW release.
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
  CTextT(const plat::CString& s);  // NOLINT
  virtual ~CTextT() {
    ReleaseBuffer();
    ReleaseOther();
  }

  // A non-empty text gets a fresh empty buffer for n characters; an empty one is left as it is.
  // The new buffer comes first, so a refused size or a failed allocation leaves the text as it was.
  void Reset(int n);
  void Empty() { Reset(64); }

  CTextT& operator=(T ch);
  CTextT& operator=(const T* s);
  CTextT& operator=(const CTextT& other);
  CTextT& operator=(const plat::CString& s);

  // The core append: n bytes from p.
  void Append(const void* p, int nBytes) { AppendBytes(p, nBytes); }
  void Append(const T* s) {
    if (s != nullptr) AppendBytes(s, ByteSize(CLength(s)));
  }
  void Append(const CTextT& other) { Append(other.m_pData); }
  void Append(const plat::CString& s);
  void AppendChar(T ch) { AppendBytes(&ch, kCharSize); }
  // One byte; only the 8-bit text offers it, so a 16-bit text never holds half a character.
  template <class U = T, typename std::enable_if<std::is_same<U, char>::value, int>::type = 0>
  void AppendByte(char b) {
    AppendBytes(&b, 1);
  }
  // All bytes of this text appended to other; returns this text's length in characters.
  int AppendTo(CTextT& other) const;
  int AppendTo(CTextT* other) const { return other ? AppendTo(*other) : 0; }

  // The decimal text of n.
  CTextT& operator+=(int n);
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
  void FormatV(const T* format, va_list args);
  void Format(const T* format, ...);
  void AppendFormat(const T* format, ...);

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
  int CopyTo(void* dst, int nBytes) const;
  // Copies the text into *p, allocating a zero-filled block of length + 1 characters when *p is
  // NULL (release it with SecureDeleteStringA / SecureDeleteStringW). Empty: returns 0, *p kept.
  int CopyAlloc(T** p) const;
  CTextT Duplicate() const { return CTextT(*this); }

  // At most the first 1024 characters; CTextA converts from the ANSI code page.
  plat::CString ToCString() const;
  // The text in the other width with the given code page, owned by this text and valid until
  // the next call, a Reset of a non-empty text, or destruction. NULL when conversion fails.
  Other* GetOtherWidth(plat::UINT codePage);

  // ---- Substrings: each returns a new text and leaves this one alone. ----

  // The first n characters (all of them when n is larger than the length).
  CTextT Left(int n) const;
  // count characters from start; count 0 means up to the end; cut at the end.
  CTextT Mid(int start, int count = 0) const;
  // The last n characters (all of them when n is larger than the length).
  CTextT Right(int n) const;
  // From index from up to, not including, index to (cut to the length).
  CTextT Slice(int from, int to) const;

  // ---- Trimming, case and order: in place; each returns the text. ----

  // White space is 9 to 13 and the space, as the C library's "C" locale has it.
  CTextT& TrimRight();
  CTextT& TrimLeft();
  CTextT& Trim();
  // ASCII letters only; every other character is left alone.
  CTextT& MakeLower();
  CTextT& MakeUpper();
  CTextT& MakeReverse();

  // ---- Search: -1 when there is nothing, when the text is empty or start is outside it. ----

  int Find(T ch, int start = 0) const;
  // An empty or NULL substring is never found.
  int Find(const T* sub, int start = 0) const;
  int Find(const CTextT& sub, int start = 0) const { return Find(sub.m_pData, start); }
  int ReverseFind(T ch) const;
  // Where the last occurrence begins; an empty or NULL substring is never found, as with Find.
  int ReverseFind(const T* sub) const;
  int ReverseFind(const CTextT& sub) const { return ReverseFind(sub.m_pData); }
  // Occurrences at or after start; 0 when start is outside the text.
  int Count(T ch, int start = 0) const;

  // ---- Editing in place. Indexes outside the text change nothing. ----

  // The character comes first, the index second.
  void SetAt(T ch, int index);
  // Before the character at index; index == length appends.
  void Insert(int index, T ch);
  void Insert(int index, const T* s);
  void Insert(int index, const CTextT& s) { Insert(index, s.m_pData); }
  void Delete(int index);
  // count characters from index, cut at the end.
  void Delete(int index, int count);
  // Every occurrence of the character.
  void Remove(T ch);
  // The first occurrence of the substring only.
  void Remove(const T* sub);
  void Remove(const CTextT& sub) { Remove(sub.m_pData); }
  // Every occurrence; nothing when either character is zero.
  void Replace(T oldCh, T newCh);
  // Every occurrence, from left to right; text put in is never searched again. A NULL new
  // substring counts as empty, so the occurrences are removed.
  void Replace(const T* oldSub, const T* newSub);
  void Replace(const CTextT& oldSub, const CTextT& newSub);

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
  int ToInt() const;
  // CTextA reads a floating-point number; CTextW reads only the integer part.
  float ToFloat() const;
  double ToDouble() const;
  // False only for exactly "false", "False", "FALSE" or "0".
  bool ToBool() const;

  // Pads the number text in buf with '0' at the front to width characters, for the conversions
  // 'X', 'd', 'i', 'u' and 'x'; a sign is not treated specially. buf must hold width + 1
  // characters and be zero from the end of its text to position width. This text is untouched.
  static void ZeroPad(T conversion, int width, T* buf);

 private:
  // Storage: inline below the class, Grow in text.cpp.
  // A buffer of exactly nBytes holding the nBytes at p.
  void SetUpWith(const void* p, int nBytes);
  void SetUp(int nChars);
  // An empty text in buffer, which holds capacityBytes and a terminator.
  void Adopt(T* buffer, int capacityBytes);
  // The bytes of nChars characters, computed in 64 bits; more than a text can hold throws
  // std::bad_alloc before anything is allocated.
  static int ByteSize(std::int64_t nChars);
  // A zero-filled block for capacityBytes of text and one terminating character.
  static T* Allocate(int capacityBytes);
  // A fresh zero-filled buffer of capacityBytes holding the text.
  void Grow(std::int64_t capacityBytes);
  void AppendBytes(const void* p, int n);
  void ReleaseBuffer();
  void ReleaseOther();

  // strcmp / wcscmp, or with ASCII letters folded as _stricmp / _wcsicmp do in the C locale.
  static int CCompare(const T* a, const T* b, bool noCase);
  int CompareChar(T ch, bool noCase) const;
  // CTextA compares with the string's ANSI form (text_convert.cpp).
  int CompareCString(const plat::CString& s, bool noCase) const;

  // Inserts n characters at index; the capacity must already hold them (text_edit.cpp).
  void InsertChars(int index, const T* s, int n);

  bool PointsIntoBuffer(const T* s) const {
    const auto* begin = reinterpret_cast<const char*>(m_pData);
    const auto* at = reinterpret_cast<const char*>(s);
    return at >= begin && at <= begin + m_nCapacity;
  }

  // Saturates: a text too long for an int is then refused by the size check, never wrapped.
  static int CLength(const T* s) {
    const std::size_t n = plat::TextLength(s);
    return n > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(n);
  }

  static const T* EmptyString() {
    static constexpr T kEmpty[1] = {0};
    return kEmpty;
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

// The storage core, inline because every text made, copied, appended or released goes through it.

template <class T>
inline void CTextT<T>::SetUpWith(const void* p, int nBytes) {
  if (nBytes < 0 || nBytes > kMaxBytes) throw std::bad_alloc();
  m_pData = Allocate(nBytes);
  if (nBytes > 0) std::memcpy(m_pData, p, static_cast<std::size_t>(nBytes));
  m_nLength = nBytes;
  m_nCapacity = nBytes;
  m_pConvBuf = nullptr;
  m_nConvLen = 0;
}

template <class T>
inline void CTextT<T>::SetUp(int nChars) {
  const int bytes = ByteSize(nChars < 0 ? 0 : nChars);
  Adopt(Allocate(bytes), bytes);
}

template <class T>
inline void CTextT<T>::Adopt(T* buffer, int capacityBytes) {
  m_pData = buffer;
  m_nCapacity = capacityBytes;
  m_nLength = 0;
  m_pConvBuf = nullptr;
  m_nConvLen = 0;
}

template <class T>
inline int CTextT<T>::ByteSize(std::int64_t nChars) {
  const std::int64_t bytes = nChars * kCharSize;
  if (nChars < 0 || bytes > kMaxBytes) throw std::bad_alloc();
  return static_cast<int>(bytes);
}

template <class T>
inline T* CTextT<T>::Allocate(int capacityBytes) {
  const std::size_t chars = (static_cast<std::size_t>(capacityBytes) + kCharSize - 1) / kCharSize + 1;
  if (plat::test::AllocationRefused(chars * sizeof(T))) throw std::bad_alloc();
  return new T[chars]();
}

template <class T>
inline void CTextT<T>::AppendBytes(const void* p, int n) {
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

template <class T>
inline void CTextT<T>::ReleaseBuffer() {
  if (m_pData == nullptr) return;
  SecureZero(m_pData, static_cast<std::size_t>(m_nLength) + kCharSize);
  delete[] m_pData;
  m_pData = nullptr;
}

template <class T>
inline void CTextT<T>::ReleaseOther() {
  if (m_pConvBuf != nullptr) {
    SecureZero(m_pConvBuf, static_cast<std::size_t>(m_nConvLen) * sizeof(Other));
    delete[] m_pConvBuf;
    m_pConvBuf = nullptr;
  }
  m_nConvLen = 0;
}
