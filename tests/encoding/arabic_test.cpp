// The Arabic converter: code table against an independent charmap, letters to isolated bytes,
// the inline code-table switch, dropped marks, line splitting, word shaping and visual order.
#include "encoding/arabic.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "encoding/convert.h"
#include "fixtures/conversion.h"
#include "fixtures/fake_printer.h"
#include "glibc_charmap.h"

namespace {

using testing_support::Hex;

std::string Convert(const std::u16string& text, int codepage = 864, char replace = '?') {
  return testing_support::Converted(text, codepage, replace);
}

// The length is passed apart from the string, so a case can ask for fewer or more bytes than the
// string holds.
std::string Bytes(const std::string& in, int length, int codepage = 864) {
  return testing_support::ConvertedBytes(in, length, codepage);
}

// Exposes the code table for lookups.
class ArabicProbe : public CArabic {
 public:
  bool Lookup(std::uint16_t unit, std::uint8_t& byte) const { return m_mapCode.Lookup(unit, byte); }
  int KeyCount() const { return m_mapCode.GetCount(); }
};

// Walks the charmap from byte to unit and asks the converter's table for the byte back. Without
// the charmap the whole test is skipped, including the extra keys and the key count, which do not
// need it.
TEST(ArabicTable, AgreesWithTheIbm864Charmap) {
  charmap::Table table;
  if (!charmap::Load("IBM864", table)) GTEST_SKIP() << "no IBM864 charmap on this machine";
  ArabicProbe probe;
  for (int byte = 0; byte < 256; ++byte) {
    const int unit = table[static_cast<std::size_t>(byte)];
    // A byte the charmap leaves undefined has no unit to look up.
    if (unit == charmap::kNone) continue;
    std::uint8_t got = 0;
    // ASSERT, because after a failed lookup there is no byte to compare; the first missing key
    // ends the test.
    ASSERT_TRUE(probe.Lookup(static_cast<std::uint16_t>(unit), got)) << std::hex << "U+" << unit;
    EXPECT_EQ(got, byte) << std::hex << "U+" << unit;
  }
  // Where our table departs from the standard: 0x25 is also the ASCII percent sign (the
  // charmap's U+066A at 0x25 holds too, through the Arabic signs), and 0xA7 is the euro sign.
  struct Extra {
    std::uint16_t unit;
    std::uint8_t byte;
  } extras[] = {{0x0025, 0x25}, {0x20AC, 0xA7}};
  // The loop above cannot reach these two pairs, since the charmap lists neither unit at that
  // byte.
  for (const Extra& e : extras) {
    std::uint8_t got = 0;
    ASSERT_TRUE(probe.Lookup(e.unit, got)) << std::hex << e.unit;
    EXPECT_EQ(got, e.byte) << std::hex << e.unit;
  }
  std::uint8_t none = 0;
  // The table maps a unit to a single byte, while this letter is written as seven: 1B 74 28, the
  // byte C5, then 1B 74 16. Found as a plain key, it would lose the switch around it.
  EXPECT_FALSE(probe.Lookup(0x0625, none)) << "ALEF WITH HAMZA BELOW is the switch, not a key";
  EXPECT_FALSE(probe.Lookup(0xFFFD, none));
  // 251 table keys (the charmap's 250 without U+066A, plus U+0025 and the euro sign) and the
  // 39 letters and signs stored before them: nothing overwrote anything.
  EXPECT_EQ(probe.KeyCount(), 290);
}

struct Case {
  std::u16string text;
  std::string expected;
  const char* note;
};

void ExpectAll(const Case* begin, const Case* end, int codepage, char replace = '?') {
  // EXPECT lets the remaining cases run after a failure. Both strings are shown in hex because
  // most of the Arabic bytes are not readable as text.
  for (const Case* c = begin; c != end; ++c) {
    const std::string got = Convert(c->text, codepage, replace);
    EXPECT_EQ(got, c->expected) << c->note << "\n got      " << Hex(got) << "\n expected " << Hex(c->expected);
  }
}

// Runs the whole path from text to printer bytes. BEH ALEF first becomes the isolated bytes A9 C7,
// shaping turns them into C8 A8, and reordering gives A8 C8, followed by a space and the line
// feed. A line that ends in an Arabic word or number carries that extra space; one that ends in a
// Latin word, such as "ab", does not.
TEST(ArabicConvert, Text) {
  // The switch must come out in forward order although the letters around it are reversed: BEH,
  // U+0625, ALEF gives A8, then the seven bytes of the switch, then C8. Dropped marks must vanish
  // before shaping, or FATHA would count as a letter between BEH and ALEF and change their places
  // in the word.
  const Case cases[] = {
      {u"\u0628\u0627", "\xA8\xC8 \n", "BEH ALEF: shaped C8 A8, reordered, a space and a line feed"},
      {u"", "\n", "an empty text is one empty line"},
      {u"\n", "\n\n", "a line feed gives an empty last line"},
      {u"   ", "   \n", "a line of spaces is written unchanged"},
      {u" \t ", " \t \n", "a blank line with a tab is unchanged"},
      {u"\u0625", "\x1B\x74\x28\xC5\x1B\x74\x16 \n", "ALEF WITH HAMZA BELOW: code-table switch, ending the word"},
      {u"\u0628\u0625\u0627", "\xA8\x1B\x74\x28\xC5\x1B\x74\x16\xC8 \n", "the switch inside a word passes shaping"},
      {u"\u0628\u064E\u0627", "\xA8\xC8 \n", "FATHA between two letters is dropped"},
      {u"\u0651", "\xF1 \n", "SHADDA is in the table"},
      {u"\u0670\u065F\u063B", "\n", "only dropped signs: an empty line"},
      {u"\u4E00", "? \n", "a unit without a byte gives ?, punctuation counts as Arabic"},
      {u"\U0001F600", "?? \n", "a surrogate pair gives two replacement bytes"},
      {u"\u066A", "% \n", "ARABIC PERCENT SIGN is 0x25"},
      {u"%", "% \n", "so is the ASCII one"},
      {u"\u20AC", "\xA7 \n", "the euro sign is 0xA7"},
      {u"\u0626", "\xC6 \n", "YEH WITH HAMZA ABOVE takes its initial form"},
      {u"\u0633\u0644\u0645", "\xEF\xE4\xD3 \n", "SEEN LAM MEEM: D3 E4 EF"},
      {u"\u0633\u0644\u0645 \u0628\u0627", "\xA8\xC8 \xEF\xE4\xD3 \n", "last letter of a word before a space"},
      {u"\u063A\u063A\u063A", "\xED\xF7\xDA \n", "GHAIN first, middle, last"},
      {u"\u0629\u0628", "\xA9\xC9 \n", "TEH MARBUTA at the start keeps its isolated byte"},
      {u"\u0649", "\xE9 \n", "ALEF MAKSURA alone keeps its isolated byte"},
      {u"\u0628\u0627 ab", "\xA8\xC8 ab\n", "Arabic then a Latin last word"},
      {u"ab \u0628\u0627", "ab \xA8\xC8 \n", "Latin then Arabic"},
      {u"\u0628\u0627 12", "12 \xA8\xC8 \n", "a number inside the run reads left to right"},
      {u"\u0661\u0662", "\xB1\xB2 \n", "Arabic-Indic digits keep their order"},
      {u"\u0628\u0627\nab", "\xA8\xC8 \nab\n", "two lines, each with its line feed"},
      {u"\u0628\u0627\n\n\u0628\u0627", "\xA8\xC8 \n\n\xA8\xC8 \n", "an empty line between is kept"},
  };
  ExpectAll(std::begin(cases), std::end(cases), 864);
}

// The expected bytes equal those for 864: asking for 1256 selects the same converter and does not
// change the output encoding.
TEST(ArabicConvert, Code1256IsTheSameConverter) {
  const Case cases[] = {
      {u"\u0628\u0627", "\xA8\xC8 \n", "BEH ALEF"},
      {u"\u0625", "\x1B\x74\x28\xC5\x1B\x74\x16 \n", "switch"},
  };
  ExpectAll(std::begin(cases), std::end(cases), 1256);
}

TEST(ArabicConvert, ReplacementByte) {
  const Case set[] = {{u"\u4E00", "# \n", "the caller's replacement byte"}};
  ExpectAll(std::begin(set), std::end(set), 864, '#');
  // A zero replacement byte ends the text there; nothing behind it is read.
  const Case zero[] = {{u"\u0628\u4E00\u0627", "\xC8 \n", "text cut at the zero byte"}};
  // BEH is left alone by the cut, so it is shaped as a one-letter word and gives C8; no byte of
  // ALEF appears.
  ExpectAll(std::begin(zero), std::end(zero), 864, '\0');
}

// Each unit grows to seven bytes, so 500 units need 3500 bytes, plus the space and the line feed.
// Space reckoned at one byte per unit would be far too small.
TEST(ArabicConvert, ManySwitchesFitTheirBlock) {
  // With identical letters, reversing their order changes nothing, so the expected text is the
  // same sequence repeated.
  const std::u16string text(500, u'\u0625');
  std::string switches;
  for (int i = 0; i < 500; ++i) switches += "\x1B\x74\x28\xC5\x1B\x74\x16";
  EXPECT_EQ(Convert(text), switches + " \n");
}

// Bytes skip the Unicode lookup but still go through shaping and reordering. In the second case a
// third byte lies behind the given length; were it read, another BEH would appear in the output.
TEST(ArabicConvertBytes, ShapesAndReorders) {
  struct {
    std::string bytes;
    int length;
    std::string expected;
    const char* note;
  } cases[] = {
      {"\xA9\xC7", 2, "\xA8\xC8 \n", "bytes already in code page 864"},
      {"\xA9\xC7\xA9", 2, "\xA8\xC8 \n", "the given length is respected"},
      {"", 0, "\n", "no bytes: one empty line"},
      {"\xA9\xC7", 99, "\xA8\xC8 \n", "a length past the bytes stops at their end"},
  };
  for (const auto& c : cases) {
    const std::string got = Bytes(c.bytes, c.length);
    EXPECT_EQ(got, c.expected) << c.note << ": got " << Hex(got);
  }
}

// Shaping alone, so the results stay in reading order and get no extra space. The form depends on
// the place in the word: GHAIN, isolated EE, becomes DA first, F7 in the middle and ED last.
// Letters with fewer forms repeat them, as ALEF does with C7 first and A8 in both later places.
TEST(ArabicShaping, Words) {
  struct {
    std::string word;
    std::string expected;
    const char* note;
  } cases[] = {
      {"\xBC\xFB\xEF", "\xD3\xE4\xEF", "SEEN LAM MEEM"},
      {"\xEE\xEE\xEE", "\xDA\xF7\xED", "GHAIN in the three places"},
      {"\xDF\xDF\xDF", "\xD9\xEC\xC5", "AIN in the three places"},
      {"\xF3\xF3\xF3", "\xE7\xF4\xF3", "HEH in the three places"},
      {"\xFD\xFD", "\xEA\xF6", "YEH first and last"},
      {"\xA9", "\xC8", "a one-letter word is in the first place"},
      {"\xC7\xC7\xC7", "\xC7\xA8\xA8", "ALEF"},
      {"\x9D\x9D", "\x9D\x9E", "LAM WITH ALEF"},
      {"\xC9\xC9\xC9", "\xC9\xC9\xC9", "TEH MARBUTA first keeps its byte"},
      {"\xE9\xE9", "\xE9\xF5", "ALEF MAKSURA"},
      {"a\xA9z", "a\xC8z", "bytes no row lists pass unchanged"},
      {"", "", "empty word"},
  };
  CArabic arabic;
  for (const auto& c : cases) {
    const CTextA got = arabic.ConvertArabicWord(CTextA(c.word.data(), static_cast<int>(c.word.size())));
    // Built with the explicit length, so the comparison covers every byte the result reports.
    const std::string bytes(got.GetBuffer(), static_cast<std::size_t>(got.GetLength()));
    EXPECT_EQ(bytes, c.expected) << c.note << ": got " << Hex(bytes);
  }
}

// Unlike reordering, shaping must not change the spacing. The tab case shows what a word is here:
// A9 C7 09 A9 counts as one word, so BEH is first (C8), ALEF is in the middle (A8) and the BEH
// behind the tab is last, keeping A9.
TEST(ArabicShaping, LinesKeepTheirSpaces) {
  struct {
    std::string line;
    std::string expected;
    const char* note;
  } cases[] = {
      {"\xBC\xFB\xEF \xA9\xC7", "\xD3\xE4\xEF \xC8\xA8", "two words"},
      {"  \xA9\xC7   \xA9\xC7 ", "  \xC8\xA8   \xC8\xA8 ", "runs of spaces at both ends and between"},
      {"\xA9\xC7\t\xA9", "\xC8\xA8\t\xA9", "only spaces separate words"},
  };
  CArabic arabic;
  for (const auto& c : cases) {
    const CTextA got = arabic.ConvertArabicLine(CTextA(c.line.data(), static_cast<int>(c.line.size())));
    const std::string bytes(got.GetBuffer(), static_cast<std::size_t>(got.GetLength()));
    EXPECT_EQ(bytes, c.expected) << c.note << ": got " << Hex(bytes);
  }
}

// The input is already shaped, so only the order changes. Neighbouring Arabic words and numbers
// form a run that is turned round as a whole, while a pure number keeps its digits in order: A 12
// gives 12, then A reversed. Spaces decide where a run ends: with two between A and B, one empty
// piece is dropped and B still comes first; with three, the run closes after A, so A stays in
// front.
TEST(ArabicReorder, Lines) {
  // A and B: Arabic words; x and y: Latin words; 12 and 34: numbers. rev() turns bytes round.
  const std::string A = "\xC8\xA8", rA = "\xA8\xC8", B = "\xE4\xD3\xEF", rB = "\xEF\xD3\xE4";
  struct {
    std::string line;
    std::string expected;
    const char* note;
  } cases[] = {
      {A + " " + B, rB + " " + rA + " ", "A B"},
      {"xy " + A, "xy " + rA + " ", "x A"},
      {A + " xy", rA + " xy", "A x: a last Latin word leaves the run"},
      {A + " xy " + B, rB + "  xy " + rA + " ", "A x B: a Latin word inside a run has its own space"},
      {A + " xy zw", " xy " + rA + " zw", "A x y"},
      {A + " 12", "12 " + rA + " ", "A 12"},
      {"12 34", "34 12 ", "12 34"},
      {"xy  zw", "xy zw", "x sp sp y: spaces shrink"},
      {A + "  " + B, rB + " " + rA + " ", "A sp sp B"},
      {A + "   " + B, rA + " " + rB + " ", "A sp sp sp B: the second empty piece closes the run"},
      {" " + A, rA + " ", "sp A"},
      {"3.5 " + A, rA + " 5.3 ", "a number with a point is not reversed on its own"},
      {"", "", "empty line"},
  };
  CArabic arabic;
  for (const auto& c : cases) {
    const CTextA got = arabic.ReverseArabic(CTextA(c.line.data(), static_cast<int>(c.line.size())));
    const std::string bytes(got.GetBuffer(), static_cast<std::size_t>(got.GetLength()));
    EXPECT_EQ(bytes, c.expected) << c.note << ": got " << Hex(bytes);
  }
}

// The two answers are independent. An empty word is a number, having no byte that is not a digit,
// yet it is not Arabic; "3.5" is Arabic but no number, which is why ReverseArabic treats it
// differently from "12". The switch appears here with its bytes back to front, 16 74 1B for 1B 74
// 16, and only the complete three bytes are accepted.
TEST(ArabicReorder, WordClasses) {
  // The literal C8 followed by "a" is written in two parts because 'a' is a hex digit and would
  // otherwise be read as part of the escape.
  struct {
    std::string word;
    bool arabic;
    bool number;
    const char* note;
  } cases[] = {
      {"", false, true, "empty"},
      {"\xC8", true, false, "a high byte"},
      {"12", true, true, "ASCII digits"},
      {"\xB1\xB2", true, true, "Arabic-Indic digits"},
      {"1\xB2", true, true, "mixed digits"},
      {"3.5", true, false, "punctuation belongs, but is no digit"},
      {"ab", false, false, "Latin"},
      {"\xC8"
       "a",
       false, false, "one Latin letter spoils it"},
      {"@", false, false, "0x40 is not in the punctuation range"},
      {"\x16\x74\x1B", true, false, "the switch back"},
      {"\xC8\x28\x74\x1B", true, false, "the switch at the end of the word"},
      {"\xC8\x16\x74", false, false, "a switch cut short is not one"},
  };
  CArabic arabic;
  for (const auto& c : cases) {
    const CTextA w(c.word.data(), static_cast<int>(c.word.size()));
    EXPECT_EQ(arabic.IsArabicWord(w), c.arabic) << c.note;
    EXPECT_EQ(arabic.IsArabicNumber(w), c.number) << c.note;
  }
}

TEST(ArabicFactory, CodesMakeTheArabicConverter) {
  for (int code : {864, 1256}) {
    // The test owns the converter that the factory returns. A null result fails the check below as
    // well, since dynamic_cast of a null pointer gives null.
    std::unique_ptr<CCodepage> c(CreateCodepage(code));
    EXPECT_NE(dynamic_cast<CArabic*>(c.get()), nullptr) << code;
  }
}

}  // namespace
