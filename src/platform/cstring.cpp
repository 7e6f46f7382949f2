/*
 * Implements CString's searching, slicing, trimming, comparing and formatting on top of one
 * std::u16string. Signed positions and counts are checked before they become unsigned, so
 * out-of-range ones give -1 or an empty or shortened string, not an exception. Slices are new
 * strings, while the trims change the object and return it for chaining.
 */
#include "platform/cstring.h"

#include <new>

#include "platform/seams.h"
#include "platform/wformat.h"

namespace plat {
namespace {
bool IsSpace(WCHAR c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f'; }
}  // namespace

std::u16string CString::Copy(const WCHAR* s) {
  if (s == nullptr) return {};
  const std::size_t length = std::char_traits<WCHAR>::length(s);
  // Asks for the size in bytes with the terminator: three characters ask for 8.
  if (test::AllocationRefused((length + 1) * sizeof(WCHAR))) throw std::bad_alloc();
  return std::u16string(s, length);
}

int CString::Find(WCHAR ch, int start) const {
  if (start < 0 || start >= GetLength()) return -1;
  const auto pos = s_.find(ch, static_cast<std::size_t>(start));
  return pos == std::u16string::npos ? -1 : static_cast<int>(pos);
}

int CString::Find(const WCHAR* sub, int start) const {
  // Unlike the single-character search, start may equal the length, where an empty sub still
  // matches.
  if (sub == nullptr || start < 0 || start > GetLength()) return -1;
  const auto pos = s_.find(sub, static_cast<std::size_t>(start));
  return pos == std::u16string::npos ? -1 : static_cast<int>(pos);
}

CString CString::Left(int count) const {
  if (count <= 0) return CString();
  return CString(s_.substr(0, static_cast<std::size_t>(count)));
}

CString CString::Mid(int first) const {
  if (first < 0) first = 0;
  if (first >= GetLength()) return CString();
  return CString(s_.substr(static_cast<std::size_t>(first)));
}

CString CString::Mid(int first, int count) const {
  if (first < 0) first = 0;
  if (count <= 0 || first >= GetLength()) return CString();
  // A negative first moves to 0 without shortening count: Mid(-2, 3) of "abcde" is "abc". substr
  // cuts a count that runs past the end.
  return CString(s_.substr(static_cast<std::size_t>(first), static_cast<std::size_t>(count)));
}

CString CString::Right(int count) const {
  if (count <= 0) return CString();
  // Must precede the subtraction below, which would wrap for a larger count.
  if (count >= GetLength()) return *this;
  return CString(s_.substr(s_.size() - static_cast<std::size_t>(count)));
}

CString& CString::TrimLeft() {
  std::size_t i = 0;
  while (i < s_.size() && IsSpace(s_[i])) ++i;
  s_.erase(0, i);
  return *this;
}

CString& CString::TrimRight() {
  std::size_t n = s_.size();
  while (n > 0 && IsSpace(s_[n - 1])) --n;
  s_.resize(n);
  return *this;
}

CString& CString::Trim() {
  TrimRight();
  return TrimLeft();
}

int CString::Compare(const WCHAR* other) const {
  // NULL compares as an empty string; the order is by code unit value, not by language.
  const std::u16string o = other ? other : u"";
  return s_ < o ? -1 : (s_ == o ? 0 : 1);
}

void CString::Format(const WCHAR* format, ...) {
  va_list args;
  va_start(args, format);
  FormatV(format, args);
  va_end(args);
}

void CString::FormatV(const WCHAR* format, va_list args) {
  WCHAR buf[kFormatMax + 1];
  const HRESULT hr = StringCchVPrintfW(buf, kFormatMax + 1, format, args);
  // Truncated output is kept. s_ changes only after formatting, so an argument may point into this
  // string's own text.
  s_ = (hr == S_OK || hr == STRSAFE_E_INSUFFICIENT_BUFFER) ? buf : u"";
}

}  // namespace plat
