#include "encoding/codepage.h"

#include <cstring>

#include "support/alloc.h"

using namespace plat;

// m_Output starts as a fresh 64-byte buffer already, so the constructor skips Init's reset.
CCodepage::CCodepage() { InitFields(); }

CCodepage::~CCodepage() {
  m_Output.Clear();
  SecureDeleteStringW(&m_pszUnicode);
  ReleaseConverted();
}

void CCodepage::Init() {
  InitFields();
  m_Output.Reset(64);
}

void CCodepage::InitFields() {
  m_nCodepage = 0;
  m_cReplace = '?';
  SecureDeleteStringW(&m_pszUnicode);
  m_nUnicodeLen = 0;
  ReleaseConverted();
  m_bReverse = true;
  m_bShape = true;
}

// The converted bytes may hold zero bytes (a zero replacement byte), so the wipe covers the
// known length rather than stopping at the first zero.
void CCodepage::ReleaseConverted() {
  if (m_pConverted != nullptr) {
    const int len = m_nConvertedLen > SafeStrLen(m_pConverted) ? m_nConvertedLen : SafeStrLen(m_pConverted);
    void* p = m_pConverted;
    SecureDelete(&p, len);
    m_pConverted = nullptr;
  }
  m_nConvertedLen = 0;
}

int CCodepage::SetUnicode(const WCHAR* text, int length, int codepage) {
  if (text != nullptr) {
    SecureDeleteStringW(&m_pszUnicode);
    const int copied = DupStringW(text, &m_pszUnicode);
    if (length > copied) length = copied;
  } else {
    // No text: nothing to convert, whatever the length says.
    length = 0;
  }
  m_nUnicodeLen = length < 0 ? 0 : length;
  m_nCodepage = codepage;
  return ConvertUni2Codepage();
}

int CCodepage::SetBytes(const char* bytes, int length, int codepage) {
  ReleaseConverted();
  const int copied = DupStringA(bytes, &m_pConverted);
  if (length > copied) length = copied;
  m_nConvertedLen = length < 0 ? 0 : length;
  m_nCodepage = codepage;
  return ConvertCodepage();
}

int CCodepage::CopyResult(char* dst, int n) {
  if (n < 0) return 0;
  return static_cast<int>(m_Output.Read(dst, static_cast<unsigned int>(n)));
}

int CCodepage::GetResult(char** out) {
  *out = nullptr;
  const int count = static_cast<int>(m_Output.GetCount());
  *out = NewStringA(count);
  CopyResult(*out, count);
  return count;
}

int CCodepage::ConvertUni2Codepage() {
  ReleaseConverted();
  const int n = UnicodeToMultiByte(m_pszUnicode, &m_pConverted, static_cast<UINT>(m_nCodepage));
  if (n < 0) {
    // The second platform call failed: nothing usable was produced.
    ReleaseConverted();
  } else {
    m_nConvertedLen = n;
  }
  return ConvertCodepage();
}

int CCodepage::ConvertCodepage() {
  m_Output.Reset(m_nConvertedLen);
  m_Output.Append(m_pConverted, m_nConvertedLen);
  return m_nConvertedLen;
}

void CCodepage::InitCodeTable(const std::uint16_t (&table)[256]) {
  m_mapCode.InitHashTable(512);
  for (int b = 0; b < 256; ++b) {
    if (table[b] != 0xFFFD) m_mapCode.SetAt(table[b], static_cast<std::uint8_t>(b));
  }
}

int CCodepage::ConvertByTable() {
  if (m_pszUnicode == nullptr) return 0;
  ReleaseConverted();
  m_pConverted = NewStringA(m_nUnicodeLen);
  for (int i = 0; i < m_nUnicodeLen; ++i) {
    std::uint8_t byte = 0;
    m_pConverted[m_nConvertedLen++] =
        m_mapCode.Lookup(static_cast<std::uint16_t>(m_pszUnicode[i]), byte) ? static_cast<char>(byte) : m_cReplace;
  }
  return ConvertCodepage();
}
