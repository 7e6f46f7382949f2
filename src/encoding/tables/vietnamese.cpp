#include "encoding/tables/vietnamese.h"

#include <array>
#include <cstddef>
#include <cstdint>

using namespace plat;

namespace {
#include "encoding/tables/vietnamese.inc"

constexpr int kMarkFirst = 0x0300;
constexpr int kMarkSpan = 0x24;   // U+0300-U+0323 holds the five marks
constexpr int kBaseSpan = 0x1B1;  // U+0000-U+01B0 holds the 24 base letters

// Index into kVietMarks and kVietBases by unit, -1 for every other unit.
struct JoinIndex {
  std::array<std::int8_t, kMarkSpan> mark{};
  std::array<std::int8_t, kBaseSpan> base{};
  // The VISCII byte of each pair's letter, -1 where the table has none.
  std::int16_t byte[24][5] = {};
};

constexpr JoinIndex MakeJoinIndex() {
  JoinIndex index{};
  for (auto& m : index.mark) m = -1;
  for (auto& b : index.base) b = -1;
  for (int m = 0; m < 5; ++m)
    index.mark[static_cast<std::size_t>(kVietMarks[m] - kMarkFirst)] = static_cast<std::int8_t>(m);
  for (int b = 0; b < 24; ++b) index.base[kVietBases[b]] = static_cast<std::int8_t>(b);
  for (int b = 0; b < 24; ++b) {
    for (int m = 0; m < 5; ++m) {
      index.byte[b][m] = -1;
      for (int v = 0; v < 256; ++v)
        if (kTableViscii[v] == kVietComposed[b][m]) index.byte[b][m] = static_cast<std::int16_t>(v);
    }
  }
  return index;
}
constexpr JoinIndex kJoin = MakeJoinIndex();

int MarkIndex(std::uint32_t unit) {
  const std::uint32_t m = unit - kMarkFirst;
  return m < static_cast<std::uint32_t>(kMarkSpan) ? kJoin.mark[m] : -1;
}

int BaseIndex(std::uint32_t unit) { return unit < static_cast<std::uint32_t>(kBaseSpan) ? kJoin.base[unit] : -1; }

}  // namespace

KVR_DEFINE_TABLE_CODEPAGE(CTcvn3Lower, kTableTcvn3Lower)
KVR_DEFINE_TABLE_CODEPAGE(CTcvn3Upper, kTableTcvn3Upper)

CViscii::CViscii() { InitCodeTable(); }

CViscii::~CViscii() = default;

void CViscii::InitCodeTable() { m_mapCode.Attach(StaticCodeLookup<kTableSource<kTableViscii>>::kLookup); }

bool CViscii::ComposeVietnamese(int index, WCHAR& out) const {
  if (m_pszUnicode == nullptr || index < 0 || index + 1 >= m_nUnicodeLen) return false;
  // The mark first: most units are no mark, and that test settles the pair soonest.
  const int mark = MarkIndex(m_pszUnicode[index + 1]);
  if (mark < 0) return false;
  const int base = BaseIndex(m_pszUnicode[index]);
  if (base < 0) return false;
  out = kVietComposed[base][mark];
  return true;
}

// A tone mark has no byte of its own, so the text runs through the plain lookup up to each unit
// without a byte; only there is joining tried. A mark joins the unit before it when that unit is
// a base letter, which the run has just written as its own byte: the pair's letter takes that
// byte's place. A base letter is never a mark, so it can never have been used up by a pair itself.
int CViscii::ConvertUni2Codepage() {
  ReleaseConverted();
  if (m_pszUnicode == nullptr) return CCodepage::ConvertCodepage();  // no text: an empty result, not the last one
  // Joining only ever shortens the text, so one byte per unit is always room enough.
  m_pConverted = NewConverted(m_nUnicodeLen);
  const CodeLookup& table = m_mapCode.Table();
  const WCHAR* text = m_pszUnicode;
  const int n = m_nUnicodeLen;
  int count = 0;
  int i = 0;
  for (;;) {
    const int run = ConvertMappedUnits(table, text + i, n - i, m_pConverted + count);
    i += run;
    count += run;
    if (i >= n || text[i] == 0) break;
    const int mark = MarkIndex(text[i]);
    const int base = mark >= 0 && i > 0 ? BaseIndex(text[i - 1]) : -1;
    if (base >= 0 && kJoin.byte[base][mark] >= 0) {
      m_pConverted[count - 1] = static_cast<char>(kJoin.byte[base][mark]);
    } else {
      m_pConverted[count++] = m_cReplace;
    }
    ++i;
  }
  m_pConverted[count] = '\0';
  m_nConvertedLen = count;
  // Where the text ended at a zero unit before the length, the length is what was read.
  m_nUnicodeLen = i;
  return ConvertCodepage();
}
