/*
 * These tests pin down how text and raw bytes become code page bytes, first through the free
 * functions ConvertText and ConvertBytes, then on converter objects directly. Expected bytes sit
 * in case tables, and each result is read by its returned count as well as by its zero terminator.
 * Result blocks arrive through an out pointer and belong to the test, which frees them with
 * delete[]. TestTableCodepage supplies a small known table, so lookup rules can be checked apart
 * from any real code page. Two tests install a process-wide allocation hook and must remove it
 * before they end.
 */
#include "encoding/convert.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "encoding/codepage.h"
#include "fixtures/conversion.h"
#include "fixtures/fake_printer.h"
#include "platform/seams.h"

namespace {

using testing_support::Hex;

// Runs ConvertText and returns the bytes, checking the zero terminator behind them.
std::string Convert(const std::u16string& text, int length, int codepage, char replace = '?') {
  // The shared helper takes the replacement byte before the length, the reverse of this wrapper,
  // so the two must be swapped here.
  return testing_support::Converted(text, codepage, replace, length);
}

// The text is in UTF-16 units and the expected value in raw bytes, so their sizes can differ:
// U+4E2D is one unit but two bytes in 936, while U+1F600 is two units and gives one byte in 855.
struct TextCase {
  std::u16string text;
  int codepage;
  std::string expected;
  const char* note;
};

TEST(ConvertText, PlatformCodePages) {
  const TextCase cases[] = {
      {u"AB", 1252, "AB", "ASCII in 1252"},
      {u"\u00e9\u00fc", 1252, "\xe9\xfc", "Latin-1 letters in 1252"},
      {u"\u20ac", 1252, "\x80", "euro sign in 1252"},
      {u"\u4e00", 1252, "?", "a character 1252 lacks gives ?"},
      {u"\u0416", 1251, "\xc6", "Cyrillic in 1251"},
      {u"\u0416", 855, "\xea", "a code without a class converts through the platform (855)"},
      {u"\u65e5\u672c", 932, "\x93\xfa\x96\x7b", "double-byte 932"},
      {u"\u4e2d", 936, "\xd6\xd0", "double-byte 936"},
      {u"\ud55c", 949, "\xc7\xd1", "double-byte 949"},
      {u"\u4e2d", 950, "\xa4\xa4", "double-byte 950"},
      {u"AB", 12345, "", "unknown code page gives nothing"},
      {u"\U0001F600", 855, "?", "through the platform a surrogate pair is one missing character"},
      {std::u16string{char16_t(0xD800), u'A'}, 855, "?A", "an unpaired surrogate gives the default character"},
  };
  for (const TextCase& c : cases) {
    // The length counts UTF-16 units, not characters, so the surrogate pair is passed with length
    // 2.
    const std::string got = Convert(c.text, static_cast<int>(c.text.size()), c.codepage);
    EXPECT_EQ(got, c.expected) << c.note << ": got " << Hex(got) << " expected " << Hex(c.expected);
  }
}

TEST(ConvertText, EmptyAndLengthZero) {
  EXPECT_EQ(Convert(u"", 0, 1252), "");
  // The platform conversion takes the whole zero-terminated copy: the result never depends on
  // reading past the text.
  char* out = nullptr;
  // Null text with a non-zero length is treated as empty: the count is 0, yet the caller still
  // gets a terminated block that it has to free.
  EXPECT_EQ(ConvertText(nullptr, 5, &out, 1252, '?'), 0);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out[0], '\0');
  delete[] out;
}

// Without an out pointer there is nowhere to hand over a block, so both functions report 0 even
// though the text is valid.
TEST(ConvertText, NullOutLeavesNothing) {
  EXPECT_EQ(ConvertText(u"AB", 2, nullptr, 1252, '?'), 0);
  EXPECT_EQ(ConvertBytes("AB", 2, nullptr, 1252, '?'), 0);
}

// The effective length is the smaller of the given length and the distance to the zero terminator,
// with negatives counted as 0: "AB" with 10 gives 2 bytes, "ABC" with -4 gives none.
TEST(ConvertBytes, PassUnchanged) {
  struct Case {
    std::string bytes;
    int length;
    std::string expected;
    const char* note;
  } cases[] = {
      {"AB", 2, "AB", "two bytes in 1252"},
      {"\x80\xff", 2, "\x80\xff", "high bytes stay as they are"},
      {"ABC", 0, "", "length 0"},
      {"ABC", -4, "", "negative length gives nothing"},
      {"AB", 10, "AB", "a length past the text stops at its end"},
  };
  for (const Case& c : cases) {
    char* out = nullptr;
    const int n = ConvertBytes(c.bytes.c_str(), c.length, &out, 1252, '?');
    // This has to be an ASSERT, since the lines below read through the pointer.
    ASSERT_NE(out, nullptr) << c.note;
    const std::string got(out, static_cast<std::size_t>(n));
    EXPECT_EQ(out[n], '\0') << c.note;
    EXPECT_EQ(got, c.expected) << c.note << ": got " << Hex(got);
    delete[] out;
  }
}

// The factory does not answer an unlisted number such as 99999 or -1 with null, so its callers get
// an object to work with for these too.
TEST(CreateCodepage, EveryNumberGivesAConverter) {
  for (int code : {0, 27, 437, 855, 864, 1252, 1256, 99999, -1}) {
    std::unique_ptr<CCodepage> c(CreateCodepage(code));
    ASSERT_NE(c, nullptr) << code;
  }
}

// A table-driven converter as later classes build them: the generic lookup over a 256-entry table.
class TestTableCodepage : public CCodepage {
 public:
  explicit TestTableCodepage(bool duplicate) {
    std::uint16_t table[256];
    // 0xFFFD marks a byte without a character. The lower half maps to itself and the upper half
    // starts out empty, so U+00E9 is the sole non-ASCII key.
    for (int b = 0; b < 256; ++b) table[b] = b < 0x80 ? static_cast<std::uint16_t>(b) : 0xFFFD;
    table[0xA0] = 0x00E9;
    if (duplicate) table[0xB0] = 0x00E9;  // the higher byte must win
    InitCodeTable(table);
  }
  // Overriding this method is what moves the class from the platform conversion of the base to the
  // lookup in the table loaded by the constructor.
  int ConvertUni2Codepage() override { return ConvertByTable(); }
};

// Drives a converter by hand in the order it needs: replacement byte, text, then result. The code
// page number is passed as 0 because the lookup works from the loaded table.
std::string RunTable(CCodepage& c, const std::u16string& text, int length, char replace) {
  c.SetReplaceChar(replace);
  c.SetUnicode(text.c_str(), length, 0);
  char* out = nullptr;
  const int n = c.GetResult(&out);
  // Built from the count, not from the terminator, so a zero replacement byte in the middle
  // survives: U+4E00 followed by A with replacement 0 must come back as the two bytes 00 41.
  std::string bytes(out, static_cast<std::size_t>(n));
  EXPECT_EQ(out[n], '\0');
  delete[] out;
  return bytes;
}

TEST(CCodepage, TableLookup) {
  struct Case {
    bool duplicate;
    std::u16string text;
    int length;
    char replace;
    std::string expected;
    const char* note;
  } cases[] = {
      {false, u"A\u00e9", 2, '?', "A\xa0", "table byte"},
      {true, u"\u00e9", 1, '?', "\xb0", "one character on two bytes converts to the higher"},
      {false, u"\u4e00", 1, '?', "?", "unmapped unit gives the default replacement"},
      {false, u"\u4e00", 1, '#', "#", "unmapped unit gives the set replacement"},
      {false, u"\U0001F600", 2, '?', "??", "a surrogate pair gives two replacements"},
      {false, u"ABC", 0, '?', "", "length 0"},
      {false, u"ABC", 2, '?', "AB", "the table lookup honours the length"},
      {false, u"AB", 50, '?', "AB", "a length past the text stops at the text's end"},
      {false, u"AB", -3, '?', "", "a negative length converts nothing"},
      {false, u"\u4e00A", 2, '\0', std::string("\0A", 2), "a zero replacement byte is kept"},
  };
  for (const Case& c : cases) {
    TestTableCodepage conv(c.duplicate);
    const std::string got = RunTable(conv, c.text, c.length, c.replace);
    EXPECT_EQ(got, c.expected) << c.note << ": got " << Hex(got);
  }
}

TEST(CCodepage, NullTextGivesEmptyResult) {
  for (bool table : {false, true}) {
    // The cast gives both branches of the conditional one common pointer type.
    std::unique_ptr<CCodepage> c(table ? static_cast<CCodepage*>(new TestTableCodepage(false)) : new CCodepage());
    EXPECT_EQ(c->SetUnicode(nullptr, 4, 1252), 0) << table;
    // Starting from a non-null dummy address shows that GetResult really stores a pointer: if it
    // left this one alone, reading out[0] below would fault.
    char* out = reinterpret_cast<char*>(1);
    EXPECT_EQ(c->GetResult(&out), 0);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out[0], '\0');
    delete[] out;
  }
}

// The converter borrows the caller's text; a later call without text must not go back to it
// (the caller may have freed it by then).
TEST(CCodepage, NullTextAfterATextForgetsIt) {
  // The plain converter, a table one, VISCII (51), Arabic (864), Farsi (27).
  for (int code : {-1, 0, 51, 864, 27}) {
    // Here -1 and 0 are markers local to this test for the two classes made directly; the other
    // numbers go through the factory. The plain converter works through the platform and so needs
    // a real code page, which is why -1 is replaced by 1252 in the calls below.
    std::unique_ptr<CCodepage> c(code == -1  ? new CCodepage()
                                 : code == 0 ? new TestTableCodepage(false)
                                             : CreateCodepage(code));
    ASSERT_NE(c, nullptr) << code;
    std::u16string text = u"AB";
    EXPECT_GT(c->SetUnicode(text.c_str(), 2, code == -1 ? 1252 : code), 0) << code;
    text.assign(text.size(), u'\0');
    EXPECT_EQ(c->SetUnicode(nullptr, 2, code == -1 ? 1252 : code), 0) << code;
    char* out = nullptr;
    EXPECT_EQ(c->GetResult(&out), 0) << code;
    delete[] out;
  }
}

TEST(CCodepage, SetBytesSkipsTheMap) {
  TestTableCodepage c(false);
  EXPECT_EQ(c.SetBytes("AB", 2, 1252), 2);
  char buf[4] = {};
  // A count of 0 asks for everything held, here 2 bytes. The buffer was zeroed beforehand, so it
  // reads as a terminated string whether or not a terminator is copied.
  EXPECT_EQ(c.CopyResult(buf, 0), 2);
  EXPECT_EQ(std::string(buf), "AB");
  EXPECT_EQ(c.CopyResult(buf, 3), 0) << "asking for more than is held copies nothing";
}

// Every block sized by the text is asked of the allocation seam first: a refusal is an exception
// out of ConvertText, and nothing is left allocated (the sanitizer build checks for leaks).
TEST(ConvertText, RefusedAllocationThrowsAndLeavesNothing) {
  struct Refuse {
    static plat::test::Fault Big(plat::test::Op op, std::size_t bytes, void*) {
      // The texts have 2000 units, so even a block with one byte per unit is over the 1000-byte
      // limit and is refused, while small requests still succeed.
      return op == plat::test::Op::kAllocate && bytes >= 1000 ? plat::test::kFail : plat::test::kPass;
    }
  };
  const std::u16string latin(2000, u'a');
  const std::u16string arabic(2000, u'\u0628');
  struct Case {
    int code;
    // A reference, so latin and arabic must outlive the array.
    const std::u16string& text;
  } cases[] = {{1252, latin}, {437, latin}, {51, latin}, {1, latin}, {864, arabic}, {27, arabic}};
  plat::test::SetFaultHook(&Refuse::Big, nullptr);
  for (const Case& c : cases) {
    char* out = nullptr;
    // The checks in this loop are EXPECT and not ASSERT on purpose of control flow: an ASSERT
    // would return from the test with the hook still installed, and later tests would then see
    // their allocations refused.
    EXPECT_THROW(ConvertText(c.text.c_str(), static_cast<int>(c.text.size()), &out, c.code, '?'), std::bad_alloc)
        << "code " << c.code;
    EXPECT_EQ(out, nullptr) << "code " << c.code;
  }
  // The hook has to go before the second loop, which converts the same texts again to show that a
  // refusal leaves no lasting damage.
  plat::test::SetFaultHook(nullptr, nullptr);
  for (const Case& c : cases) {
    EXPECT_FALSE(testing_support::Converted(c.text, c.code).empty()) << "code " << c.code << " converts again";
  }
}

// A length far past the text is cut to the text before any block is sized: the converter asks for
// nothing near the length it was given.
TEST(ConvertText, LengthFarPastTheTextSizesNoBlock) {
  // Static because the member functions of a local struct cannot use the automatic variables of
  // the enclosing function.
  static std::size_t largest;
  struct Watch {
    static plat::test::Fault Hook(plat::test::Op op, std::size_t bytes, void*) {
      if (op == plat::test::Op::kAllocate && bytes > largest) largest = bytes;
      return plat::test::kPass;
    }
  };
  plat::test::SetFaultHook(&Watch::Hook, nullptr);
  for (int code : {1252, 51, 864, 27}) {
    largest = 0;
    // The text has two units and the length is the largest int. A block sized from that length
    // would be about 2 GB, so the 1000-byte limit below separates the two cases clearly.
    const std::string got = testing_support::Converted(u"ab", code, '?', 0x7FFFFFFF);
    EXPECT_EQ(got, testing_support::Converted(u"ab", code)) << "code " << code;
    EXPECT_LT(largest, 1000u) << "code " << code;
  }
  plat::test::SetFaultHook(nullptr, nullptr);
}

}  // namespace
