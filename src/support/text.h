// The library's own text string over 8-bit (CTextA) or 16-bit UTF-16 (CTextW) characters.
// Lengths and capacities are kept in bytes; the buffer grows to exactly the size needed; a zero
// character always follows the text and every byte behind it is zero; every buffer that held
// text is wiped before it is released.
//
// Copying or assigning a text takes all its bytes, zero characters inside included; appending
// one (Append, +=, the right operand of +) takes it up to its first zero character.
// NULL C strings count as empty; negative counts and out-of-range indexes change nothing.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

#include "platform/codepage.h"
#include "platform/cstring.h"
#include "platform/wformat.h"
#include "support/alloc.h"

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

  CTextT() { SetUp(16); }
  explicit CTextT(T ch) {
    SetUp(0);
    AppendChar(ch);
  }
  CTextT(const CTextT& other) {
    SetUp(0);
    AppendBytes(other.m_pData, other.m_nLength);
  }
  CTextT(const T* s) {  // NOLINT: implicit, like a C string
    SetUp(0);
    Append(s);
  }
  // The first count characters at p (in both widths count is in characters).
  CTextT(const T* p, int count) {
    SetUp(count > 0 && p != nullptr ? count : 0);
    if (p != nullptr && count > 0) AppendBytes(p, count * kCharSize);
  }
  CTextT(const plat::CString& s) {  // NOLINT
    SetUp(0);
    Append(s);
  }
  virtual ~CTextT() {
    ReleaseBuffer();
    ReleaseOther();
  }

  // A non-empty text gets a fresh empty buffer for n characters; an empty one is left as it is.
  void Reset(int n) {
    if (m_nLength == 0 || n < 0) return;
    ReleaseBuffer();
    ReleaseOther();
    SetUp(n);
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
    const int bytes = CLength(s) * kCharSize;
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
    if (s != nullptr) AppendBytes(s, CLength(s) * kCharSize);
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

 private:
  void SetUp(int nChars) {
    if (nChars < 0) nChars = 0;
    m_nCapacity = nChars * kCharSize;
    m_pData = Allocate(m_nCapacity);
    m_nLength = 0;
    m_pConvBuf = nullptr;
    m_nConvLen = 0;
  }

  // A zero-filled block for capacityBytes of text and one terminating character.
  static T* Allocate(int capacityBytes) {
    const std::size_t chars = (static_cast<std::size_t>(capacityBytes) + kCharSize - 1) / kCharSize + 1;
    return new T[chars]();
  }

  void AppendBytes(const void* p, int n) {
    if (p == nullptr || n <= 0) return;
    if (n > INT32_MAX - m_nLength - 2 * kCharSize) throw std::bad_alloc();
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
    const int count = plat::WideCharToMultiByte(plat::CP_ACP, 0, s.GetString(), s.GetLength(), nullptr, 0, nullptr,
                                                nullptr);
    if (count <= 0) return false;
    *size = count + 1;
    *out = NewStringA(count);
    const int m = plat::WideCharToMultiByte(plat::CP_ACP, 0, s.GetString(), s.GetLength(), *out, count, nullptr,
                                            nullptr);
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
  std::int32_t m_nCharSize = kCharSize;
  Other* m_pConvBuf = nullptr;
  std::int32_t m_nConvLen = 0;
  T m_chScratch = 0;
};

using CTextA = CTextT<char>;
using CTextW = CTextT<char16_t>;
