// The platform's 16-bit string class, with the operations the library uses.
#pragma once

#include <cstdarg>
#include <string>

#include "platform/wintypes.h"

namespace plat {

class CString {
 public:
  CString() = default;
  CString(const WCHAR* s) : s_(Copy(s)) {}  // NOLINT: implicit, as on Windows
  CString(const WCHAR* s, int length)
      : s_(s ? std::u16string(s, length > 0 ? static_cast<std::size_t>(length) : 0) : u"") {}
  CString(const std::u16string& s) : s_(s) {}  // NOLINT

  int GetLength() const { return static_cast<int>(s_.size()); }
  bool IsEmpty() const { return s_.empty(); }
  void Empty() { s_.clear(); }
  operator const WCHAR*() const { return s_.c_str(); }  // NOLINT
  const WCHAR* GetString() const { return s_.c_str(); }
  WCHAR GetAt(int i) const { return i >= 0 && i < GetLength() ? s_[static_cast<std::size_t>(i)] : 0; }

  // Position of the first ch, or -1.
  int Find(WCHAR ch, int start = 0) const;
  int Find(const WCHAR* sub, int start = 0) const;
  CString Left(int count) const;
  CString Mid(int first) const;
  CString Mid(int first, int count) const;
  CString Right(int count) const;
  // Trim removes white space at both ends (space, tab, CR, LF, VT, FF).
  CString& Trim();
  CString& TrimLeft();
  CString& TrimRight();
  int Compare(const WCHAR* other) const;

  // printf-style, with the 16-bit conventions of StringCchPrintfW ("%s" takes a 16-bit string).
  // Keeps at most the first kFormatMax characters of the output; a bad format gives "".
  static constexpr int kFormatMax = 1024;
  void Format(const WCHAR* format, ...);
  void FormatV(const WCHAR* format, va_list args);

  CString& operator=(const WCHAR* s) {
    // Built apart and moved in: GCC 12's -Wrestrict misreads an in-place assign at -O3.
    s_ = std::u16string(s ? s : u"");
    return *this;
  }
  CString& operator+=(const CString& o) {
    s_ += o.s_;
    return *this;
  }
  CString& operator+=(WCHAR ch) {
    s_ += ch;
    return *this;
  }
  friend CString operator+(const CString& a, const CString& b) { return CString(a.s_ + b.s_); }
  friend bool operator==(const CString& a, const CString& b) { return a.s_ == b.s_; }
  friend bool operator!=(const CString& a, const CString& b) { return a.s_ != b.s_; }

  const std::u16string& str() const { return s_; }

 private:
  // A copy of caller text; asks the allocation seam first, since the text may be any size.
  static std::u16string Copy(const WCHAR* s);

  std::u16string s_;
};

}  // namespace plat
