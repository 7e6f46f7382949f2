/*
 * Checks the bounded formatters and CString::Format, which limits its own length. Fmt formats into
 * a buffer of a given size and returns the result code with the text. The tables hold finished
 * results: the formatting happens while a table is built, and the loops afterwards only compare.
 */
#include "platform/wformat.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>

#include "platform/cstring.h"

using namespace plat;

namespace {

struct Result {
  HRESULT hr;
  std::u16string text;
};

// Size 0 stands for a call with no buffer at all: NULL is passed, and the text of the result is
// empty.
template <class... A>
Result Fmt(std::size_t size, const char16_t* format, A... args) {
  // The filler makes a missing terminator visible, since # characters would then follow the text.
  std::u16string buf(size == 0 ? 1 : size, u'#');
  const HRESULT hr = StringCchPrintfW(size == 0 ? nullptr : &buf[0], size, format, args...);
  return {hr, size == 0 ? u"" : std::u16string(buf.c_str())};
}

TEST(StringCchPrintfW, Conversions) {
  struct Case {
    Result got;
    std::u16string expected;
    const char* note;
  } cases[] = {
      {Fmt(64, u"%s|%5s|%-5s|%.2s", u"ab", u"ab", u"ab", u"abc"), u"ab|   ab|ab   |ab", "16-bit strings"},
      {Fmt(64, u"%hs|%S|%ls|%ws", "n8", "S8", u"l16", u"w16"), u"n8|S8|l16|w16", "width modifiers on strings"},
      {Fmt(64, u"%c%c|%3c|%hc|%C", u'x', u'\u00e9', u'y', 'z', 'Z'), u"x\u00e9|  y|z|Z", "characters"},
      {Fmt(64, u"%s", static_cast<const char16_t*>(nullptr)), u"(null)", "NULL string"},
      {Fmt(64, u"%d|%i|%+d|% d|%05d|%-4d|", -42, 7, 7, 7, -42, 3), u"-42|7|+7| 7|-0042|3   |", "signed"},
      {Fmt(64, u"%u|%x|%X|%#x|%o|%.3d", 4000000000u, 255, 255, 255, 8, 5), u"4000000000|ff|FF|0xff|10|005", "unsigned"},
      {Fmt(64, u"%ld|%lu|%lx", static_cast<std::int32_t>(-5), static_cast<std::uint32_t>(4000000000u),
           static_cast<std::uint32_t>(0xABCDu)),
       u"-5|4000000000|abcd", "l is 32-bit"},
      {Fmt(64, u"%lld|%I64d|%I64u|%zu", -9000000000LL, -9000000000LL, 18000000000ULL, std::size_t{12}),
       u"-9000000000|-9000000000|18000000000|12", "64-bit"},
      {Fmt(64, u"%hd|%hhu|%hu", 70000, 300, 65537), u"4464|44|1", "short and char"},
      {Fmt(64, u"%*d|%-*d|%.*s", 4, 1, 3, 2, 2, u"xyz"), u"   1|2  |xy", "star width and precision"},
      {Fmt(64, u"%*d|", -3, 1), u"1  |", "negative star width left-justifies"},
      {Fmt(64, u"%.2f|%e|%g|%5.1f", 3.14159, 1000.0, 0.5, 2.25), u"3.14|1.000000e+03|0.5|  2.2", "floating"},
      {Fmt(64, u"100%%"), u"100%", "percent"},
      {Fmt(64, u"%d %s", INT_MIN, u"\U0001F600"), u"-2147483648 \U0001F600", "surrogates pass"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.got.hr, S_OK) << c.note;
    EXPECT_EQ(c.got.text, c.expected) << c.note;
  }
}

// The two kinds of failure leave different text. A result that is too long keeps its first size -
// 1 characters, so 123456 in a buffer of 4 becomes "123". A bad format leaves an empty string,
// even when "ab" came before the bad conversion.
TEST(StringCchPrintfW, BoundsAndErrors) {
  struct Case {
    Result got;
    HRESULT hr;
    std::u16string text;
    const char* note;
  } cases[] = {
      {Fmt(4, u"abc"), S_OK, u"abc", "exact fit"},
      {Fmt(4, u"abcd"), STRSAFE_E_INSUFFICIENT_BUFFER, u"abc", "cut to size - 1"},
      {Fmt(4, u"%s", u"abcdef"), STRSAFE_E_INSUFFICIENT_BUFFER, u"abc", "cut inside an argument"},
      {Fmt(4, u"%d", 123456), STRSAFE_E_INSUFFICIENT_BUFFER, u"123", "cut inside a number"},
      {Fmt(4, u"%10s", u"a"), STRSAFE_E_INSUFFICIENT_BUFFER, u"   ", "cut inside padding"},
      {Fmt(1, u"a"), STRSAFE_E_INSUFFICIENT_BUFFER, u"", "room for the terminator only"},
      {Fmt(0, u"a"), STRSAFE_E_INVALID_PARAMETER, u"", "no buffer"},
      {Fmt(16, u"ab%n", nullptr), STRSAFE_E_INVALID_PARAMETER, u"", "%n is refused"},
      {Fmt(16, u"ab%"), STRSAFE_E_INVALID_PARAMETER, u"", "format ends inside a conversion"},
      {Fmt(16, u"%q"), STRSAFE_E_INVALID_PARAMETER, u"", "unknown conversion"},
      {Fmt(16, u"%999999999d", 1), STRSAFE_E_INVALID_PARAMETER, u"", "absurd width"},
      {Fmt(16, u"%*d", INT_MIN, 1), STRSAFE_E_INVALID_PARAMETER, u"", "INT_MIN star width"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.got.hr, c.hr) << c.note;
    EXPECT_EQ(c.got.text, c.text) << c.note;
  }
  const char16_t* nullFormat = nullptr;
  char16_t buf[4] = {u'#'};
  EXPECT_EQ(StringCchPrintfW(buf, 4, nullFormat), STRSAFE_E_INVALID_PARAMETER);
  // The buffer is emptied even when there is no format to read.
  EXPECT_EQ(buf[0], 0);
}

TEST(StringCchPrintfA, UsesTheCLibrary) {
  char buf[4];
  EXPECT_EQ(StringCchPrintfA(buf, sizeof buf, "%s", "ab"), S_OK);
  EXPECT_STREQ(buf, "ab");
  // Three digits and the terminator fill the four bytes; the cut is reported, but the text remains
  // usable.
  EXPECT_EQ(StringCchPrintfA(buf, sizeof buf, "%d", 12345), STRSAFE_E_INSUFFICIENT_BUFFER);
  EXPECT_STREQ(buf, "123");
  EXPECT_EQ(StringCchPrintfA(buf, 0, "x"), STRSAFE_E_INVALID_PARAMETER);
}

TEST(CStringFormat, KeepsAtMost1024) {
  CString s;
  const std::u16string big(1500, u'k');
  s.Format(u"%s", big.c_str());
  // Text beyond the limit is dropped, and the first 1024 of the 1500 characters stay.
  EXPECT_EQ(s.GetLength(), 1024);
  s.Format(u"%d-%s", 5, u"x");
  EXPECT_EQ(s, CString(u"5-x"));
  // A refused format clears the string, so the "5-x" from before must not survive.
  s.Format(u"%n", nullptr);
  EXPECT_TRUE(s.IsEmpty());
}

}  // namespace
