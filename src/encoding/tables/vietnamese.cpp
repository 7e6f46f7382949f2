#include "encoding/tables/vietnamese.h"

#include <cstddef>
#include <cstdint>

#include "support/alloc.h"

using namespace plat;

namespace {
#include "encoding/tables/vietnamese.inc"

template <std::size_t N>
int IndexOf(const std::uint16_t (&set)[N], WCHAR unit) {
  for (std::size_t i = 0; i < N; ++i)
    if (set[i] == unit) return static_cast<int>(i);
  return -1;
}

}  // namespace

KVR_DEFINE_TABLE_CODEPAGE(CTcvn3Lower, kTableTcvn3Lower)
KVR_DEFINE_TABLE_CODEPAGE(CTcvn3Upper, kTableTcvn3Upper)

CViscii::CViscii() { InitCodeTable(); }

CViscii::~CViscii() = default;

void CViscii::InitCodeTable() { CCodepage::InitCodeTable(kTableViscii); }

bool CViscii::ComposeVietnamese(int index, WCHAR& out) const {
  if (m_pszUnicode == nullptr || index < 0 || index + 1 >= m_nUnicodeLen) return false;
  // The mark first: most units are no mark, and that test settles the pair soonest.
  const int mark = IndexOf(kVietMarks, m_pszUnicode[index + 1]);
  if (mark < 0) return false;
  const int base = IndexOf(kVietBases, m_pszUnicode[index]);
  if (base < 0) return false;
  out = kVietComposed[base][mark];
  return true;
}

int CViscii::ConvertUni2Codepage() {
  if (m_pszUnicode == nullptr) return 0;
  if (m_pConverted != nullptr) {
    // A second conversion on the same object: wipe the earlier bytes, which may hold zeros.
    const int held = SafeStrLen(m_pConverted);
    void* p = m_pConverted;
    SecureDelete(&p, m_nConvertedLen > held ? m_nConvertedLen : held);
    m_pConverted = nullptr;
  }
  // Joining only ever shortens the text, so one byte per unit is always room enough.
  m_pConverted = NewStringA(m_nUnicodeLen);
  m_nConvertedLen = 0;
  int i = 0;
  while (i < m_nUnicodeLen) {
    WCHAR letter = 0;
    std::uint8_t byte = 0;
    if (ComposeVietnamese(i, letter) && m_mapCode.Lookup(letter, byte)) {
      m_pConverted[m_nConvertedLen++] = static_cast<char>(byte);
      i += 2;
      continue;
    }
    m_pConverted[m_nConvertedLen++] =
        m_mapCode.Lookup(static_cast<std::uint16_t>(m_pszUnicode[i]), byte) ? static_cast<char>(byte) : m_cReplace;
    ++i;
  }
  return ConvertCodepage();
}
