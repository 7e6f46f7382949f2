// Numbers and truth values in texts: the decimal text of an int, reading a number or a truth
// value from the start of a text, and zero-padding a number text.
#include "platform/cstr.h"
#include "support/text.h"

namespace {

// The decimal text of n, as _itoa / _itow with radix 10 write it, in a zero-filled buffer.
template <class T>
void Decimal(int n, T (&out)[16]) {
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

}  // namespace

template <class T>
CTextT<T>& CTextT<T>::operator+=(int n) {
  T digits[16];
  Decimal(n, digits);
  Append(digits);
  return *this;
}

template <class T>
int CTextT<T>::ToInt() const {
  if (m_nLength == 0) return -1;
  if constexpr (kNarrow) {
    return plat::CrtAtol(m_pData);
  } else {
    return plat::_wtol(m_pData);
  }
}

template <class T>
float CTextT<T>::ToFloat() const {
  if (m_nLength == 0) return -1.0f;
  if constexpr (kNarrow) {
    return static_cast<float>(plat::CrtAtof(m_pData));
  } else {
    return static_cast<float>(plat::_wtol(m_pData));
  }
}

template <class T>
double CTextT<T>::ToDouble() const {
  if (m_nLength == 0) return -1.0;
  if constexpr (kNarrow) {
    return plat::CrtAtof(m_pData);
  } else {
    return static_cast<double>(plat::_wtol(m_pData));
  }
}

template <class T>
bool CTextT<T>::ToBool() const {
  if (m_nLength == 0) return true;
  static constexpr T kFalse[][6] = {
      {'f', 'a', 'l', 's', 'e', 0}, {'F', 'a', 'l', 's', 'e', 0}, {'F', 'A', 'L', 'S', 'E', 0}, {'0', 0, 0, 0, 0, 0}};
  for (const auto& word : kFalse) {
    if (Compare(word) == 0) return false;
  }
  return true;
}

template <class T>
void CTextT<T>::ZeroPad(T conversion, int width, T* buf) {
  if (buf == nullptr) return;
  if (conversion != 'X' && conversion != 'd' && conversion != 'i' && conversion != 'u' && conversion != 'x') return;
  const int n = CLength(buf);
  if (n >= width) return;
  const int shift = width - n;
  for (int i = n - 1; i >= 0; --i) buf[i + shift] = buf[i];
  for (int i = 0; i < shift; ++i) buf[i] = '0';
}

// The members above for both widths (text.cpp instantiates the class itself).
#define KVR_TEXT_NUMBER_MEMBERS(T)                \
  template CTextT<T>& CTextT<T>::operator+=(int); \
  template int CTextT<T>::ToInt() const;          \
  template float CTextT<T>::ToFloat() const;      \
  template double CTextT<T>::ToDouble() const;    \
  template bool CTextT<T>::ToBool() const;        \
  template void CTextT<T>::ZeroPad(T, int, T*);
KVR_TEXT_NUMBER_MEMBERS(char)
KVR_TEXT_NUMBER_MEMBERS(char16_t)
#undef KVR_TEXT_NUMBER_MEMBERS
