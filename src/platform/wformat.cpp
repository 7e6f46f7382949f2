/*
 * Formats printf-style text into a bounded buffer; 16-bit output is built here and 8-bit output is
 * left to vsnprintf. StringCchVPrintfW copies plain characters and hands each % to FormatOne,
 * which parses one spec, advances both the format pointer and the argument list, and writes
 * through a shared Sink. Texts and characters are padded here, while numbers are rebuilt as an
 * 8-bit spec for snprintf and then widened. The Sink only records that output was cut; the entry
 * point turns that, or a refused spec, into the HRESULT.
 */
#include "platform/wformat.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/charset.h"

namespace plat {
namespace {

// va_list may be an array type; wrapping it lets helpers take it by reference.
struct Args {
  va_list ap;
};

// Writes into the caller's buffer, remembering whether anything was cut.
class Sink {
 public:
  // size must be at least 1, because Finish and Clear write a terminator without checking.
  Sink(WCHAR* out, std::size_t size) : out_(out), size_(size) {}
  void Put(WCHAR c) {
    // One place is kept for the terminator: a size of 4 takes 3 characters, and the fourth sets
    // cut_.
    if (used_ + 1 < size_) {
      out_[used_++] = c;
    } else {
      cut_ = true;
    }
  }
  void Put(const WCHAR* s, std::size_t n) {
    for (std::size_t i = 0; i < n && !cut_; ++i) Put(s[i]);
  }
  void Pad(std::size_t n, WCHAR c) {
    for (std::size_t i = 0; i < n && !cut_; ++i) Put(c);
  }
  void Finish() { out_[used_] = 0; }
  void Clear() {
    used_ = 0;
    out_[0] = 0;
  }
  bool Cut() const { return cut_; }

 private:
  WCHAR* out_;
  std::size_t size_;
  std::size_t used_ = 0;
  bool cut_ = false;
};

// Widths and precisions above this are refused: they only pad, and would make huge numbers.
constexpr int kMaxField = 100000;

enum class Len { kNone, kHH, kH, kL32, kLL, kJ, kZ, kT, kPtr, kLongDouble, kWide };

struct Spec {
  bool left = false, plus = false, space = false, alt = false, zero = false;
  // -1 in width or precision means not given, which differs from a precision of 0.
  int width = -1;
  int precision = -1;
  Len len = Len::kNone;
  bool narrowText = false;  // %hs, %S, %hc, %C
};

void PutPadded(Sink& sink, const Spec& spec, const WCHAR* s, std::size_t n) {
  const std::size_t width = spec.width > 0 ? static_cast<std::size_t>(spec.width) : 0;
  // Width 5 and a text of 2 give 3 spaces. A text longer than the width gets none; without the
  // test the unsigned subtraction would wrap.
  const std::size_t pad = width > n ? width - n : 0;
  if (!spec.left) sink.Pad(pad, u' ');
  sink.Put(s, n);
  if (spec.left) sink.Pad(pad, u' ');
}

std::u16string Widen(const char* s, std::size_t n) {
  std::u16string out;
  if (n == 0) return out;
  const int len = static_cast<int>(n);
  // The first call only measures, the second converts; a failed conversion leaves an empty text.
  const int count = MultiByteToWideChar(CP_ACP, 0, s, len, nullptr, 0);
  if (count > 0) {
    out.resize(static_cast<std::size_t>(count));
    const int m = MultiByteToWideChar(CP_ACP, 0, s, len, &out[0], count);
    out.resize(m > 0 ? static_cast<std::size_t>(m) : 0);
  }
  return out;
}

// Numbers go through the C library with an equivalent 8-bit conversion spec.
bool FormatNumber(Sink& sink, const Spec& spec, char conv, Args& args) {
  // For example, %08I64X arrives as zero, width 8 and kLL, and leaves as %08llX.
  std::string f = "%";
  if (spec.left) f += '-';
  if (spec.plus) f += '+';
  if (spec.space) f += ' ';
  if (spec.alt) f += '#';
  if (spec.zero) f += '0';
  if (spec.width >= 0) f += std::to_string(spec.width);
  if (spec.precision >= 0) f += '.' + std::to_string(spec.precision);

  std::string text;
  auto run = [&text](const std::string& fmt, auto value) {
    // The call with a null buffer gives the length; text then gets one extra byte for snprintf's
    // terminator, which the last resize drops.
    const int n = std::snprintf(nullptr, 0, fmt.c_str(), value);
    if (n < 0) return false;
    text.resize(static_cast<std::size_t>(n) + 1);
    std::snprintf(&text[0], text.size(), fmt.c_str(), value);
    text.resize(static_cast<std::size_t>(n));
    return true;
  };
  const bool isSigned = conv == 'd' || conv == 'i';
  bool ok = true;
  switch (conv) {
    case 'd':
    case 'i':
    case 'u':
    case 'o':
    case 'x':
    case 'X': {
      const std::string c(1, conv);
      switch (spec.len) {
        case Len::kHH: {
          // Small integers arrive promoted to int; the cast takes them back to their size, so 300
          // under %hhu prints 44.
          const int v = va_arg(args.ap, int);
          ok = isSigned ? run(f + "hh" + c, static_cast<signed char>(v))
                        : run(f + "hh" + c, static_cast<unsigned char>(v));
          break;
        }
        case Len::kH: {
          const int v = va_arg(args.ap, int);
          ok = isSigned ? run(f + "h" + c, static_cast<short>(v)) : run(f + "h" + c, static_cast<unsigned short>(v));
          break;
        }
        case Len::kNone:
        // l is 32 bits here, so a host long that is 64 bits wide has to be passed with ll instead.
        case Len::kL32:
          ok = isSigned ? run(f + c, va_arg(args.ap, int)) : run(f + c, va_arg(args.ap, unsigned int));
          break;
        case Len::kLL:
          ok = isSigned ? run(f + "ll" + c, va_arg(args.ap, long long))
                        : run(f + "ll" + c, va_arg(args.ap, unsigned long long));
          break;
        case Len::kJ:
          ok = isSigned ? run(f + "j" + c, va_arg(args.ap, std::intmax_t))
                        : run(f + "j" + c, va_arg(args.ap, std::uintmax_t));
          break;
        case Len::kZ:
        case Len::kPtr:
          ok = isSigned ? run(f + "zd", va_arg(args.ap, std::ptrdiff_t))
                        : run(f + "z" + c, va_arg(args.ap, std::size_t));
          break;
        case Len::kT:
          ok = isSigned ? run(f + "td", va_arg(args.ap, std::ptrdiff_t))
                        : run(f + "t" + c, va_arg(args.ap, std::ptrdiff_t));
          break;
        default: return false;
      }
      break;
    }
    case 'e':
    case 'E':
    case 'f':
    case 'F':
    case 'g':
    case 'G':
    case 'a':
    case 'A': {
      const std::string c(1, conv);
      if (spec.len == Len::kLongDouble) {
        ok = run(f + "L" + c, va_arg(args.ap, long double));
      } else {
        // Other lengths are dropped, since a variadic call passes a float as double too; %lf
        // prints like %f.
        ok = run(f + c, va_arg(args.ap, double));
      }
      break;
    }
    case 'p': ok = run(f + "p", va_arg(args.ap, void*)); break;
    // Refuses %n and unknown letters, so nothing is written through an argument.
    default: return false;
  }
  if (!ok) return false;
  // Goes through unsigned char so that a byte above 0x7F is not sign-extended.
  for (char ch : text) sink.Put(static_cast<WCHAR>(static_cast<unsigned char>(ch)));
  return true;
}

// Called with p just past the %; on success p is left after the conversion letter. False means the
// spec is refused, and the caller then drops the whole output.
bool FormatOne(Sink& sink, const WCHAR*& p, Args& args) {
  Spec spec;
  for (;; ++p) {
    if (*p == u'-')
      spec.left = true;
    else if (*p == u'+')
      spec.plus = true;
    else if (*p == u' ')
      spec.space = true;
    else if (*p == u'#')
      spec.alt = true;
    else if (*p == u'0')
      spec.zero = true;
    else
      break;
  }
  if (*p == u'*') {
    // As in C, a negative width argument means left-justified: -5 gives width 5 with left set.
    const int w = va_arg(args.ap, int);
    if (w < 0) {
      // INT_MIN cannot be negated; anything that large is refused below anyway.
      spec.left = true;
      spec.width = w < -kMaxField ? kMaxField + 1 : -w;
    } else {
      spec.width = w;
    }
    ++p;
  } else {
    for (; *p >= u'0' && *p <= u'9'; ++p) {
      if (spec.width < 0) spec.width = 0;
      // Tested before each multiplication, so width stays at or below 1000009 and cannot overflow.
      if (spec.width > kMaxField) return false;
      spec.width = spec.width * 10 + (*p - u'0');
    }
  }
  // The loop tests only the value before the last digit: 999999 gets through it as 99999 and is
  // caught here.
  if (spec.width > kMaxField) return false;
  if (*p == u'.') {
    ++p;
    spec.precision = 0;
    if (*p == u'*') {
      const int v = va_arg(args.ap, int);
      spec.precision = v < 0 ? -1 : v;
      if (spec.precision > kMaxField) return false;
      ++p;
    } else {
      for (; *p >= u'0' && *p <= u'9'; ++p) {
        if (spec.precision > kMaxField) return false;
        spec.precision = spec.precision * 10 + (*p - u'0');
      }
    }
  }
  switch (*p) {
    case u'h':
      ++p;
      if (*p == u'h') {
        ++p;
        spec.len = Len::kHH;
      } else {
        spec.len = Len::kH;
      }
      break;
    case u'l':
      ++p;
      if (*p == u'l') {
        ++p;
        spec.len = Len::kLL;
      } else {
        spec.len = Len::kL32;
      }
      break;
    case u'w':
      ++p;
      spec.len = Len::kWide;
      break;
    case u'j':
      ++p;
      spec.len = Len::kJ;
      break;
    case u'z':
      ++p;
      spec.len = Len::kZ;
      break;
    case u't':
      ++p;
      spec.len = Len::kT;
      break;
    case u'L':
      ++p;
      spec.len = Len::kLongDouble;
      break;
    case u'I':
      ++p;
      if (p[0] == u'6' && p[1] == u'4') {
        p += 2;
        spec.len = Len::kLL;
      } else if (p[0] == u'3' && p[1] == u'2') {
        p += 2;
        spec.len = Len::kL32;
      } else {
        spec.len = Len::kPtr;
      }
      break;
    default: break;
  }
  const WCHAR conv = *p;
  // A format that ends inside a spec is refused before p could step over the terminator.
  if (conv == 0) return false;
  ++p;
  switch (conv) {
    case u'%': sink.Put(u'%'); return true;
    case u'c':
    case u'C': {
      // %c is 16-bit unless h is given; %C is 8-bit unless l or w is given.
      const bool narrow = conv == u'C' ? spec.len != Len::kL32 && spec.len != Len::kWide : spec.len == Len::kH;
      const int v = va_arg(args.ap, int);
      WCHAR ch = static_cast<WCHAR>(v);
      if (narrow) {
        const char b = static_cast<char>(v);
        const std::u16string w = Widen(&b, 1);
        ch = w.empty() ? u'?' : w[0];
      }
      PutPadded(sink, spec, &ch, 1);
      return true;
    }
    case u's':
    case u'S': {
      const bool narrow = conv == u'S' ? spec.len != Len::kL32 && spec.len != Len::kWide : spec.len == Len::kH;
      const void* arg = va_arg(args.ap, const void*);
      if (arg == nullptr) {
        static const WCHAR kNull[] = u"(null)";
        std::size_t n = 6;
        // The precision applies to this text too: %.3s prints (nu.
        if (spec.precision >= 0 && static_cast<std::size_t>(spec.precision) < n)
          n = static_cast<std::size_t>(spec.precision);
        PutPadded(sink, spec, kNull, n);
        return true;
      }
      if (narrow) {
        const char* s = static_cast<const char*>(arg);
        std::size_t n = 0;
        // Never read past the precision: the text need not be terminated then.
        while ((spec.precision < 0 || n < static_cast<std::size_t>(spec.precision)) && s[n]) ++n;
        // The precision has counted bytes up to here; the width in PutPadded counts 16-bit units
        // after the conversion.
        const std::u16string w = Widen(s, n);
        PutPadded(sink, spec, w.data(), w.size());
      } else {
        const WCHAR* s = static_cast<const WCHAR*>(arg);
        std::size_t n = 0;
        while ((spec.precision < 0 || n < static_cast<std::size_t>(spec.precision)) && s[n]) ++n;
        PutPadded(sink, spec, s, n);
      }
      return true;
    }
    default:
      // FormatNumber takes a char, and a cut-down 16-bit letter could pass for a valid one: 0x0164
      // would become d.
      if (conv > 0x7F) return false;
      if (spec.len == Len::kWide) return false;
      return FormatNumber(sink, spec, static_cast<char>(conv), args);
  }
}

}  // namespace

HRESULT StringCchVPrintfW(WCHAR* out, std::size_t size, const WCHAR* format, va_list args) {
  if (out == nullptr || size == 0) return STRSAFE_E_INVALID_PARAMETER;
  Sink sink(out, size);
  if (format == nullptr) {
    sink.Clear();
    return STRSAFE_E_INVALID_PARAMETER;
  }
  Args a;
  va_copy(a.ap, args);
  bool ok = true;
  // Stops at the first cut, so a bad spec after that point is not noticed and the result stays
  // STRSAFE_E_INSUFFICIENT_BUFFER.
  for (const WCHAR* p = format; *p && ok && !sink.Cut();) {
    if (*p != u'%') {
      sink.Put(*p++);
      continue;
    }
    ++p;
    ok = FormatOne(sink, p, a);
  }
  va_end(a.ap);
  if (!ok) {
    sink.Clear();
    return STRSAFE_E_INVALID_PARAMETER;
  }
  sink.Finish();
  return sink.Cut() ? STRSAFE_E_INSUFFICIENT_BUFFER : S_OK;
}

HRESULT StringCchPrintfW(WCHAR* out, std::size_t size, const WCHAR* format, ...) {
  va_list args;
  va_start(args, format);
  const HRESULT hr = StringCchVPrintfW(out, size, format, args);
  va_end(args);
  return hr;
}

HRESULT StringCchVPrintfA(char* out, std::size_t size, const char* format, va_list args) {
  if (out == nullptr || size == 0) return STRSAFE_E_INVALID_PARAMETER;
  if (format == nullptr) {
    out[0] = 0;
    return STRSAFE_E_INVALID_PARAMETER;
  }
  const int n = std::vsnprintf(out, size, format, args);
  if (n < 0) {
    out[0] = 0;
    return STRSAFE_E_INVALID_PARAMETER;
  }
  // vsnprintf returns the length the full text needs, without its terminator: 4 characters in a
  // size of 4 are already cut.
  return static_cast<std::size_t>(n) >= size ? STRSAFE_E_INSUFFICIENT_BUFFER : S_OK;
}

HRESULT StringCchPrintfA(char* out, std::size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const HRESULT hr = StringCchVPrintfA(out, size, format, args);
  va_end(args);
  return hr;
}

}  // namespace plat
