/*
 * Copies, classifies, parses and splits narrow and 16-bit text. The copy, integer and token logic
 * is written once as templates, and the exported functions pick the character type. Classes tells
 * both number parsers what white space is, so the host's locale has no say. CrtStrtok and
 * CrtWcstok hand Tokenize a position kept per thread; the re-entrant forms hand it the caller's
 * own.
 */
#include "platform/cstr.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace plat {

namespace {

template <class C>
ErrNo CopyBounded(C* dst, std::size_t size, const C* src) {
  if (dst == nullptr || size == 0) return kEINVAL;
  if (src == nullptr) {
    dst[0] = 0;
    return kEINVAL;
  }
  const std::size_t n = TextLength(src);
  // The terminator needs room too: with size 4, "abc" fits, while "abcd" gives kERANGE and an
  // empty dst.
  if (n >= size) {
    dst[0] = 0;
    return kERANGE;
  }
  // memmove allows src and dst to overlap; the extra unit carries the terminator.
  std::memmove(dst, src, (n + 1) * sizeof(C));
  return 0;
}

// The "C" locale classes of one byte value.
int Classes(int c) {
  if (c < 0 || c > 255) return 0;
  int m = 0;
  if (c >= 'A' && c <= 'Z') m |= kCtypeUpper | 0x100;
  if (c >= 'a' && c <= 'z') m |= kCtypeLower | 0x100;
  if (c >= '0' && c <= '9') m |= kCtypeDigit;
  if ((c >= 9 && c <= 13) || c == ' ') m |= kCtypeSpace;
  if (c == ' ' || c == '\t') m |= kCtypeBlank;
  if (c < 32 || c == 127) m |= kCtypeControl;
  // Reads the letter and digit bits back from m, so it must come after the lines that set them.
  if (c > 32 && c < 127 && !(m & (kCtypeUpper | kCtypeLower | kCtypeDigit))) m |= kCtypePunct;
  if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')) m |= kCtypeHex;
  return m;
}

template <class C>
std::int32_t ParseDecimal(const C* s) {
  if (s == nullptr) return 0;
  while (Classes(static_cast<int>(static_cast<std::make_unsigned_t<C>>(*s))) & kCtypeSpace) ++s;
  bool negative = false;
  if (*s == '+' || *s == '-') negative = *s++ == '-';
  std::int64_t v = 0;
  for (; *s >= '0' && *s <= '9'; ++s) {
    v = v * 10 + (*s - '0');
    // Clamping at each digit keeps v far from 64-bit overflow however long the number is. The
    // limit is 2147483648, one above INT32_MAX, so that "-2147483648" comes out exact; without the
    // minus sign the check below lowers it to 2147483647.
    if (v > INT32_MAX + std::int64_t{1}) v = INT32_MAX + std::int64_t{1};
  }
  if (negative) v = -v;
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<std::int32_t>(v);
}

template <class C>
bool IsDelim(C c, const C* delims) {
  for (; *delims != 0; ++delims) {
    if (*delims == c) return true;
  }
  return false;
}

template <class C>
C* Tokenize(C* text, const C* delims, C** context) {
  // With no delimiters, the whole remaining text is one token.
  static constexpr C kNone[1] = {0};
  if (delims == nullptr) delims = kNone;
  C* p = text != nullptr ? text : *context;
  if (p == nullptr) return nullptr;
  while (*p != 0 && IsDelim(*p, delims)) ++p;
  if (*p == 0) {
    // Forgotten at the end, so a later continuation never reads a text its owner has freed.
    *context = nullptr;
    return nullptr;
  }
  C* token = p;
  while (*p != 0 && !IsDelim(*p, delims)) ++p;
  // Steps past the zero just written, or stays on the text's own terminator. For "a,,b" split at
  // ',', the first call returns "a" and saves the second comma, the next skips it and returns "b",
  // and the third finds the terminator and returns NULL.
  if (*p != 0) *p++ = 0;
  *context = p;
  return token;
}

thread_local char* g_narrowPosition = nullptr;
thread_local WCHAR* g_widePosition = nullptr;

}  // namespace

ErrNo CrtStrcpyS(char* dst, std::size_t size, const char* src) { return CopyBounded(dst, size, src); }
ErrNo CrtWcscpyS(WCHAR* dst, std::size_t size, const WCHAR* src) { return CopyBounded(dst, size, src); }

int _isctype(int c, int mask) { return Classes(c) & mask; }
int CrtIswctype(WCHAR c, int mask) { return Classes(c) & mask; }

std::int32_t CrtAtol(const char* text) { return ParseDecimal(text); }
std::int32_t _wtol(const WCHAR* text) { return ParseDecimal(text); }

double CrtAtof(const char* text) {
  if (text == nullptr) return 0.0;
  const char* s = text;
  while (Classes(static_cast<unsigned char>(*s)) & kCtypeSpace) ++s;
  // from_chars knows neither a leading '+' nor white space; it never depends on the locale.
  bool negative = false;
  if (*s == '+' || *s == '-') negative = *s++ == '-';
  // from_chars accepts a minus sign itself, so without this check "+-5" would be read as -5
  // instead of 0.0.
  if (*s == '+' || *s == '-') return 0.0;
  double v = 0.0;
  const auto r = std::from_chars(s, s + std::strlen(s), v, std::chars_format::general);
  if (r.ec == std::errc::invalid_argument) return 0.0;
  // Out of range: from_chars leaves v alone; the C runtime gives the overflowed or underflowed
  // value, which std::strtod of the same digits would give too.
  if (r.ec == std::errc::result_out_of_range) {
    bool big = false;
    for (const char* q = s; q < r.ptr; ++q) {
      if (*q == 'e' || *q == 'E') {
        big = q[1] != '-';
        break;
      }
      if (*q >= '1' && *q <= '9') big = true;
    }
    v = big ? HUGE_VAL : 0.0;
  }
  // The sign is applied last, so "-0" gives negative zero.
  return negative ? -v : v;
}

char* CrtStrtok(char* text, const char* delims) { return Tokenize(text, delims, &g_narrowPosition); }
WCHAR* CrtWcstok(WCHAR* text, const WCHAR* delims) { return Tokenize(text, delims, &g_widePosition); }
char* CrtStrtokS(char* text, const char* delims, char** context) {
  return context ? Tokenize(text, delims, context) : nullptr;
}
WCHAR* CrtWcstokS(WCHAR* text, const WCHAR* delims, WCHAR** context) {
  return context ? Tokenize(text, delims, context) : nullptr;
}

}  // namespace plat
