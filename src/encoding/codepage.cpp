#include "encoding/codepage.h"

#include <cstring>
#include <new>

#include "platform/seams.h"
#include "support/alloc.h"

using namespace plat;

namespace {

// Lengths up to this end at the text's zero unit during conversion; a longer one is first cut to
// the text, so that no block is ever sized by a length that the text does not have.
constexpr int kCutBeforeConverting = 1 << 16;

int UnitsBeforeZero(const WCHAR* text, int n) {
  int i = 0;
  while (i < n && text[i] != 0) ++i;
  return i;
}

}  // namespace

// The common case (a unit with a byte, not the end) must fall through: with the rare cases laid
// out of line and four units a step, the loop runs at about twice the speed.
#define KVR_RARELY(condition) __builtin_expect(static_cast<bool>(condition), 0)

namespace {

// Converts until n units, a zero unit or, when kStopAtMissing, a unit without a byte (which
// otherwise gives replace); returns the units converted.
template <bool kStopAtMissing>
int ConvertRun(const CodeLookup& table, const WCHAR* text, int n, char* out, char replace) {
  const std::uint8_t* bytes = table.bytes;
  const std::uint32_t end = table.end;
  const std::uint32_t noneKey = table.noneKey;
  const unsigned int none = table.none;
  const unsigned int replacement = static_cast<unsigned char>(replace);
  // False for a unit without a byte when the run stops there.
  auto put = [&](std::uint32_t u, char* at) {
    unsigned int b = bytes[u < end ? u : end];
    if (KVR_RARELY(b == none) && u != noneKey) {
      if (kStopAtMissing) return false;
      b = replacement;
    }
    *at = static_cast<char>(b);
    return true;
  };
  int i = 0;
  // Each unit is read only after the one before it proved not to be the zero that ends the text.
  for (; i <= n - 4; i += 4) {  // not i + 4 <= n, which could overflow
    const std::uint32_t a = text[i];
    if (KVR_RARELY(a == 0) || !put(a, out + i)) return i;
    const std::uint32_t b = text[i + 1];
    if (KVR_RARELY(b == 0) || !put(b, out + i + 1)) return i + 1;
    const std::uint32_t c = text[i + 2];
    if (KVR_RARELY(c == 0) || !put(c, out + i + 2)) return i + 2;
    const std::uint32_t d = text[i + 3];
    if (KVR_RARELY(d == 0) || !put(d, out + i + 3)) return i + 3;
  }
  for (; i < n; ++i) {
    const std::uint32_t u = text[i];
    if (KVR_RARELY(u == 0) || !put(u, out + i)) break;
  }
  return i;
}

}  // namespace

int ConvertUnits(const CodeLookup& table, const WCHAR* text, int n, char* out, char replace) {
  return ConvertRun<false>(table, text, n, out, replace);
}

int ConvertMappedUnits(const CodeLookup& table, const WCHAR* text, int n, char* out) {
  return ConvertRun<true>(table, text, n, out, '\0');
}

// m_Output starts without a block, and the shared code table needs no loading: making a
// converter allocates nothing.
CCodepage::CCodepage() { InitFields(); }

CCodepage::~CCodepage() {
  m_Output.Clear();
  ReleaseConverted();
}

void CCodepage::Init() {
  InitFields();
  m_Output.Reset(64);
}

void CCodepage::InitFields() {
  m_nCodepage = 0;
  m_cReplace = '?';
  m_pszUnicode = nullptr;
  m_nUnicodeLen = 0;
  ReleaseConverted();
  m_bReverse = true;
  m_bShape = true;
}

char* CCodepage::NewConverted(int n) {
  const std::size_t size = static_cast<std::size_t>(n < 0 ? 0 : n) + 1;
  if (plat::test::AllocationRefused(size)) throw std::bad_alloc();
  return new char[size];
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

void CCodepage::BorrowText(const WCHAR* text, int length, int codepage) {
  // The text is borrowed until the next call; no text forgets the last one, which may be gone.
  m_pszUnicode = text;
  if (text == nullptr) length = 0;  // nothing to convert, whatever the length says
  if (length < 0) length = 0;
  if (length > kCutBeforeConverting) length = UnitsBeforeZero(text, length);
  m_nUnicodeLen = length;
  m_nCodepage = codepage;
}

int CCodepage::SetUnicode(const WCHAR* text, int length, int codepage) {
  BorrowText(text, length, codepage);
  return ConvertUni2Codepage();
}

int CCodepage::SetUnicodeByCharacter(const WCHAR* text, int length, int codepage) {
  BorrowText(text, length, codepage);
  ReleaseConverted();
  if (m_pszUnicode != nullptr) {
    m_pConverted = NewConverted(m_nUnicodeLen);
    m_nConvertedLen = ConvertUnits(m_mapCode.Table(), m_pszUnicode, m_nUnicodeLen, m_pConverted, m_cReplace);
    m_pConverted[m_nConvertedLen] = '\0';
  }
  // The base class's step only hands the bytes over; a subclass's would shape and reorder them.
  return CCodepage::ConvertCodepage();
}

int CCodepage::UnitsToConvert() const {
  return m_pszUnicode == nullptr ? 0 : UnitsBeforeZero(m_pszUnicode, m_nUnicodeLen);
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
  if (plat::test::AllocationRefused(static_cast<std::size_t>(count) + 1)) throw std::bad_alloc();
  *out = NewStringA(count);
  CopyResult(*out, count);
  return count;
}

int CCodepage::TakeResult(char** out) {
  const unsigned int count = m_Output.GetCount();
  if (m_Output.GetData() == nullptr || m_Output.GetBufferSize() <= count) return GetResult(out);
  char* block = m_Output.Release();
  block[count] = '\0';
  *out = block;
  return static_cast<int>(count);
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

// The converted block becomes the output as it is, without a copy. Bytes it holds past the count
// (SetBytes copies the whole text, whatever the length) are wiped first.
int CCodepage::ConvertCodepage() {
  if (m_pConverted == nullptr) {
    m_Output.Adopt(nullptr, 0, 0);
    return m_nConvertedLen;
  }
  const int count = m_nConvertedLen;
  char* tail = m_pConverted + count;
  SecureZero(tail, static_cast<std::size_t>(SafeStrLen(tail)));
  m_Output.Adopt(m_pConverted, static_cast<unsigned int>(count) + 1, static_cast<unsigned int>(count));
  m_pConverted = nullptr;
  return count;
}

void CCodepage::InitCodeTable(const std::uint16_t (&table)[256]) { m_mapCode.Load(CodeSource{table}); }

int CCodepage::ConvertByTable() {
  ReleaseConverted();
  if (m_pszUnicode == nullptr) return CCodepage::ConvertCodepage();  // no text: an empty result, not the last one
  m_pConverted = NewConverted(m_nUnicodeLen);
  m_nConvertedLen = ConvertUnits(m_mapCode.Table(), m_pszUnicode, m_nUnicodeLen, m_pConverted, m_cReplace);
  m_pConverted[m_nConvertedLen] = '\0';
  // Where the text ended at a zero unit before the length, the length is what was converted.
  m_nUnicodeLen = m_nConvertedLen;
  return ConvertCodepage();
}
