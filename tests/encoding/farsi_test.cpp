// The Farsi converter: its code table, line splitting (empty lines dropped), shaping by word end
// and joining, and the visual order with left-to-right groups.
#include "encoding/farsi.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "encoding/convert.h"
#include "fixtures/conversion.h"
#include "fixtures/fake_printer.h"
#include "glibc_charmap.h"

namespace {

using testing_support::Hex;

// Code 27 is the number under which the factory makes CFarsi, so this runs the whole path: table
// lookup, line splitting, shaping and reordering.
std::string Convert(const std::u16string& text, char replace = '?') {
  return testing_support::Converted(text, 27, replace);
}

// Derives from the converter to reach its map, so the table can be checked before shaping and
// reordering change the bytes.
class FarsiProbe : public CFarsi {
 public:
  bool Lookup(std::uint16_t unit, std::uint8_t& byte) const { return m_mapCode.Lookup(unit, byte); }
};

TEST(FarsiTable, BoxDrawingAgreesWithTheIbm437Charmap) {
  charmap::Table table;
  if (!charmap::Load("IBM437", table)) GTEST_SKIP() << "no IBM437 charmap on this machine";
  FarsiProbe probe;
  // Takes the unit IBM437 has at each position and expects the same position back. U+2588, for
  // example, is at 0xDB there and must look up as 0xDB.
  for (int b = 0xB0; b <= 0xDF; ++b) {
    std::uint8_t got = 0;
    ASSERT_TRUE(probe.Lookup(table[static_cast<std::size_t>(b)], got)) << std::hex << b;
    EXPECT_EQ(got, b) << std::hex << b;
  }
}

TEST(FarsiTable, Units) {
  struct {
    std::uint16_t unit;
    int byte;  // -1: not a key
    const char* note;
  } cases[] = {
      {0x06F6, 0x86, "EXTENDED ARABIC-INDIC DIGIT SIX"},
      {0x0666, 0x86, "ARABIC-INDIC DIGIT SIX gives the same byte"},
      {0x06F0, 0x80, "first extended digit"},
      {0x0669, 0x89, "last digit"},
      {0x0621, 0x8F, "HAMZA"},
      {0x0626, 0x8E, "YEH WITH HAMZA ABOVE"},
      {0x0640, 0x8B, "TATWEEL"},
      {0x060C, 0x8A, "ARABIC COMMA"},
      {0x061F, 0x8C, "ARABIC QUESTION MARK"},
      {0x0622, 0x8D, "ALEF WITH MADDA ABOVE"},
      {0xFEFB, 0xF2, "LAM WITH ALEF"},
      {0x06A9, 0xED, "KEHEH is the table's letter"},
      {0x0643, -1, "KAF is not"},
      {0x06CB, 0xFD, "VE"},
      {0x0041, 0x41, "ASCII"},
      {0xFFFD, -1, "U+FFFD is never a key"},
  };
  FarsiProbe probe;
  for (const auto& c : cases) {
    std::uint8_t got = 0;
    const bool found = probe.Lookup(c.unit, got);
    EXPECT_EQ(found, c.byte >= 0) << c.note;
    // The byte is compared when the unit was both expected and found; a wrong presence has already
    // been reported by the check above.
    if (found && c.byte >= 0) {
      EXPECT_EQ(got, c.byte) << c.note;
    }
  }
  // No unit converts to a byte that only shaping produces.
  for (int u = 0; u < 0x10000; ++u) {
    std::uint8_t got = 0;
    if (!probe.Lookup(static_cast<std::uint16_t>(u), got)) continue;
    for (int glyph : {0x91, 0x92, 0x9B, 0xA8, 0xE2, 0xE3, 0xE4, 0xF0, 0xF1, 0xFA, 0xFB, 0xFE, 0xFF})
      EXPECT_NE(got, glyph) << std::hex << "U+" << u;
  }
}

struct Case {
  std::u16string text;
  std::string expected;
  const char* note;
};

// Input is in reading order and output in visual order, with a line feed after each kept line even
// if the input had none. For "1. " ALEF BEH the table gives 31 2E 20 90 93, shaping turns the
// final BEH into 92, and reordering keeps the number in front while the two letters swap: 31 2E 20
// 92 90. The comma's table byte is 0x8A; reordering is the step that makes it 0x89.
TEST(FarsiConvert, Text) {
  const Case cases[] = {
      {u"", "", "an empty text gives nothing"},
      {u"\n\n\n", "", "line feeds only give nothing"},
      {u"\u0627\u0628\u0627", "\x91\x93\x90\n", "ALEF BEH ALEF: 90 93 91 shaped, then reversed"},
      {u"\u0627\u0628\u0627\n\n\u0628", "\x91\x93\x90\n\x92\n", "the empty line between two lines vanishes"},
      {u"\n\u0628\n", "\x92\n", "line feeds at both ends vanish"},
      {u"\u06F6", "\x86\n", "a digit"},
      {u"\u0643", "?\n", "KAF has no byte"},
      {u"\U0001F600", "??\n", "a surrogate pair gives two replacement bytes"},
      {u"  ", "  \n", "a line of spaces is kept"},
      {u"\u0627\u060C\u0628", "\x92\x89\x90\n", "the Arabic comma prints as 0x89"},
      {u"1. \u0627\u0628", "1. \x92\x90\n", "a numbered line keeps its number at the left"},
  };
  for (const Case& c : cases) {
    const std::string got = Convert(c.text);
    EXPECT_EQ(got, c.expected) << c.note << "\n got      " << Hex(got) << "\n expected " << Hex(c.expected);
  }
  // A zero replacement byte ends the text there.
  EXPECT_EQ(Convert(u"\u0628\u0643\u0628", '\0'), "\x92\n");
}

TEST(FarsiConvertBytes, ShapesAndReorders) {
  char* out = nullptr;
  // For this code ConvertBytes does not pass bytes through. The first three, 90 93 90, are shaped
  // to 90 93 91 and reversed to 91 93 90, and the line feed makes the count 4; the fourth input
  // byte lies past the length and is ignored.
  const int n = ConvertBytes("\x90\x93\x90\x90", 3, &out, 27, '?');
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(std::string(out, static_cast<std::size_t>(n)), "\x91\x93\x90\n") << "the given length is respected";
  delete[] out;
}

// Shaping picks a glyph for each byte from its neighbours and leaves the line in reading order. In
// 93 E1 93 the first BEH has a letter after it and stays 93, AIN is joined on both sides and
// becomes E3, and the last BEH ends the word and becomes 92. After DAL, which does not join
// forward, ALEF keeps 90 instead of the joined 91.
TEST(FarsiShaping, Lines) {
  struct {
    std::string line;
    std::string expected;
    const char* note;
  } cases[] = {
      {"\xF3\x90", "\xF3\x91", "LAM ALEF"},
      {"\x95\x90", "\x95\x91", "PEH ALEF"},
      {"\x90\x93\x90", "\x90\x93\x91", "ALEF after BEH joins"},
      {" \xE1 ", " \xE1 ", "AIN alone"},
      {"\x93\xE1", "\x93\xE2", "AIN after BEH at the end"},
      {"\x93\xE1\x93", "\x93\xE3\x92", "AIN inside after BEH"},
      {"\xE1\x93", "\xE4\x92", "AIN at the start before a letter"},
      {"\x90\xFC", "\x90\xFC", "FARSI YEH at the end after ALEF"},
      {"\x93\xFC", "\x93\xFD", "FARSI YEH at the end after BEH"},
      {"\x93\xFC\x93", "\x93\xFE\x92", "FARSI YEH inside"},
      {"\xF9\xF9 \xF9", "\xFB\xF9 \xF9", "HEH: joined, end, alone"},
      {"\xFA\x93", "\xFB\x92", "a HEH glyph in the input is shaped as HEH"},
      {"\xE5\xE5\xE5", "\xE8\xE7\xE6", "GHAIN start, inside, end"},
      {"\x93\xA2\x90", "\x93\xA2\x90", "DAL does not join the letter after it"},
      {"ab?", "ab?", "ASCII passes"},
  };
  // One converter serves all the cases, so anything a line left behind in it would show up in the
  // next.
  CFarsi farsi;
  for (const auto& c : cases) {
    // Each input byte gives one output byte, so a buffer of the line's own size is enough, and the
    // returned count equals that size.
    std::string out(c.line.size(), '\0');
    EXPECT_EQ(farsi.ShapeFarsiLine(c.line.data(), static_cast<int>(c.line.size()), &out[0]),
              static_cast<int>(c.line.size()));
    EXPECT_EQ(out, c.expected) << c.note << ": got " << Hex(out);
  }
}

// Reordering turns the line round but keeps left-to-right groups readable: 90 93 20 "3.5" becomes
// "3.5" 20 93 90, with the digits and the point in their original order.
TEST(FarsiReorder, Lines) {
  struct {
    std::string line;
    std::string expected;
    const char* note;
  } cases[] = {
      {"\x90 1.5 \x93", "1.5 \x90\x93 ", "a number with a point moves to the left end"},
      {"1.\x90\x93", "1.\x93\x90", "numbered line"},
      {"\x90\x93 3.5", "3.5 \x93\x90", "number at the end"},
      {"\x90\x8A\x93", "\x93\x89\x90", "Arabic comma becomes 0x89"},
      {"ab cd", "cd ab", "Latin words keep their letters, the line turns round"},
      {"(12) \x90", "\x90 12)(", "brackets at the line's ends are not marked"},
      {"a+1 \x90", "\x90 a+1", "plus before a digit"},
      {"\x90", "\x90", "one byte"},
      {"", "", "nothing"},
  };
  CFarsi farsi;
  for (const auto& c : cases) {
    std::string buf = c.line;
    // Source and destination are the same buffer, so the method must work in place. For the empty
    // case &buf[0] refers to the string's terminator, which is valid to point at, and the length
    // is 0.
    farsi.ReorderFarsiLine(&buf[0], static_cast<int>(buf.size()), &buf[0]);
    EXPECT_EQ(buf, c.expected) << c.note << ": got " << Hex(buf);
  }
}

TEST(FarsiReorder, LongLineFollowsTheSameRules) {
  // 300 bytes: 50 numbers between Persian words; every number reads left to right.
  std::string line, expected;
  for (int i = 0; i < 50; ++i) line += "\x90\x93 12 ";
  // Each six-byte piece 90 93 20 31 32 20 turns into 20 31 32 20 93 90: letters and spaces are
  // mirrored, the digits 31 32 are not.
  for (int i = 0; i < 50; ++i) expected += " 12 \x93\x90";
  CFarsi farsi;
  std::string out(line.size(), '\0');
  // Here the destination is a separate buffer, the other way of calling besides the in-place one
  // above.
  farsi.ReorderFarsiLine(&line[0], static_cast<int>(line.size()), &out[0]);
  EXPECT_EQ(out, expected);
}

TEST(FarsiFactory, Code27MakesTheFarsiConverter) {
  std::unique_ptr<CCodepage> c(CreateCodepage(27));
  // The cast yields null unless the object is a CFarsi or derived from it, so the plain fallback
  // converter would fail here.
  EXPECT_NE(dynamic_cast<CFarsi*>(c.get()), nullptr);
}

}  // namespace
