// printf-style formatting into a text, through a bounded buffer of the text's width.
#include "platform/wformat.h"
#include "support/text.h"

namespace {

// True when buf holds the output, whole or cut at the buffer's size.
template <class T>
bool FormatInto(T (&buf)[CTextT<T>::kFormatBuffer], const T* format, va_list args) {
  plat::HRESULT hr;
  if constexpr (CTextT<T>::kNarrow) {
    hr = plat::StringCchVPrintfA(buf, CTextT<T>::kFormatBuffer, format, args);
  } else {
    hr = plat::StringCchVPrintfW(buf, CTextT<T>::kFormatBuffer, format, args);
  }
  return hr == plat::S_OK || hr == plat::STRSAFE_E_INSUFFICIENT_BUFFER;
}

}  // namespace

template <class T>
void CTextT<T>::FormatV(const T* format, va_list args) {
  T buf[kFormatBuffer];
  if (FormatInto(buf, format, args)) Append(buf);
}

template <class T>
void CTextT<T>::Format(const T* format, ...) {
  // Formatted before emptying, so arguments that point into this text stay valid.
  T buf[kFormatBuffer];
  va_list args;
  va_start(args, format);
  const bool ok = FormatInto(buf, format, args);
  va_end(args);
  Empty();
  if (ok) Append(buf);
}

template <class T>
void CTextT<T>::AppendFormat(const T* format, ...) {
  va_list args;
  va_start(args, format);
  FormatV(format, args);
  va_end(args);
}

// The members above for both widths (text.cpp instantiates the class itself).
#define KVR_TEXT_FORMAT_MEMBERS(T)                     \
  template void CTextT<T>::FormatV(const T*, va_list); \
  template void CTextT<T>::Format(const T*, ...);      \
  template void CTextT<T>::AppendFormat(const T*, ...);
KVR_TEXT_FORMAT_MEMBERS(char)
KVR_TEXT_FORMAT_MEMBERS(char16_t)
#undef KVR_TEXT_FORMAT_MEMBERS
