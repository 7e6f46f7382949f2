#include "encoding/arabic.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "platform/seams.h"
#include "support/alloc.h"
#include "support/text_list.h"
#include "support/trace.h"

using namespace plat;

namespace {

using Byte = std::uint8_t;

// Code page 864 as the Unicode Consortium maps it (generated): kTable864Standard, indexed by byte.
#include "encoding/tables/arabic_864.inc"

// Our table departs from the standard in two bytes: 0x25 is the ASCII percent sign (the
// Arabic one is stored separately below) and 0xA7, empty in the standard, is the euro sign.
constexpr std::array<std::uint16_t, 256> MakeIbm864() {
  std::array<std::uint16_t, 256> t{};
  for (int b = 0; b < 256; ++b) t[static_cast<std::size_t>(b)] = kTable864Standard[b];
  t[0x25] = 0x0025;
  t[0xA7] = 0x20AC;
  return t;
}
constexpr std::array<std::uint16_t, 256> kIbm864 = MakeIbm864();

// Arabic base letters at the byte of their isolated form (YEH WITH HAMZA ABOVE, which has no
// isolated form in code page 864, at its initial form) and four Arabic signs. Stored before
// the table, which holds none of these characters.
// clang-format off
constexpr UnitByte kBaseLetters[] = {
    {0x0621, 0xC1}, {0x0622, 0xC2}, {0x0623, 0xC3}, {0x0624, 0xC4}, {0x0626, 0xC6}, {0x0627, 0xC7},
    {0x0628, 0xA9}, {0x0629, 0xC9}, {0x062A, 0xAA}, {0x062B, 0xAB}, {0x062C, 0xAD}, {0x062D, 0xAE},
    {0x062E, 0xAF}, {0x062F, 0xCF}, {0x0630, 0xD0}, {0x0631, 0xD1}, {0x0632, 0xD2}, {0x0633, 0xBC},
    {0x0634, 0xBD}, {0x0635, 0xBE}, {0x0636, 0xEB}, {0x0637, 0xD7}, {0x0638, 0xD8}, {0x0639, 0xDF},
    {0x063A, 0xEE}, {0x0641, 0xBA}, {0x0642, 0xF8}, {0x0643, 0xFC}, {0x0644, 0xFB}, {0x0645, 0xEF},
    {0x0646, 0xF2}, {0x0647, 0xF3}, {0x0648, 0xE8}, {0x0649, 0xE9}, {0x064A, 0xFD}, {0x066A, 0x25},
    {0x066B, 0x2C}, {0x066C, 0x27}, {0x066D, 0x2A},
};
// clang-format on

// The table loop over code page 864 after the letters and signs; the one lookup all the
// converters share.
constexpr CodeSource kArabicSource{kIbm864.data(), kBaseLetters, sizeof kBaseLetters / sizeof kBaseLetters[0]};

constexpr char16_t kAlefHamzaBelow = 0x0625;
// ALEF WITH HAMZA BELOW in logical order: back to table 22 (written reversed), the byte of
// table 40, select table 40 (reversed). Reordering turns the whole word round, so the printer
// receives ESC 't' 40, 0xC5, ESC 't' 22.
constexpr char kSwitch[7] = {0x16, 0x74, 0x1B, static_cast<char>(0xC5), 0x28, 0x74, 0x1B};
constexpr int kSwitchExtra = static_cast<int>(sizeof kSwitch) - 1;

// Vowel marks and other signs the table lacks (SHADDA, U+0651, is in the table).
bool IsDroppedSign(char16_t u) {
  return (u >= 0x063B && u <= 0x063F) || (u >= 0x064B && u <= 0x0650) || (u >= 0x0652 && u <= 0x065F) || u == 0x0670;
}

// Positional forms: the byte written at the first, a middle and the last index of a word.
struct Forms {
  Byte byte;
  Byte first;
  Byte middle;
  Byte last;
};

// Code page 864's initial forms also serve as medial forms. TEH MARBUTA and ALEF MAKSURA have
// no initial form: at the start of a word they keep their isolated byte.
// clang-format off
constexpr Forms kForms[] = {
    {0x99, 0x99, 0x9A, 0x9A},  // LAM WITH ALEF WITH HAMZA ABOVE
    {0x9D, 0x9D, 0x9E, 0x9E},  // LAM WITH ALEF
    {0xF9, 0xF9, 0xFA, 0xFA},  // LAM WITH ALEF WITH MADDA ABOVE
    {0xA9, 0xC8, 0xC8, 0xA9},  // BEH
    {0xAA, 0xCA, 0xCA, 0xAA},  // TEH
    {0xAB, 0xCB, 0xCB, 0xAB},  // THEH
    {0xAD, 0xCC, 0xCC, 0xAD},  // JEEM
    {0xAE, 0xCD, 0xCD, 0xAE},  // HAH
    {0xAF, 0xCE, 0xCE, 0xAF},  // KHAH
    {0xBA, 0xE1, 0xE1, 0xBA},  // FEH
    {0xBC, 0xD3, 0xD3, 0xBC},  // SEEN
    {0xBD, 0xD4, 0xD4, 0xBD},  // SHEEN
    {0xBE, 0xD5, 0xD5, 0xBE},  // SAD
    {0xEB, 0xD6, 0xD6, 0xEB},  // DAD
    {0xEF, 0xE5, 0xE5, 0xEF},  // MEEM
    {0xF2, 0xE6, 0xE6, 0xF2},  // NOON
    {0xF8, 0xE2, 0xE2, 0xF8},  // QAF
    {0xFB, 0xE4, 0xE4, 0xFB},  // LAM
    {0xFC, 0xE3, 0xE3, 0xFC},  // KAF
    {0xFD, 0xEA, 0xEA, 0xF6},  // YEH
    {0xC1, 0xC1, 0xC1, 0xC1},  // HAMZA
    {0xC2, 0xC2, 0xA2, 0xA2},  // ALEF WITH MADDA ABOVE
    {0xC3, 0xC3, 0xA5, 0xA5},  // ALEF WITH HAMZA ABOVE
    {0xC7, 0xC7, 0xA8, 0xA8},  // ALEF
    {0xC9, 0xC9, 0xC9, 0xC9},  // TEH MARBUTA
    {0xE9, 0xE9, 0xF5, 0xF5},  // ALEF MAKSURA
    {0xDF, 0xD9, 0xEC, 0xC5},  // AIN
    {0xEE, 0xDA, 0xF7, 0xED},  // GHAIN
    {0xF3, 0xE7, 0xF4, 0xF3},  // HEH
};
// clang-format on

struct FormIndex {
  std::array<Forms, 256> at{};
};

// Every byte maps to itself unless a row above says otherwise.
constexpr FormIndex MakeFormIndex() {
  FormIndex index{};
  for (int b = 0; b < 256; ++b) {
    const Byte v = static_cast<Byte>(b);
    index.at[static_cast<std::size_t>(b)] = Forms{v, v, v, v};
  }
  for (const Forms& f : kForms) index.at[f.byte] = f;
  return index;
}
constexpr FormIndex kFormIndex = MakeFormIndex();

// Trace locations: fixed line numbers, so trace files stay comparable from build to build.
constexpr char16_t kFnConvertUni2Codepage[] = u"CArabic::ConvertUni2Codepage";
constexpr char16_t kFnConvertCodepage[] = u"CArabic::ConvertCodepage";
constexpr char16_t kFnConvertArabicLine[] = u"CArabic::ConvertArabicLine";
constexpr char16_t kFnConvertArabicWord[] = u"CArabic::ConvertArabicWord";

// Shapes the n bytes of one word in place.
void ShapeWord(char* w, int n) {
  for (int i = 0; i < n; ++i) {
    const Byte b = static_cast<Byte>(w[i]);
    const Forms& f = kFormIndex.at[b];
    if (i == 0) {
      if (b == 0xC9) Trace(kFnConvertArabicWord, 518, u"mismatch 0xC9, begin", 0);
      if (b == 0xE9) Trace(kFnConvertArabicWord, 541, u"mismatch 0xE9, begin", 0);
      w[i] = static_cast<char>(f.first);
    } else {
      w[i] = static_cast<char>(i == n - 1 ? f.last : f.middle);
    }
  }
}

bool IsNumberSpan(const Byte* p, int n) {
  for (int i = 0; i < n; ++i) {
    if (!((p[i] >= 0x30 && p[i] <= 0x39) || (p[i] >= 0xB0 && p[i] <= 0xB9))) return false;
  }
  return true;
}

bool IsSwitchAt(const Byte* p, int n, int i) {
  return i + 2 < n && (p[i] == 0x28 || p[i] == 0x16) && p[i + 1] == 0x74 && p[i + 2] == 0x1B;
}

bool IsArabicSpan(const Byte* p, int n) {
  if (n <= 0) return false;
  for (int i = 0; i < n; ++i) {
    if (p[i] >= 0x80) continue;
    if (IsSwitchAt(p, n, i)) {
      i += 2;
      continue;
    }
    if (p[i] >= 0x21 && p[i] <= 0x3F) continue;
    return false;
  }
  return true;
}

bool IsBlank(const char* p, int n) {
  for (int i = 0; i < n; ++i) {
    const Byte b = static_cast<Byte>(p[i]);
    if (b != ' ' && (b < 9 || b > 13)) return false;
  }
  return true;
}

// A fixed-capacity byte scratch that is wiped before it is released.
class Scratch {
 public:
  explicit Scratch(std::size_t capacity) : m_block(capacity) {}

  void Push(char c) { m_block.Data()[m_n++] = c; }
  void Push(const char* p, int n) {
    std::memcpy(m_block.Data() + m_n, p, static_cast<std::size_t>(n));
    m_n += static_cast<std::size_t>(n);
  }
  void PushReversed(const char* p, int n) {
    for (int i = n - 1; i >= 0; --i) m_block.Data()[m_n++] = p[i];
  }
  void PushReversed(const Scratch& other) { PushReversed(other.Data(), other.Size()); }
  bool Empty() const { return m_n == 0; }
  void Clear() { m_n = 0; }
  const char* Data() const { return m_block.Data(); }
  int Size() const { return static_cast<int>(m_n); }

 private:
  CWipedBlock<char> m_block;
  std::size_t m_n = 0;
};

const Byte* Bytes(const CTextA& t) { return reinterpret_cast<const Byte*>(t.GetBuffer()); }

}  // namespace

CArabic::CArabic() { InitCodeTable(); }

void CArabic::InitCodeTable() { m_mapCode.Attach(StaticCodeLookup<kArabicSource>::kLookup); }

int CArabic::ConvertUni2Codepage() {
  if (m_pszUnicode == nullptr) {  // no text: an empty result, not the last one
    ReleaseConverted();
    return CCodepage::ConvertCodepage();
  }
  m_nUnicodeLen = UnitsToConvert();
  // One block sized for every switch at once, instead of one regrowth per occurrence.
  std::size_t switches = 0;
  for (int i = 0; i < m_nUnicodeLen; ++i) {
    if (m_pszUnicode[i] == kAlefHamzaBelow) ++switches;
  }
  const std::size_t size = static_cast<std::size_t>(m_nUnicodeLen) + kSwitchExtra * switches;
  if (size >= static_cast<std::size_t>(INT32_MAX)) throw std::bad_alloc();

  ReleaseConverted();
  m_pConverted = NewConverted(static_cast<int>(size));
  m_nConvertedLen = 0;
  int arabic1256Count = 0;
  for (int i = 0; i < m_nUnicodeLen; ++i) {
    const char16_t u = m_pszUnicode[i];
    Byte byte = 0;
    if (m_mapCode.Lookup(static_cast<std::uint16_t>(u), byte)) {
      m_pConverted[m_nConvertedLen++] = static_cast<char>(byte);
    } else if (u == kAlefHamzaBelow) {
      ++arabic1256Count;
      TraceDebug(kFnConvertUni2Codepage, 135, u"arabic1256Count:%d", arabic1256Count);
      std::memcpy(m_pConverted + m_nConvertedLen, kSwitch, sizeof kSwitch);
      m_nConvertedLen += static_cast<int>(sizeof kSwitch);
    } else if (IsDroppedSign(u)) {
      Trace(kFnConvertUni2Codepage, 184, u"passing char %04x\n", static_cast<unsigned int>(u));
    } else {
      m_pConverted[m_nConvertedLen++] = m_cReplace;
      Trace(kFnConvertUni2Codepage, 179, u"mismatch char %04x\n", static_cast<unsigned int>(u));
    }
  }
  m_pConverted[m_nConvertedLen] = '\0';
  return ConvertCodepage();
}

int CArabic::ConvertCodepage() {
  if (m_pConverted == nullptr) return 0;
  // The bytes are a zero-terminated text, and never more than the converted count.
  const void* zero = std::memchr(m_pConverted, 0, static_cast<std::size_t>(m_nConvertedLen));
  const int length = zero ? static_cast<int>(static_cast<const char*>(zero) - m_pConverted) : m_nConvertedLen;
  const CTextA text(m_pConverted, length);
  const CTextListA lines = text.Tokenize("\n", false, false);

  // Reordering adds at most a few spaces a line; the buffer grows if it must.
  const std::size_t expected = static_cast<std::size_t>(length) + 2 * static_cast<std::size_t>(lines.GetCount());
  const int room = expected < static_cast<std::size_t>(INT32_MAX) ? static_cast<int>(expected) : length;
  if (plat::test::AllocationRefused(static_cast<std::size_t>(room))) throw std::bad_alloc();
  m_Output.Reset(room);
  for (int i = 0; i < lines.GetCount(); ++i) {
    CTextA line = lines.GetAt(i);
    if (!IsBlank(line.GetBuffer(), line.GetLength())) {
      if (m_bShape) line = ConvertArabicLine(line);
      if (m_bReverse) {
        TraceDebug(kFnConvertCodepage, 219, u"start ReverseArabic count : %d", line.GetLength());
        line = ReverseArabic(line);
        TraceDebug(kFnConvertCodepage, 221, u"end ReverseArabic count : %d", line.GetLength());
      }
    }
    m_Output.Append(line.GetBuffer(), line.GetLength());
    m_Output.AppendByte('\n');
  }
  return static_cast<int>(m_Output.GetCount());
}

// Words are the runs between spaces, shaped in place in one copy of the line: the same pieces
// a split at spaces gives, without a string per word.
CTextA CArabic::ConvertArabicLine(const CTextA& line) {
  TraceDebug(kFnConvertArabicLine, 238, u"start ConvertArabicLine count : %d", line.GetLength());
  CTextA result(line);
  char* p = result.GetBuffer();
  const int n = result.GetLength();
  for (int i = 0; i < n;) {
    if (p[i] == ' ') {
      ++i;
      continue;
    }
    int end = i;
    while (end < n && p[end] != ' ') ++end;
    ShapeWord(p + i, end - i);
    i = end;
  }
  TraceDebug(kFnConvertArabicLine, 261, u"end ConvertArabicLine count : %d", result.GetLength());
  return result;
}

CTextA CArabic::ConvertArabicWord(const CTextA& word) {
  CTextA result(word);
  ShapeWord(result.GetBuffer(), result.GetLength());
  return result;
}

CTextA CArabic::ReverseArabic(const CTextA& line) {
  const char* s = line.GetBuffer();
  const int n = line.GetLength();
  // Every input byte but the spaces is placed once; each piece adds at most two spaces, and
  // there are at most n + 1 pieces.
  const std::size_t bound = 3 * static_cast<std::size_t>(n) + 4;
  Scratch placed(bound);  // S: the text placed so far
  Scratch run(bound);     // R: the right-to-left run, in reading order
  bool inRun = false;
  int empties = 0;

  for (int start = 0;;) {
    int end = start;
    while (end < n && s[end] != ' ') ++end;
    const bool last = end >= n;
    const char* w = s + start;
    const int wn = end - start;
    const Byte* wb = reinterpret_cast<const Byte*>(w);

    if (IsArabicSpan(wb, wn)) {
      inRun = true;
      if (!run.Empty()) run.Push(' ');
      if (IsNumberSpan(wb, wn)) {
        run.PushReversed(w, wn);
      } else {
        run.Push(w, wn);
      }
    } else if (wn == 0) {
      // Only the second empty piece of the line closes the run; later ones change nothing.
      if (empties < 2 && ++empties == 2) {
        inRun = false;
        if (!run.Empty()) {
          placed.PushReversed(run);
          if (!last) placed.Push(' ');
          run.Clear();
        }
      }
    } else {
      if (last) inRun = false;
      if (inRun) {
        if (!run.Empty()) run.Push(' ');
        run.PushReversed(w, wn);
        run.Push(' ');
      } else {
        if (!run.Empty()) {
          placed.PushReversed(run);
          placed.Push(' ');
          run.Clear();
        }
        placed.Push(w, wn);
        if (!last) placed.Push(' ');
      }
    }
    if (last) break;
    start = end + 1;
  }
  if (!run.Empty()) {
    placed.PushReversed(run);
    if (inRun) placed.Push(' ');
  }
  return CTextA(placed.Data(), placed.Size());
}

bool CArabic::IsArabicNumber(const CTextA& word) { return IsNumberSpan(Bytes(word), word.GetLength()); }

bool CArabic::IsArabicWord(const CTextA& word) { return IsArabicSpan(Bytes(word), word.GetLength()); }
