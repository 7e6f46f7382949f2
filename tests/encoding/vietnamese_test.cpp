// The Vietnamese converters: VISCII's joining of a base letter and a tone mark, the two TCVN
// tables against the C library's TCVN5712-1 charmap.
#include "encoding/tables/vietnamese.h"

#include <gtest/gtest.h>
#include <unicode/uchar.h>
#include <unicode/unorm2.h>

#include <cstdint>
#include <string>

#include "encoding/convert.h"
#include "fixtures/conversion.h"
#include "fixtures/fake_printer.h"
#include "glibc_charmap.h"

namespace {

using charmap::kNone;
using testing_support::Hex;

constexpr int kTcvn3Lower = 49;
constexpr int kTcvn3Upper = 50;
constexpr int kViscii = 51;

std::string Convert(const std::u16string& text, int codepage, int length = -1) {
  return testing_support::Converted(text, codepage, '?', length);
}

TEST(Viscii, JoinsABaseLetterAndOneFollowingMark) {
  struct Case {
    std::u16string text;
    int length;  // -1: the whole text
    std::string expected;
    const char* note;
  } cases[] = {
      {u"a\u0301", -1, "\xe1", "a + acute is the precomposed letter"},
      {u"\u00e1", -1, "\xe1", "precomposed a acute"},
      {u"\u00e2\u0309", -1, "\xa6", "a circumflex + hook above"},
      {u"\u00e2", -1, "\xe2", "a circumflex alone"},
      {u"\u01af\u0323", -1, "\xb9", "U with horn + dot below"},
      {u"y\u0303", -1, "\xdb", "y + tilde"},
      {u"A\u0300", -1, "\xc0", "A + grave"},
      {u"\u0111\u0301", -1, "\xf0?", "d with stroke takes no tone mark"},
      {u"b\u0301", -1, "b?", "not a vowel"},
      {u"\u0301a", -1, "?a", "a mark at the start stands alone"},
      {u"a\u0301\u0323", -1, "\xe1?", "one mark is joined, the second stands alone"},
      {u"\u00e1\u0323", -1, "\xe1?", "a letter that carries a tone mark takes no second one"},
      {u"a\u0302", -1, "a?", "the circumflex is none of the five tone marks"},
      {u"a\u0301", 1, "a", "the length ends after the base letter: no joining past it"},
      {u"Vi\u00ea\u0323t Nam", -1, "Vi\xaet Nam", "a word: n units and one pair give n - 1 bytes"},
      {u"\u0002\u1eb2A\u1ea7\u0103", -1,
       "?\x02"
       "A\xa5\xe5",
       "only U+1EB2 gives 0x02"},
      {u"\U0001F600", -1, "??", "a surrogate pair gives two replacement bytes"},
  };
  for (const auto& c : cases) {
    const std::string got = Convert(c.text, kViscii, c.length);
    EXPECT_EQ(got, c.expected) << c.note << ": got " << Hex(got) << " expected " << Hex(c.expected);
  }
}

// Each of the 120 pairs gives, as one byte, the letter that Unicode composition makes of it.
TEST(Viscii, EveryPairEqualsItsCanonicalComposition) {
  UErrorCode err = U_ZERO_ERROR;
  const UNormalizer2* nfc = unorm2_getNFCInstance(&err);
  ASSERT_TRUE(U_SUCCESS(err));
  const std::u16string bases = u"AEIOUYaeiouy\u00c2\u00ca\u00d4\u00e2\u00ea\u00f4\u0102\u0103\u01a0\u01a1\u01af\u01b0";
  const std::u16string marks = u"\u0300\u0301\u0303\u0309\u0323";
  for (char16_t base : bases) {
    for (char16_t mark : marks) {
      // Full NFC, not the primary pair: a circumflex letter with the dot below reorders first.
      const char16_t pair[2] = {base, mark};
      char16_t composed[4] = {};
      err = U_ZERO_ERROR;
      const int32_t n = unorm2_normalize(nfc, pair, 2, composed, 4, &err);
      ASSERT_TRUE(U_SUCCESS(err));
      ASSERT_EQ(n, 1) << std::hex << base << " " << mark << " does not compose";
      const std::string joined = Convert(std::u16string{base, mark}, kViscii);
      const std::string single = Convert(std::u16string(1, composed[0]), kViscii);
      EXPECT_EQ(joined.size(), 1u) << std::hex << base << " " << mark << ": " << Hex(joined);
      EXPECT_EQ(joined, single) << std::hex << base << " " << mark;
      EXPECT_NE(single, "?") << "U+" << std::hex << composed[0] << " has no VISCII byte";
    }
  }
}

TEST(Viscii, ComposeLooksOnlyWithinTheLength) {
  CViscii c;
  c.SetUnicode(u"a\u0301a", 3, kViscii);
  char16_t out = u'x';
  EXPECT_TRUE(c.ComposeVietnamese(0, out));
  EXPECT_EQ(out, u'\u00e1');
  out = u'x';
  for (int index : {1, 2, 3, -1, 1000}) {
    EXPECT_FALSE(c.ComposeVietnamese(index, out)) << index;
    EXPECT_EQ(out, u'x') << "out stays as it was, index " << index;
  }
  CViscii empty;
  EXPECT_FALSE(empty.ComposeVietnamese(0, out)) << "no text yet";
}

// The lower-case table holds the standard's lower-case letters at its bytes and nothing else
// above 0x7F; the capitals table holds their capitals at the same bytes, except for the three
// capitals kept at their own standard bytes. Below 0x80 both are ASCII, where the standard puts
// capitals among the C0 codes.
TEST(Tcvn3, TablesFollowTheStandard) {
  charmap::Table tcvn;
  if (!charmap::Load("TCVN5712-1", tcvn)) GTEST_SKIP() << "TCVN5712-1 charmap not readable";
  for (int b = 0x80; b < 0x100; ++b) {
    const std::uint16_t u = tcvn[static_cast<std::size_t>(b)];
    const bool lower = u != kNone && u_islower(u);
    std::uint16_t wantLower = lower ? u : kNone;
    std::uint16_t wantUpper = lower ? static_cast<std::uint16_t>(u_toupper(u)) : kNone;
    if (b == 0xA1 || b == 0xA2 || b == 0xA7) wantUpper = u;      // A breve, A circumflex, D stroke
    if (b == 0xA8 || b == 0xA9 || b == 0xAE) wantUpper = kNone;  // their lower-case bytes
    for (auto [code, want] : {std::pair<int, std::uint16_t>{kTcvn3Lower, wantLower}, {kTcvn3Upper, wantUpper}}) {
      if (want == kNone) continue;
      const std::string got = Convert(std::u16string(1, static_cast<char16_t>(want)), code);
      EXPECT_EQ(got, std::string(1, static_cast<char>(b)))
          << "code " << code << " U+" << std::hex << want << ": got " << Hex(got);
    }
  }
}

TEST(Tcvn3, ConvertText) {
  struct Case {
    int codepage;
    std::u16string text;
    std::string expected;
    const char* note;
  } cases[] = {
      {kTcvn3Lower, u"\u00e1\u0103\u0111\u1ef5", "\xb8\xa8\xae\xfe", "lower-case letters"},
      {kTcvn3Lower, u"\u00c1\u0102\u0110", "???", "no capitals"},
      {kTcvn3Upper, u"\u00c1\u0102\u00c2\u0110", "\xb8\xa1\xa2\xa7", "capitals"},
      {kTcvn3Upper, u"\u00ca\u00d4\u01a0\u01af\u00da\u00d3", "\xaa\xab\xac\xad\xf3\xe3", "capitals at lower bytes"},
      {kTcvn3Upper, u"\u00e1\u0103Aa", "??Aa", "no lower-case letters above ASCII"},
      {kTcvn3Lower, u"a\u0301", "a?", "nothing is joined"},
      {kTcvn3Upper, u"A\u0301", "A?", "nothing is joined"},
      {kTcvn3Lower, u"\u00a0\u0300", "??", "the standard's no-break space and marks have no byte"},
  };
  for (const auto& c : cases) {
    const std::string got = Convert(c.text, c.codepage);
    EXPECT_EQ(got, c.expected) << c.note << ": got " << Hex(got) << " expected " << Hex(c.expected);
  }
}

}  // namespace
