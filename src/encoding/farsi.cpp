#include "encoding/farsi.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "platform/seams.h"
#include "support/alloc.h"
#include "support/text.h"
#include "support/tokenizer.h"

namespace {

using Byte = std::uint8_t;

// Code page 437's shade, box-drawing and block characters at 0xB0-0xDF (generated): kTable437Box.
#include "encoding/tables/farsi_437_box.inc"

// The letters, each at one byte.
// clang-format off
constexpr UnitByte kLetters[] = {
    {0x0627, 0x90}, {0x0628, 0x93}, {0x067E, 0x95}, {0x062A, 0x97}, {0x062B, 0x99}, {0x062C, 0x9A},
    {0x0686, 0x9C}, {0x062D, 0x9E}, {0x062E, 0xA0}, {0x062F, 0xA2}, {0x0630, 0xA3}, {0x0631, 0xA4},
    {0x0632, 0xA5}, {0x0698, 0xA6}, {0x0633, 0xA7}, {0x0634, 0xA9}, {0x0635, 0xAB}, {0x0636, 0xAD},
    {0x0637, 0xAF}, {0x0638, 0xE0}, {0x0639, 0xE1}, {0x063A, 0xE5}, {0x0641, 0xE9}, {0x0642, 0xEB},
    {0x06A9, 0xED}, {0x06AF, 0xEF}, {0x0644, 0xF3}, {0x0645, 0xF4}, {0x0646, 0xF7}, {0x0648, 0xF8},
    {0x0647, 0xF9}, {0x06CC, 0xFC}, {0x06CB, 0xFD},
};
// clang-format on

// Bytes without a character (0xFFFD) are the glyphs only shaping produces, and 0x8B, 0x8E, 0x8F,
// which get their characters after the table loop.
constexpr std::array<std::uint16_t, 256> MakeFarsiTable() {
  std::array<std::uint16_t, 256> t{};
  for (int b = 0; b < 256; ++b) t[static_cast<std::size_t>(b)] = b < 0x80 ? static_cast<std::uint16_t>(b) : 0xFFFD;
  for (int d = 0; d < 10; ++d) t[static_cast<std::size_t>(0x80 + d)] = static_cast<std::uint16_t>(0x0660 + d);
  t[0x8A] = 0x060C;  // ARABIC COMMA
  t[0x8C] = 0x061F;  // ARABIC QUESTION MARK
  t[0x8D] = 0x0622;  // ALEF WITH MADDA ABOVE
  for (int i = 0; i < 48; ++i) t[static_cast<std::size_t>(0xB0 + i)] = kTable437Box[i];
  t[0xF2] = 0xFEFB;  // LAM WITH ALEF, isolated
  for (const UnitByte& l : kLetters) t[l.byte] = l.unit;
  return t;
}

constexpr std::array<std::uint16_t, 256> kFarsiTable = MakeFarsiTable();

// Stored after the table loop: both sets of digits give the same bytes.
// clang-format off
constexpr UnitByte kAfterLoop[] = {
    {0x06F0, 0x80}, {0x06F1, 0x81}, {0x06F2, 0x82}, {0x06F3, 0x83}, {0x06F4, 0x84}, {0x06F5, 0x85},
    {0x06F6, 0x86}, {0x06F7, 0x87}, {0x06F8, 0x88}, {0x06F9, 0x89}, {0x0640, 0x8B}, {0x0626, 0x8E},
    {0x0621, 0x8F},
};
// clang-format on

constexpr CodeSource kFarsiSource{kFarsiTable.data(), nullptr, 0, kAfterLoop, sizeof kAfterLoop / sizeof kAfterLoop[0]};

// Glyph bytes by place: at word end (E) or not, and with no join from the right (P) or joined.
struct Glyphs {
  Byte endAlone;
  Byte endJoined;
  Byte innerAlone;
  Byte innerJoined;
};

struct GlyphRow {
  Byte byte;
  Glyphs glyphs;
};

// clang-format off
constexpr GlyphRow kGlyphRows[] = {
    {0x90, {0x90, 0x91, 0x90, 0x91}},  // ALEF
    {0x93, {0x92, 0x92, 0x93, 0x93}},  // BEH
    {0x95, {0x94, 0x94, 0x95, 0x95}},  // PEH
    {0x97, {0x96, 0x96, 0x97, 0x97}},  // TEH
    {0x99, {0x98, 0x98, 0x99, 0x99}},  // THEH
    {0x9A, {0x9A, 0x9A, 0x9B, 0x9B}},  // JEEM
    {0x9C, {0x9C, 0x9C, 0x9D, 0x9D}},  // TCHEH
    {0x9E, {0x9E, 0x9E, 0x9F, 0x9F}},  // HAH
    {0xA0, {0xA0, 0xA0, 0xA1, 0xA1}},  // KHAH
    {0xA2, {0xA2, 0xA2, 0xA2, 0xA2}},  // DAL
    {0xA3, {0xA3, 0xA3, 0xA3, 0xA3}},  // THAL
    {0xA4, {0xA4, 0xA4, 0xA4, 0xA4}},  // REH
    {0xA5, {0xA5, 0xA5, 0xA5, 0xA5}},  // ZAIN
    {0xA6, {0xA6, 0xA6, 0xA6, 0xA6}},  // JEH
    {0xA7, {0xA7, 0xA7, 0xA8, 0xA8}},  // SEEN
    {0xA9, {0xA9, 0xA9, 0xAA, 0xAA}},  // SHEEN
    {0xAB, {0xAB, 0xAB, 0xAC, 0xAC}},  // SAD
    {0xAD, {0xAD, 0xAD, 0xAE, 0xAE}},  // DAD
    {0xAF, {0xAF, 0xAF, 0xAF, 0xAF}},  // TAH
    {0xE0, {0xE0, 0xE0, 0xE0, 0xE0}},  // ZAH
    {0xE1, {0xE1, 0xE2, 0xE4, 0xE3}},  // AIN
    {0xE5, {0xE5, 0xE6, 0xE8, 0xE7}},  // GHAIN
    {0xE9, {0xE9, 0xE9, 0xEA, 0xEA}},  // FEH
    {0xEB, {0xEB, 0xEB, 0xEC, 0xEC}},  // QAF
    {0xED, {0xED, 0xED, 0xEE, 0xEE}},  // KEHEH
    {0xEF, {0xEF, 0xEF, 0xF0, 0xF0}},  // GAF
    {0xF3, {0xF1, 0xF1, 0xF3, 0xF3}},  // LAM
    {0xF4, {0xF4, 0xF4, 0xF5, 0xF5}},  // MEEM
    {0xF7, {0xF6, 0xF6, 0xF7, 0xF7}},  // NOON
    {0xF8, {0xF8, 0xF8, 0xF8, 0xF8}},  // WAW
    {0xF9, {0xF9, 0xF9, 0xFB, 0xFA}},  // HEH
    {0xFA, {0xF9, 0xF9, 0xFB, 0xFA}},  // HEH glyphs in the input are shaped as HEH
    {0xFB, {0xF9, 0xF9, 0xFB, 0xFA}},
    {0xFC, {0xFC, 0xFD, 0xFE, 0xFE}},  // FARSI YEH
    {0xFD, {0xFD, 0xFD, 0xFD, 0xFD}},  // VE
};
// clang-format on

struct GlyphIndex {
  std::array<Glyphs, 256> at{};
};

constexpr GlyphIndex MakeGlyphIndex() {
  GlyphIndex index{};
  for (int b = 0; b < 256; ++b) {
    const Byte v = static_cast<Byte>(b);
    index.at[static_cast<std::size_t>(b)] = Glyphs{v, v, v, v};
  }
  for (const GlyphRow& r : kGlyphRows) index.at[r.byte] = r.glyphs;
  return index;
}
constexpr GlyphIndex kGlyphIndex = MakeGlyphIndex();

// The letters that join the letter after them.
constexpr Byte kJoining[] = {0x8E, 0x93, 0x95, 0x97, 0x99, 0x9A, 0x9C, 0x9E, 0xA0, 0xA7, 0xA9, 0xAB, 0xAD, 0xAF,
                             0xE0, 0xE1, 0xE5, 0xE9, 0xEB, 0xED, 0xEF, 0xF1, 0xF3, 0xF4, 0xF7, 0xF9, 0xFC};

constexpr std::array<bool, 256> MakeJoining() {
  std::array<bool, 256> j{};
  for (Byte b : kJoining) j[b] = true;
  return j;
}
constexpr std::array<bool, 256> kJoins = MakeJoining();

bool IsDigit(Byte c) { return c >= '0' && c <= '9'; }
bool IsLatin(Byte c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
// The table's digits and its Arabic comma.
bool IsTableDigit(Byte c) { return c >= 0x80 && c <= 0x8A; }
bool IsLtrCore(Byte c) { return IsDigit(c) || IsLatin(c) || IsTableDigit(c); }
bool IsSeparator(Byte c) {
  return c == ',' || c == '-' || c == '.' || c == ':' || c == '/' || c == '(' || c == ')' || c == '@';
}

}  // namespace

CFarsi::CFarsi() { InitCodeTable(); }

void CFarsi::InitCodeTable() { m_mapCode.Attach(StaticCodeLookup<kFarsiSource>::kLookup); }

int CFarsi::ConvertCodepage() {
  if (m_pConverted == nullptr) return 0;
  // The bytes are a zero-terminated text, and never more than the converted count.
  const void* zero = std::memchr(m_pConverted, 0, static_cast<std::size_t>(m_nConvertedLen));
  const int length = zero ? static_cast<int>(static_cast<const char*>(zero) - m_pConverted) : m_nConvertedLen;
  // Every line keeps its length and gains a line feed; empty lines go.
  const int room = length < INT32_MAX ? length + 1 : length;
  if (plat::test::AllocationRefused(static_cast<std::size_t>(room))) throw std::bad_alloc();
  m_Output.Reset(room);
  CTokenizer lines(CTextA(m_pConverted, length), CTextA("\n"));
  for (const char* line = lines.Next(); line != nullptr; line = lines.Next()) {
    const int n = SafeStrLen(line);
    // Wiped and released however the line ends, an exception included.
    CWipedBlock<char> scratch(static_cast<std::size_t>(n) + 1, CWipedBlock<char>::kZeroed);
    char* block = scratch.Data();
    if (m_bShape) {
      ShapeFarsiLine(line, n, block);
    } else {
      CopyStringA(line, block, n + 1);
    }
    if (m_bReverse) ReorderFarsiLine(block, n, block);
    m_Output.Append(block, n);
    m_Output.AppendByte('\n');
  }
  return static_cast<int>(m_Output.GetCount());
}

bool CFarsi::IsNonJoining(unsigned char b) { return !kJoins[b]; }

int CFarsi::ShapeFarsiLine(const char* src, int n, char* dst) {
  const Byte* s = reinterpret_cast<const Byte*>(src);
  for (int i = 0; i < n; ++i) {
    // E and P look at the unshaped input only.
    const bool end = i == n - 1 || s[i + 1] == 0x20 || s[i + 1] == 0x0A;
    const bool alone = i == 0 || IsNonJoining(s[i - 1]);
    const Glyphs& g = kGlyphIndex.at[s[i]];
    const Byte out = end ? (alone ? g.endAlone : g.endJoined) : (alone ? g.innerAlone : g.innerJoined);
    dst[i] = static_cast<char>(out);
  }
  return n;
}

void CFarsi::ReorderFarsiLine(char* line, int n, char* dst) {
  if (n <= 0) return;
  Byte* l = reinterpret_cast<Byte*>(line);
  const std::size_t size = static_cast<std::size_t>(n);
  CWipedBlock<Byte> work(2 * size, CWipedBlock<Byte>::kZeroed);
  Byte* marked = work.Data();  // 1 at left-to-right positions
  Byte* t = work.Data() + size;

  // Every test looks at the line as it came in.
  for (int j = 0; j < n; ++j) {
    const Byte c = l[j];
    const bool inner = j != 0 && j != n - 1;
    bool mark = false;
    if (IsLtrCore(c) || c == '%') {
      mark = true;
    } else if (IsSeparator(c)) {
      mark = inner && (IsLtrCore(l[j - 1]) || IsLtrCore(l[j + 1]) || l[j + 1] == '+');
    } else if (c == ' ') {
      mark = j > 0 && (l[j - 1] == '.' || IsTableDigit(l[j - 1]));
    } else if (c == '+') {
      mark = inner && IsDigit(l[j + 1]);
    }
    marked[j] = mark ? 1 : 0;
  }

  // Each group of consecutive marked positions is turned round, so that reversing the whole
  // line afterwards leaves it in reading order.
  for (int j = 0; j < n;) {
    if (!marked[j]) {
      ++j;
      continue;
    }
    int end = j;
    while (end < n && marked[end]) ++end;
    for (int a = j, b = end - 1; a < b; ++a, --b) {
      const Byte x = l[a];
      l[a] = l[b];
      l[b] = x;
    }
    j = end;
  }

  for (int j = 0; j < n; ++j) t[j] = l[n - 1 - j];

  // A digit or letter followed by a full stop (a numbered line) starts the line.
  int from = 0;
  for (int i = 0; i + 1 < n; ++i) {
    if ((IsDigit(t[i]) || IsLatin(t[i])) && t[i + 1] == '.') {
      from = i;
      break;
    }
  }

  Byte* out = reinterpret_cast<Byte*>(dst);
  int k = 0;
  for (int i = from; i < n; ++i) out[k++] = t[i];
  for (int i = 0; i < from; ++i) out[k++] = t[i];
  // The Arabic comma prints as the byte of the digit nine.
  for (int i = 0; i < n; ++i) {
    if (out[i] == 0x8A) out[i] = 0x89;
  }
}
