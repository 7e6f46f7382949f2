// The text in the platform string CString and in the other character width. CTextA meets a
// CString through the ANSI code page, both ways.
#include <cstddef>

#include "platform/charset.h"
#include "support/alloc.h"
#include "support/text.h"

namespace {

// The ANSI form of a CString in a new block (*size bytes, for the wipe). False on failure.
bool AnsiFromCString(const plat::CString& s, char** out, int* size) {
  // The first pass, without a buffer, only measures. Because the length is passed explicitly, the
  // count leaves out the terminator, hence the extra byte in *size.
  const int count =
      plat::WideCharToMultiByte(plat::CP_ACP, 0, s.GetString(), s.GetLength(), nullptr, 0, nullptr, nullptr);
  if (count <= 0) return false;
  *size = count + 1;
  *out = NewStringA(count);
  const int m = plat::WideCharToMultiByte(plat::CP_ACP, 0, s.GetString(), s.GetLength(), *out, count, nullptr, nullptr);
  // *out and *size are already set at this point, so the caller has to release the block even when
  // this returns false.
  if (m <= 0) return false;
  (*out)[m] = 0;
  return true;
}

void ReleaseTemp(char** tmp, int size) {
  void* p = *tmp;
  SecureDelete(&p, size);
  *tmp = nullptr;
}

// The two overloads hide the direction of the conversion, so GetOtherWidth is written once for
// both widths. An outSize of 0 asks for the length needed.
int ToOtherWidth(plat::UINT codePage, const char* text, int len, char16_t* out, int outSize) {
  return plat::MultiByteToWideChar(codePage, 0, text, len, out, outSize);
}

int ToOtherWidth(plat::UINT codePage, const char16_t* text, int len, char* out, int outSize) {
  return plat::WideCharToMultiByte(codePage, 0, text, len, out, outSize, nullptr, nullptr);
}

}  // namespace

template <class T>
void CTextT<T>::Append(const plat::CString& s) {
  if (s.IsEmpty()) return;
  if constexpr (kNarrow) {
    char* tmp = nullptr;
    int size = 0;
    // Set up before the conversion so that the block is also released when Append throws. The
    // captures are by reference because tmp and size are filled in afterwards.
    const CReleaseOnExit release([&] { ReleaseTemp(&tmp, size); });
    if (AnsiFromCString(s, &tmp, &size)) Append(tmp);
  } else {
    Append(s.GetString());
  }
}

template <class T>
int CTextT<T>::CompareCString(const plat::CString& s, bool noCase) const {
  if constexpr (kNarrow) {
    // Converting zero characters counts as a failure, which would make two empty strings compare
    // as -1 instead of 0.
    if (s.IsEmpty()) return CCompare(m_pData, EmptyString(), noCase);
    char* tmp = nullptr;
    int size = 0;
    const bool ok = AnsiFromCString(s, &tmp, &size);
    // A failed conversion reads as "different"; the sign then says nothing about order.
    const int r = ok ? CCompare(m_pData, tmp, noCase) : -1;
    ReleaseTemp(&tmp, size);
    return r;
  } else {
    return CCompare(m_pData, s.GetString(), noCase);
  }
}

template <class T>
plat::CString CTextT<T>::ToCString() const {
  plat::CString out;
  if (m_nLength == 0) return out;
  if constexpr (kNarrow) {
    const int len = GetLength();
    const int count = plat::MultiByteToWideChar(plat::CP_ACP, 0, m_pData, len, nullptr, 0);
    if (count <= 0) return out;
    char16_t* tmp = NewStringW(count);
    const CReleaseOnExit release([&] {
      SecureZero(tmp, (static_cast<std::size_t>(count) + 1) * sizeof(char16_t));
      delete[] tmp;
    });
    const int m = plat::MultiByteToWideChar(plat::CP_ACP, 0, m_pData, len, tmp, count);
    if (m > 0) {
      tmp[m] = 0;
      // The text goes in as an argument, not as the format, so a '%' inside it stays literal.
      out.Format(u"%s", tmp);
    }
  } else {
    out.Format(u"%s", m_pData);
  }
  return out;
}

template <class T>
typename CTextT<T>::Other* CTextT<T>::GetOtherWidth(plat::UINT codePage) {
  // The earlier result goes first, so a pointer from a previous call is invalid even when this
  // conversion fails.
  ReleaseOther();
  if (m_nLength == 0) {
    // An empty text gives an empty string, which keeps NULL for failed conversions. m_nConvLen
    // stays 0.
    m_pConvBuf = new Other[1]();
    return m_pConvBuf;
  }
  const int len = GetLength();
  // Counted in characters of the other width: a 16-bit 'é' measures 2 under UTF-8, so the block
  // below gets 3 bytes.
  m_nConvLen = ToOtherWidth(codePage, m_pData, len, nullptr, 0);
  if (m_nConvLen <= 0) {
    m_nConvLen = 0;
    return nullptr;
  }
  m_pConvBuf = new Other[static_cast<std::size_t>(m_nConvLen) + 1]();
  const int m = ToOtherWidth(codePage, m_pData, len, m_pConvBuf, m_nConvLen);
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

// The members above for both widths (text.cpp instantiates the class itself).
#define KVR_TEXT_CONVERT_MEMBERS(T)                                         \
  template void CTextT<T>::Append(const plat::CString&);                    \
  template int CTextT<T>::CompareCString(const plat::CString&, bool) const; \
  template plat::CString CTextT<T>::ToCString() const;                      \
  template CTextT<T>::Other* CTextT<T>::GetOtherWidth(plat::UINT);
// The definitions are visible only here, so other sources can link to these members only through
// these instantiations. A member added to this file needs its own line in the macro.
KVR_TEXT_CONVERT_MEMBERS(char)
KVR_TEXT_CONVERT_MEMBERS(char16_t)
#undef KVR_TEXT_CONVERT_MEMBERS
