#include "support/string_utils.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "platform/charset.h"
#include "platform/cstr.h"
#include "support/alloc.h"

using namespace plat;

namespace {

constexpr int kTrimBuffer = 4000;
// The copy holds at most this many characters.
constexpr int kTrimCopy = 3998;

// Returned to callers by StrTrimRight and StrTrim, who must not free them and must copy a result
// they want to keep.
char g_trimA[kTrimBuffer];
WCHAR g_trimW[kTrimBuffer];

template <class C>
int Length(const C* s) {
  return static_cast<int>(plat::TextLength(s));
}

// Drops the sign, so a narrow character with byte value 0xE9 becomes 233 and not -23; the
// classification calls and DigitValue need a value that is not negative.
template <class C>
unsigned Code(C c) {
  return static_cast<typename std::make_unsigned<C>::type>(c);
}

bool IsSpaceA(char c) { return plat::_isctype(static_cast<int>(Code(c)), kCtypeSpace) != 0; }
bool IsSpaceW(WCHAR c) { return plat::CrtIswctype(c, kCtypeSpace) != 0; }
bool IsSpace(char c) { return IsSpaceA(c); }
bool IsSpace(WCHAR c) { return IsSpaceW(c); }

template <class C>
bool IsHex(C c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Spaces may stand anywhere, even inside a pair: "1 2" passes and later gives the one byte 0x12.
// An empty text has 0 digits, which is even, so it passes too.
template <class C>
bool HexString(const C* text) {
  int digits = 0;
  for (int i = 0, n = Length(text); i < n; ++i) {
    if (IsHex(text[i])) {
      ++digits;
    } else if (text[i] != ' ') {
      return false;
    }
  }
  return digits % 2 == 0;
}

// The value of one digit as the pairing takes it: x - 48 below 58, x - 55 otherwise, mod 256.
template <class C>
unsigned DigitValue(C x) {
  const unsigned u = Code(x);
  // '7' gives 55 - 48 = 7 and 'A' gives 65 - 55 = 10, but 'a' gives 97 - 55 = 42, which is 32 too
  // much; the masks in PairDigits remove that excess.
  return (u < 58 ? u - 48 : u - 55) & 0xFFu;
}

// Pairs the hex digits of a text that passed HexString; spaces between them are skipped.
template <class C>
int PairDigits(const C* text, char* buf) {
  int written = 0;
  // -1 means that no first digit is waiting; digit values lie in 0 to 255 and cannot be mistaken
  // for it.
  int pending = -1;
  for (const C* p = text; *p != 0; ++p) {
    if (*p == ' ') continue;
    if (pending < 0) {
      pending = static_cast<int>(DigitValue(*p));
      continue;
    }
    // For "aF" the first value 42 shifts to 0x2A0 and is masked to 0xA0, the second is 0x0F, and
    // the byte is 0xAF. Lower case therefore needs no branch of its own.
    const unsigned high = (static_cast<unsigned>(pending) << 4) & 0xFFu;
    const unsigned low = DigitValue(*p) & 0x0Fu;
    buf[written++] = static_cast<char>(high | low);
    pending = -1;
  }
  return written;
}

// Stores a new block in *out, which the caller has to release, and returns the bytes written. A
// rejected text returns 0 and leaves *out alone; an empty one also returns 0 but does store a
// block.
template <class C>
int HexToNewBlock(const C* text, char** out) {
  if (text == nullptr || out == nullptr || !HexString(text)) return 0;
  // Half the length is an upper bound, because spaces count in it: "1 2 3 4" has length 7 and asks
  // for 3 bytes, of which 2 are written.
  char* block = NewStringA(Length(text) / 2);
  *out = block;
  return PairDigits(text, block);
}

// The caller's buffer needs one byte for every two digits; no closing zero is added.
template <class C>
int HexToBuffer(const C* text, char* buf) {
  if (text == nullptr || buf == nullptr || !HexString(text)) return 0;
  return PairDigits(text, buf);
}

// One leading '-' is allowed, with letters as well. An empty text or a lone '-' passes, since the
// loop finds nothing to reject.
template <class C>
bool NumberText(const CTextT<C>& text, bool letters) {
  const int n = text.GetLength();
  int i = text.GetAt(0) == '-' ? 1 : 0;
  for (; i < n; ++i) {
    const int c = static_cast<int>(Code(text.GetAt(i)));
    const int mask = letters ? (kCtypeDigit | kCtypeAlpha) : kCtypeDigit;
    if (plat::_isctype(c, mask) == 0) return false;
  }
  return true;
}

ErrNo BoundedCopy(char* dst, std::size_t size, const char* src) { return plat::CrtStrcpyS(dst, size, src); }
ErrNo BoundedCopy(WCHAR* dst, std::size_t size, const WCHAR* src) { return plat::CrtWcscpyS(dst, size, src); }

template <class C>
C* TrimRightInto(const C* text, C (&buf)[kTrimBuffer]) {
  static constexpr C kEmpty[1] = {0};
  // The bound includes the closing zero: 3998 characters fit, while 3999 fail and are cut to the
  // first 3998. NULL is replaced by an empty text, which fits, so the memcpy below never sees a
  // NULL source.
  if (BoundedCopy(buf, kTrimCopy + 1, text != nullptr ? text : kEmpty) != 0) {
    // Too long for the buffer: its first characters are kept.
    std::memcpy(buf, text, static_cast<std::size_t>(kTrimCopy) * sizeof(C));
    buf[kTrimCopy] = 0;
  }
  const int copy = Length(buf);
  if (copy == 0) return buf;
  // The scan stops at index 0 without testing it, so a text of spaces alone keeps its first one.
  // That also keeps p + 1 within the copy.
  int p = copy - 1;
  while (p > 0 && IsSpace(buf[p])) --p;
  buf[p + 1] = 0;
  return buf;
}

// Returns a pointer into the caller's text, not a copy, so it is valid only as long as that text.
// A text with nothing but spaces comes back whole.
template <class C>
const C* TrimLeft(const C* text) {
  // Static, because its address is handed to the caller.
  static constexpr C kEmpty[1] = {0};
  if (text == nullptr) return kEmpty;
  for (const C* p = text; *p != 0; ++p) {
    if (!IsSpace(*p)) return p;
  }
  return text;
}

template <class C>
void RemoveAll(C* text, C c) {
  if (text == nullptr) return;
  C* const end = text + Length(text);
  C* to = text;
  // The write position never passes the read position, so no character is overwritten before it is
  // read. The text "a b c" becomes "abc" followed by two extra zeros.
  for (const C* from = text; from < end; ++from) {
    if (*from != c) *to++ = *from;
  }
  // The places given up read as terminators, as moving the rest left leaves them.
  while (to < end) *to++ = 0;
}

template <class C>
void ShiftCase(C* text, C from, C to) {
  if (text == nullptr) return;
  for (C* p = text; *p != 0; ++p) {
    // Covers the 26 unaccented letters only, whatever the locale: 'C' becomes 67 - 65 + 97 = 99,
    // which is 'c', and accented letters stay as they are.
    if (*p >= from && *p <= static_cast<C>(from + 25)) *p = static_cast<C>(*p - from + to);
  }
}

// Keeps count characters from start at the front and zeroes the rest of the old text.
void KeepRange(WCHAR* text, int length, int start, int count) {
  // The two ranges can overlap, hence memmove. For "abcdef" with start 2 and count 3 the front
  // becomes "cde" and the 3 places behind it are zeroed; the old terminator stays. Callers make
  // sure that start + count does not exceed length.
  std::memmove(text, text + start, static_cast<std::size_t>(count) * sizeof(WCHAR));
  std::memset(text + count, 0, static_cast<std::size_t>(length - count) * sizeof(WCHAR));
}

template <class C>
int FindFirst(const C* text, C c) {
  if (text == nullptr) return -1;
  // The loop ends at the terminator before comparing it, so a search for the zero character gives
  // -1.
  for (int i = 0; text[i] != 0; ++i) {
    if (text[i] == c) return i;
  }
  return -1;
}

// The decimal text of value with '0' in front up to digits characters.
std::u16string PaddedDecimal(int value, int digits) {
  const std::string d = std::to_string(value);
  std::u16string s;
  // A '-' counts as one of the characters and ends up behind the padding: -5 in 4 characters is
  // "00-5". A number longer than digits is kept whole.
  if (digits > static_cast<int>(d.size())) s.assign(static_cast<std::size_t>(digits) - d.size(), u'0');
  for (char c : d) s += static_cast<char16_t>(c);
  return s;
}

}  // namespace

bool IsHexString(const WCHAR* text) { return HexString(text); }
bool IsHexString(const char* text) { return HexString(text); }

// Unlike IsHexString, this accepts an odd number of digits and takes spaces only on request.
bool IsHexDigits(const WCHAR* text, bool allowSpace) {
  for (int i = 0, n = Length(text); i < n; ++i) {
    if (!IsHex(text[i]) && !(allowSpace && text[i] == u' ')) return false;
  }
  return true;
}

bool IsHexWord(const WCHAR* text) { return Length(text) == 4 && HexString(text); }
bool IsHexWord(CTextW text) { return text.GetLength() == 4 && HexString(text.GetBuffer()); }

bool IsNumber(CTextA text) { return NumberText(text, false); }
bool IsNumber(CTextW text) { return NumberText(text, false); }
bool IsAlphaNumeric(CTextA text) { return NumberText(text, true); }
bool IsAlphaNumeric(CTextW text) { return NumberText(text, true); }

// Returns the bytes written, 0 for an empty text or when measuring fails, and -1 when the buffer
// is NULL or too small or the conversion fails. The buffer is zeroed first, so it holds an empty
// text on any return before the second conversion call.
int UnicodeToMultiByteBuffer(const WCHAR* text, char* buf, int size, UINT codePage) {
  if (buf != nullptr && size > 0) std::memset(buf, 0, static_cast<std::size_t>(size));
  const int length = Length(text);
  if (length == 0) return 0;
  // Measured first, because one character can need several bytes, as in UTF-8.
  const int count = WideCharToMultiByte(codePage, 0, text, length, nullptr, 0, nullptr, nullptr);
  if (count <= 0) return 0;
  // A count equal to size is refused too, since the closing zero needs a place: 8 bytes need a
  // size of 9.
  if (buf == nullptr || count >= size) return -1;
  const int m = WideCharToMultiByte(codePage, 0, text, length, buf, count, nullptr, nullptr);
  if (m <= 0) return -1;
  buf[m] = 0;
  return m;
}

// The mirror of UnicodeToMultiByteBuffer with the same results, but size and the returned count
// are in wide characters, not bytes.
int MultiByteToUnicodeBuffer(const char* text, WCHAR* buf, int size, UINT codePage) {
  if (buf != nullptr && size > 0) std::memset(buf, 0, static_cast<std::size_t>(size) * sizeof(WCHAR));
  const int length = Length(text);
  if (length == 0) return 0;
  const int count = MultiByteToWideChar(codePage, 0, text, length, nullptr, 0);
  if (count <= 0) return 0;
  if (buf == nullptr || count >= size) return -1;
  const int m = MultiByteToWideChar(codePage, 0, text, length, buf, count);
  if (m <= 0) return -1;
  buf[m] = 0;
  return m;
}

char* StrTrimRight(const char* text) { return TrimRightInto(text, g_trimA); }
WCHAR* StrTrimRight(const WCHAR* text) { return TrimRightInto(text, g_trimW); }
const char* StrTrimLeft(const char* text) { return TrimLeft(text); }
const WCHAR* StrTrimLeft(const WCHAR* text) { return TrimLeft(text); }
// Trimming the left first only moves the pointer, so leading spaces do not use up the 3998
// characters the right trim can copy.
char* StrTrim(const char* text) { return StrTrimRight(StrTrimLeft(text)); }
WCHAR* StrTrim(const WCHAR* text) { return StrTrimRight(StrTrimLeft(text)); }

void RemoveSpaces(char* text) { RemoveAll(text, ' '); }
void RemoveSpaces(WCHAR* text) { RemoveAll(text, u' '); }

char* StrToLower(char* text) {
  ShiftCase(text, 'A', 'a');
  return text;
}
void StrToLower(WCHAR* text) { ShiftCase(text, u'A', u'a'); }
char* StrToUpper(char* text) {
  ShiftCase(text, 'a', 'A');
  return text;
}
void StrToUpper(WCHAR* text) { ShiftCase(text, u'a', u'A'); }

// The text is shortened in place. An n of 0 empties it; a negative n, or one not below the length,
// leaves it unchanged.
void StrLeft(WCHAR* text, int n) {
  const int length = Length(text);
  if (length == 0 || n < 0 || n >= length) return;
  KeepRange(text, length, 0, n);
}

// An n equal to or above the length leaves the whole text in place; it does not empty it.
void StrDropLeft(WCHAR* text, int n) {
  const int length = Length(text);
  if (length == 0 || n < 0 || n >= length) return;
  KeepRange(text, length, n, length - n);
}

void StrMid(WCHAR* text, int start, int count) {
  const int length = Length(text);
  if (length == 0 || start < 0 || start >= length || count < 0) return;
  // Compared with length - start, because start + count could overflow for a large count.
  if (count > length - start) count = length - start;
  KeepRange(text, length, start, count);
}

void StrRight(WCHAR* text, int n) {
  const int length = Length(text);
  if (length == 0 || n < 0 || n >= length) return;
  // For "abcdef" and n = 2 the kept range starts at 4 and gives "ef".
  KeepRange(text, length, length - n, n);
}

int CountChar(const WCHAR* text, WCHAR c) {
  // -1 tells a NULL text from one that does not contain the character, which gives 0.
  if (text == nullptr) return -1;
  int n = 0;
  for (const WCHAR* p = text; *p != 0; ++p) {
    if (*p == c) ++n;
  }
  return n;
}

int FindChar(const char* text, char c) { return FindFirst(text, c); }
int FindChar(const WCHAR* text, WCHAR c) { return FindFirst(text, c); }

int ReverseFindChar(const WCHAR* text, WCHAR c) {
  if (text == nullptr || c == 0) return -1;
  for (int i = Length(text) - 1; i >= 0; --i) {
    if (text[i] == c) return i;
  }
  return -1;
}

int HexToBytes(const WCHAR* text, char** out) { return HexToNewBlock(text, out); }
int HexToBytes(const WCHAR* text, char* buf) { return HexToBuffer(text, buf); }
int HexToBytes(const char* text, char** out) { return HexToNewBlock(text, out); }
int HexToBytes(const char* text, char* buf) { return HexToBuffer(text, buf); }

// Appends to out without clearing it. With space set, a space follows the last byte as well: 0x1A,
// 0x2B in upper case gives "1A 2B ".
void BytesToHex(const BYTE* data, int len, CString& out, bool upper, bool space) {
  if (data == nullptr) return;
  static constexpr char kUpper[] = "0123456789ABCDEF";
  static constexpr char kLower[] = "0123456789abcdef";
  const char* digits = upper ? kUpper : kLower;
  for (int i = 0; i < len; ++i) {
    out += static_cast<WCHAR>(digits[data[i] >> 4]);
    out += static_cast<WCHAR>(digits[data[i] & 0x0F]);
    if (space) out += u' ';
  }
}

// Reads packed decimal by way of its hex text: the bytes 0x12, 0x34 become "1234" and then 1234. A
// nibble of A to F fails the number check and leaves *value at -1. With no data the text is empty,
// passes the check and gives 0.
void BCDToInt(const BYTE* data, int len, int* value) {
  if (value == nullptr) return;
  *value = -1;
  CString text;
  BytesToHex(data, len, text, false, false);
  if (IsNumber(CTextW(text.GetString()))) *value = plat::_wtol(text.GetString());
}

void IntToBCD(int value, char** out, int digits) {
  if (out == nullptr) return;
  std::u16string text = PaddedDecimal(value, digits);
  // Two digits fill a byte, so an odd count gets one more zero: 123 in 3 digits becomes "0123" and
  // the bytes 0x01, 0x23. A '-' from a negative value fails the hex check in HexToBytes, and *out
  // then stays as it was.
  if (text.size() % 2 != 0) text.insert(text.begin(), u'0');
  HexToBytes(text.c_str(), out);
}

// Gives one character per digit, where IntToBCD packs two into a byte: 42 in 4 digits is the text
// "0042". The third parameter is not used, and the result is 0 on both paths, so it says nothing
// about the conversion.
int IntToDigits(int value, char** out, int, int digits) {
  if (out == nullptr) return 0;
  UnicodeToMultiByte(PaddedDecimal(value, digits).c_str(), out, CP_ACP);
  return 0;
}

// Writes four characters per byte: 0x3F becomes "030F" in upper case. Bad arguments return 0 and
// leave *out alone.
int BytesToUnpackedHex(const BYTE* data, int len, char** out, bool upper) {
  if (data == nullptr || out == nullptr || len <= 0) return 0;
  static constexpr char16_t kUpper[] = u"0123456789ABCDEF";
  static constexpr char16_t kLower[] = u"0123456789abcdef";
  const char16_t* digits = upper ? kUpper : kLower;
  std::u16string text;
  text.reserve(static_cast<std::size_t>(len) * 4);
  for (int i = 0; i < len; ++i) {
    // "%02X" of each nibble: a zero, then the nibble's digit.
    text += u'0';
    text += digits[data[i] >> 4];
    text += u'0';
    text += digits[data[i] & 0x0F];
  }
  return UnicodeToMultiByte(text.c_str(), out, CP_ACP);
}

// *value is input as well as output: it is added in ahead of the first digit, so it must be 0 to
// get the plain number. From 0, the digits "12" take v to 10 and then 120, and the final division
// gives 12. After a non-digit the result is -1 and *value holds ten times the number so far, 10
// for "1x".
int DigitsToInt(const BYTE* data, int len, int* value) {
  if (value == nullptr) return -1;
  if (data == nullptr) len = 0;
  // Kept ten times the number, as the digits are added; 64 bits and a saturation keep the
  // arithmetic defined for any input.
  std::int64_t v = *value;
  for (int i = 0; i < len; ++i) {
    if (plat::_isctype(data[i], kCtypeDigit) == 0) return -1;
    v = (v + (data[i] - '0')) * 10;
    // Both limits are scaled by ten like v: 2147483647 makes v exactly 21474836470 and passes,
    // while 2147483648 exceeds it, saturates *value and returns -1. The check also keeps v small
    // enough for the next multiplication.
    if (v > std::int64_t{INT32_MAX} * 10 || v < std::int64_t{INT32_MIN} * 10) {
      *value = v > 0 ? INT32_MAX : INT32_MIN;
      return -1;
    }
    *value = v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int>(v);
  }
  *value = static_cast<int>(v / 10);
  return 0;
}

// The leading :: in these forwarders is essential: without it the name would resolve to the member
// itself and the call would recurse.
void CStrUtil::FreeAndNull(void** p) { ::FreeAndNull(p); }
void CStrUtil::SecureDelete(void** p, int n) { ::SecureDelete(p, n); }
void CStrUtil::SecureDeleteStringA(char** p) { ::SecureDeleteStringA(p); }
void CStrUtil::SecureDeleteStringW(WCHAR** p) { ::SecureDeleteStringW(p); }
void CStrUtil::IntToBCD(int value, char** out, int digits) { ::IntToBCD(value, out, digits); }
int CStrUtil::HexToBytes(const WCHAR* text, char** out) { return ::HexToBytes(text, out); }
int CStrUtil::HexToBytes(const WCHAR* text, char* buf) { return ::HexToBytes(text, buf); }
int CStrUtil::HexToBytes(const char* text, char** out) { return ::HexToBytes(text, out); }
int CStrUtil::HexToBytes(const char* text, char* buf) { return ::HexToBytes(text, buf); }
void CStrUtil::BCDToInt(const BYTE* data, int len, int* value) { ::BCDToInt(data, len, value); }
int CStrUtil::DigitsToInt(const BYTE* data, int len, int* value) { return ::DigitsToInt(data, len, value); }
int CStrUtil::IntToDigits(int value, char** out, int unused, int digits) {
  return ::IntToDigits(value, out, unused, digits);
}
int CStrUtil::BytesToUnpackedHex(const BYTE* data, int len, char** out, bool upper) {
  return ::BytesToUnpackedHex(data, len, out, upper);
}
bool CStrUtil::IsHexString(const WCHAR* text) { return ::IsHexString(text); }
int CStrUtil::UnicodeToMultiByteBuffer(const WCHAR* text, char* buf, int size, UINT codePage) {
  return ::UnicodeToMultiByteBuffer(text, buf, size, codePage);
}
int CStrUtil::MultiByteToUnicodeBuffer(const char* text, WCHAR* buf, int size, UINT codePage) {
  return ::MultiByteToUnicodeBuffer(text, buf, size, codePage);
}
int CStrUtil::UnicodeToMultiByte(const WCHAR* text, char** out, UINT codePage) {
  return ::UnicodeToMultiByte(text, out, codePage);
}
int CStrUtil::MultiByteToUnicode(const char* text, WCHAR** out, UINT codePage) {
  return ::MultiByteToUnicode(text, out, codePage);
}
WCHAR* CStrUtil::StrTrimRight(const WCHAR* text) { return ::StrTrimRight(text); }
const WCHAR* CStrUtil::StrTrimLeft(const WCHAR* text) { return ::StrTrimLeft(text); }
WCHAR* CStrUtil::StrTrim(const WCHAR* text) { return ::StrTrim(text); }
void CStrUtil::RemoveSpaces(WCHAR* text) { ::RemoveSpaces(text); }
void CStrUtil::StrToLower(WCHAR* text) { ::StrToLower(text); }
void CStrUtil::StrToUpper(WCHAR* text) { ::StrToUpper(text); }
void CStrUtil::BytesToHex(const BYTE* data, int len, CString& out, bool upper) {
  ::BytesToHex(data, len, out, upper, false);
}
bool CStrUtil::IsHexWord(const WCHAR* text) { return ::IsHexWord(text); }
bool CStrUtil::IsHexWord(CTextW text) { return ::IsHexWord(text); }
// Takes a pointer, unlike the free IsNumber, so the text object is built here.
bool CStrUtil::IsNumber(const WCHAR* text) { return ::IsNumber(CTextW(text)); }
