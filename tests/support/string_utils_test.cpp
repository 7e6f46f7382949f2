#include "support/string_utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/charset.h"
#include "platform/cstr.h"
#include "support/alloc.h"

using plat::BYTE;
using plat::CString;
using plat::WCHAR;

namespace {

// Widens byte by byte. The step through unsigned char keeps bytes from 0x80 up from being
// sign-extended: "\xC0" becomes U+00C0, not U+FFC0.
std::u16string W(const std::string& s) {
  std::u16string out;
  for (char c : s) out += static_cast<char16_t>(static_cast<unsigned char>(c));
  return out;
}

// Takes a count, so zero bytes in the data are shown too. Each byte fills b exactly with two
// digits, a space and the terminator; without the unsigned char cast a negative char would print
// as eight digits and be cut off.
std::string Hex(const char* p, int n) {
  std::string out;
  char b[4];
  for (int i = 0; i < n; ++i) {
    std::snprintf(b, sizeof b, "%02X ", static_cast<unsigned char>(p[i]));
    out += b;
  }
  return out;
}

// Keeps the low byte of each character, which is enough for the ASCII output of BytesToHex.
std::string Narrow(const CString& s) {
  std::string out;
  for (char16_t c : s.str()) out += static_cast<char>(c);
  return out;
}

TEST(StringUtilsTest, HexAndNumberTests) {
  struct Case {
    const char* text;
    bool hexString, hexDigits, hexDigitsSpaced, hexWord, number, alphaNumeric;
  } cases[] = {
      {"0A1b", true, true, true, true, false, true},      {"0A 1B", true, false, true, false, false, false},
      {"0A1", false, true, true, false, false, true},     {"0G", false, false, false, false, false, true},
      {"", true, true, true, false, true, true},          {"1 2 ", true, false, true, true, false, false},
      {"-12", false, false, false, false, true, true},    {"-", false, false, false, false, true, true},
      {"1-2", false, false, false, false, false, false},  {"-a1", false, false, false, false, false, true},
      {"12.5", false, false, false, false, false, false},
  };
  for (const Case& c : cases) {
    const std::u16string w = W(c.text);
    EXPECT_EQ(IsHexString(c.text), c.hexString) << c.text;
    EXPECT_EQ(IsHexString(w.c_str()), c.hexString) << c.text;
    EXPECT_EQ(CStrUtil::IsHexString(w.c_str()), c.hexString) << c.text;
    EXPECT_EQ(IsHexDigits(w.c_str(), false), c.hexDigits) << c.text;
    EXPECT_EQ(IsHexDigits(w.c_str(), true), c.hexDigitsSpaced) << c.text;
    EXPECT_EQ(IsHexWord(w.c_str()), c.hexWord) << c.text;
    EXPECT_EQ(IsHexWord(CTextW(w.c_str())), c.hexWord) << c.text;
    EXPECT_EQ(CStrUtil::IsHexWord(w.c_str()), c.hexWord) << c.text;
    EXPECT_EQ(IsNumber(CTextA(c.text)), c.number) << c.text;
    EXPECT_EQ(IsNumber(CTextW(w.c_str())), c.number) << c.text;
    EXPECT_EQ(CStrUtil::IsNumber(w.c_str()), c.number) << c.text;
    EXPECT_EQ(IsAlphaNumeric(CTextA(c.text)), c.alphaNumeric) << c.text;
    EXPECT_EQ(IsAlphaNumeric(CTextW(w.c_str())), c.alphaNumeric) << c.text;
  }
  // A 16-bit character is classified whole: U+0131 ends in the byte of '1', U+0141 in that of 'A'.
  EXPECT_FALSE(IsNumber(CTextW(u"1\u0131")));
  EXPECT_FALSE(IsAlphaNumeric(CTextW(u"A\u0141")));
  EXPECT_FALSE(IsHexString(u"\u0130A"));
  EXPECT_FALSE(IsAlphaNumeric(CTextA("\xC0")));
  EXPECT_TRUE(IsHexString(static_cast<const char*>(nullptr)));
}

TEST(StringUtilsTest, HexToBytes) {
  struct Case {
    const char* text;
    int count;
    std::string bytes;
  } cases[] = {
      {"0A1b", 2, std::string("\x0A\x1B", 2)},
      {"00fF", 2, std::string("\x00\xFF", 2)},
      {"0A 1B", 2, std::string("\x0A\x1B", 2)},
      {" 0 A 1 B ", 2, std::string("\x0A\x1B", 2)},
      {"0A1", 0, ""},
      {"0G", 0, ""},
      {"", 0, ""},
  };
  for (const Case& c : cases) {
    const std::u16string w = W(c.text);
    // Computed from the whole length, spaces included: " 0 A 1 B " has 9 characters, so half is 4
    // although only 2 bytes are written. Bytes 2 to 4 of the block must then be zero.
    const int half = static_cast<int>(std::strlen(c.text)) / 2;
    for (int form = 0; form < 2; ++form) {
      char* block = nullptr;
      const int n = form == 0 ? HexToBytes(c.text, &block) : HexToBytes(w.c_str(), &block);
      EXPECT_EQ(n, c.count) << c.text << " form " << form;
      // A count of 0 has two meanings. Invalid text such as "0A1" or "0G" leaves the pointer null,
      // while the empty text is valid and still yields a block, which has to be checked and
      // released.
      if (c.count == 0 && !IsHexString(c.text)) {
        EXPECT_EQ(block, nullptr) << c.text << ": nothing allocated";
        continue;
      }
      ASSERT_NE(block, nullptr) << c.text;
      EXPECT_EQ(Hex(block, n), Hex(c.bytes.data(), c.count)) << c.text;
      // The block has length / 2 + 1 bytes, all beyond the bytes written zero.
      for (int i = n; i <= half; ++i) EXPECT_EQ(block[i], 0) << c.text << " byte " << i;
      // SecureDelete takes the address of a void pointer, hence the copy, and the size of the
      // whole block including its extra byte.
      void* p = block;
      SecureDelete(&p, half + 1);
    }
    // Into a caller buffer of exactly length / 2 bytes, with guards on both sides.
    std::vector<char> buf(static_cast<std::size_t>(half) + 2, '\x55');
    const int n = HexToBytes(w.c_str(), buf.data() + 1);
    EXPECT_EQ(n, c.count) << c.text;
    EXPECT_EQ(Hex(buf.data() + 1, n), Hex(c.bytes.data(), c.count)) << c.text;
    // For the empty text half is 0 and the buffer consists of the two guards alone.
    EXPECT_EQ(buf.front(), '\x55') << c.text;
    EXPECT_EQ(buf.back(), '\x55') << c.text;
  }
}

TEST(StringUtilsTest, BytesToHexAppends) {
  const BYTE data[] = {0x0A, 0xFF};
  // Starts with a character of its own, so output that replaced the text instead of extending it
  // would show.
  CString out(u">");
  BytesToHex(data, 2, out, true, true);
  // With both flags set the digits are upper case and a space follows each byte, the last one
  // included.
  EXPECT_EQ(Narrow(out), ">0A FF ");
  BytesToHex(data, 2, out, false, false);
  EXPECT_EQ(Narrow(out), ">0A FF 0aff");
  CStrUtil::BytesToHex(data, 1, out, true);
  EXPECT_EQ(Narrow(out), ">0A FF 0aff0A");
  // A null source adds nothing, even with a count of 2.
  BytesToHex(nullptr, 2, out, true, true);
  EXPECT_EQ(Narrow(out), ">0A FF 0aff0A");
}

TEST(StringUtilsTest, BcdAndDigits) {
  struct Bcd {
    std::vector<BYTE> bytes;
    int value;
  } bcd[] = {
      {{0x12, 0x34}, 1234}, {{0x1A}, -1}, {{}, 0}, {{0x00, 0x07}, 7}, {{0xF0}, -1},
  };
  for (const Bcd& c : bcd) {
    int value = 99;
    BCDToInt(c.bytes.data(), static_cast<int>(c.bytes.size()), &value);
    EXPECT_EQ(value, c.value) << Hex(reinterpret_cast<const char*>(c.bytes.data()), static_cast<int>(c.bytes.size()));
  }

  struct ToBcd {
    int value, digits;
    std::string bytes;
  } toBcd[] = {
      {1234, 6, std::string("\x00\x12\x34", 3)},
      {5, 0, std::string("\x05", 1)},
      {123, 0, std::string("\x01\x23", 2)},
      {0, 4, std::string("\x00\x00", 2)},
  };
  for (const ToBcd& c : toBcd) {
    char* out = nullptr;
    IntToBCD(c.value, &out, c.digits);
    ASSERT_NE(out, nullptr) << c.value;
    EXPECT_EQ(Hex(out, static_cast<int>(c.bytes.size()) + 1),
              Hex(c.bytes.c_str(), static_cast<int>(c.bytes.size()) + 1))
        << c.value << ", with the block's final zero";
    delete[] out;
  }
  char* none = nullptr;
  IntToBCD(-5, &none, 4);
  EXPECT_EQ(none, nullptr) << "a negative value gives nothing";

  struct ToDigits {
    int value, digits;
    const char* text;
  } toDigits[] = {{42, 5, "00042"}, {42, 0, "42"}, {-42, 5, "00-42"}, {123456, 3, "123456"}};
  for (const ToDigits& c : toDigits) {
    char* out = nullptr;
    EXPECT_EQ(IntToDigits(c.value, &out, 0, c.digits), 0);
    ASSERT_NE(out, nullptr);
    EXPECT_STREQ(out, c.text);
    SecureDeleteStringA(&out);
  }

  const BYTE unpacked[] = {0x1A, 0xF0};
  char* out = nullptr;
  EXPECT_EQ(BytesToUnpackedHex(unpacked, 1, &out, false), 4);
  EXPECT_STREQ(out, "010a");
  SecureDeleteStringA(&out);
  EXPECT_EQ(CStrUtil::BytesToUnpackedHex(unpacked, 2, &out, true), 8);
  EXPECT_STREQ(out, "010A0F00");
  SecureDeleteStringA(&out);
  EXPECT_EQ(BytesToUnpackedHex(unpacked, 0, &out, true), 0);
  EXPECT_EQ(out, nullptr);
}

TEST(StringUtilsTest, DigitsToInt) {
  struct Case {
    std::string digits;
    int start, result, value;
  } cases[] = {
      {"123", 0, 0, 123},
      {"", 0, 0, 0},
      {"12x", 0, -1, 120},  // the partial value: ten times the number so far
      {"2147483647", 0, 0, 2147483647},
      {"2147483648", 0, -1, 2147483647},
      {"99999999999999", 0, -1, 2147483647},
      {"5", 4, 0, 9},    // the value given is added to the first digit
      {"12", 3, 0, 42},  // (3 + 1) * 10 + 2
  };
  for (const Case& c : cases) {
    int value = c.start;
    EXPECT_EQ(DigitsToInt(reinterpret_cast<const BYTE*>(c.digits.data()), static_cast<int>(c.digits.size()), &value),
              c.result)
        << c.digits;
    EXPECT_EQ(value, c.value) << c.digits;
  }
}

TEST(StringUtilsTest, Trimming) {
  struct Case {
    const char* text;
    const char* right;
    const char* left;
    const char* both;
  } cases[] = {
      {"ab  ", "ab", "ab  ", "ab"},
      {"  ab", "  ab", "ab", "ab"},
      {" \t\r\nab \v\f", " \t\r\nab", "ab \v\f", "ab"},
      {"   ", " ", "   ", " "},  // the first character is never trimmed
      {"", "", "", ""},
      {"a", "a", "a", "a"},
  };
  for (const Case& c : cases) {
    // Every result is compared or copied within its own statement, so no row depends on how long a
    // returned pointer stays valid.
    EXPECT_STREQ(StrTrimRight(c.text), c.right) << '"' << c.text << '"';
    EXPECT_STREQ(StrTrimLeft(c.text), c.left) << '"' << c.text << '"';
    EXPECT_STREQ(StrTrim(c.text), c.both) << '"' << c.text << '"';
    const std::u16string w = W(c.text);
    EXPECT_EQ(std::u16string(StrTrimRight(w.c_str())), W(c.right)) << '"' << c.text << '"';
    EXPECT_EQ(std::u16string(CStrUtil::StrTrimLeft(w.c_str())), W(c.left)) << '"' << c.text << '"';
    EXPECT_EQ(std::u16string(CStrUtil::StrTrim(w.c_str())), W(c.both)) << '"' << c.text << '"';
  }
  const char* text = "   ";
  // Compares addresses, not contents: no copy is returned.
  EXPECT_EQ(StrTrimLeft(text), text) << "white space only: the text itself";
  EXPECT_STREQ(StrTrimLeft(static_cast<const char*>(nullptr)), "");
  EXPECT_STREQ(StrTrimRight(static_cast<const char*>(nullptr)), "");
  // U+0120 ends in the byte of a space but is not white space.
  EXPECT_EQ(std::u16string(StrTrim(u"\u0120a\u0120")), u"\u0120a\u0120");

  // Longer than the buffer: the first 3998 characters, then trimmed.
  const std::string longText = std::string(3997, 'x') + "  yz";
  // The text has 4001 characters. The first 3998 are the 3997 letters and one space, which is then
  // trimmed; "yz" is already lost.
  EXPECT_EQ(std::string(StrTrimRight(longText.c_str())), std::string(3997, 'x'));
  const std::u16string longWide = W(std::string(5000, 'w'));
  // No white space to trim, so the cut length itself is visible.
  EXPECT_EQ(std::u16string(StrTrimRight(longWide.c_str())).size(), 3998u);
}

TEST(StringUtilsTest, InPlaceCutting) {
  struct Case {
    const char* note;
    // A lambda without captures converts to this plain function pointer, so each row can fix its
    // own arguments.
    void (*op)(WCHAR*);
    const char* expected;
  } cases[] = {
      {"StrMid", [](WCHAR* t) { StrMid(t, 2, 10); }, "cdef"},
      {"StrMid count", [](WCHAR* t) { StrMid(t, 1, 2); }, "bc"},
      {"StrMid start 6", [](WCHAR* t) { StrMid(t, 6, 1); }, "abcdef"},
      {"StrMid negative start", [](WCHAR* t) { StrMid(t, -1, 2); }, "abcdef"},
      {"StrMid negative count", [](WCHAR* t) { StrMid(t, 1, -2); }, "abcdef"},
      {"StrRight", [](WCHAR* t) { StrRight(t, 2); }, "ef"},
      {"StrRight 6", [](WCHAR* t) { StrRight(t, 6); }, "abcdef"},
      {"StrRight negative", [](WCHAR* t) { StrRight(t, -1); }, "abcdef"},
      {"StrDropLeft", [](WCHAR* t) { StrDropLeft(t, 2); }, "cdef"},
      {"StrDropLeft 7", [](WCHAR* t) { StrDropLeft(t, 7); }, "abcdef"},
      {"StrLeft", [](WCHAR* t) { StrLeft(t, 2); }, "ab"},
      {"StrLeft 6", [](WCHAR* t) { StrLeft(t, 6); }, "abcdef"},
      {"StrLeft negative", [](WCHAR* t) { StrLeft(t, -3); }, "abcdef"},
      {"RemoveSpaces", [](WCHAR* t) { CStrUtil::RemoveSpaces(t); }, "abcdef"},
      {"StrToUpper", [](WCHAR* t) { CStrUtil::StrToUpper(t); }, "ABCDEF"},
  };
  for (const Case& c : cases) {
    WCHAR text[8] = {u'a', u'b', u'c', u'd', u'e', u'f', 0, 0};
    // Arguments outside the text leave it unchanged instead of being clipped, as with a negative
    // start or count, or dropping 7 of 6 characters. Only a StrMid count that runs past the end is
    // cut: StrMid(t, 2, 10) gives "cdef".
    c.op(text);
    EXPECT_EQ(std::u16string(text), W(c.expected)) << c.note;
    // Shortening must also clear what it frees: after StrLeft(t, 2) positions 2 to 7 have to be
    // zero, not just position 2.
    for (std::size_t i = std::strlen(c.expected); i < 8; ++i) EXPECT_EQ(text[i], 0) << c.note << " position " << i;
  }

  char spaced[] = " a b ";
  RemoveSpaces(spaced);
  // The array has 6 elements; two letters remain, and the other four must be zero.
  EXPECT_EQ(std::string(spaced, sizeof spaced), std::string("ab\0\0\0\0", 6));
  WCHAR wide[] = u" a b ";
  RemoveSpaces(wide);
  EXPECT_EQ(std::u16string(wide), u"ab");
  // '@' is the character just before 'A', and 0xC1 is 'A' with the top bit set. Both must pass
  // through unchanged.
  char mixed[] = "aZ\xC1@";
  EXPECT_STREQ(StrToLower(mixed), "az\xC1@");
  EXPECT_STREQ(StrToUpper(mixed), "AZ\xC1@");
  // U+0141 has the low byte of 'A' but is not a letter these functions convert.
  WCHAR wideMixed[] = u"aZ\u0141";
  StrToLower(wideMixed);
  EXPECT_EQ(std::u16string(wideMixed), u"az\u0141");
  EXPECT_EQ(StrToLower(static_cast<char*>(nullptr)), nullptr);
  RemoveSpaces(static_cast<char*>(nullptr));
  // There is no result to check; the call just has to return.
  StrMid(nullptr, 0, 1);
}

TEST(StringUtilsTest, CharacterSearch) {
  EXPECT_EQ(CountChar(u"abca", u'a'), 2);
  // The terminator is not part of the searched text, so looking for 0 finds nothing.
  EXPECT_EQ(CountChar(u"abca", 0), 0);
  // Null gives -1, which tells it apart from a text without the character.
  EXPECT_EQ(CountChar(nullptr, u'a'), -1);
  EXPECT_EQ(FindChar("abca", 'c'), 2);
  EXPECT_EQ(FindChar("abca", 'z'), -1);
  EXPECT_EQ(FindChar("abca", 0), -1);
  EXPECT_EQ(FindChar(static_cast<const char*>(nullptr), 'a'), -1);
  EXPECT_EQ(FindChar(u"abca", u'a'), 0);
  EXPECT_EQ(ReverseFindChar(u"abca", u'a'), 3);
  EXPECT_EQ(ReverseFindChar(u"abca", 0), -1);
  EXPECT_EQ(ReverseFindChar(nullptr, u'a'), -1);
}

TEST(StringUtilsTest, ConversionIntoCallerBuffers) {
  struct Case {
    // The size includes the terminator: "abc" needs 4. With 3 the call returns -1 and leaves an
    // empty text, not a shortened one.
    int size;
    int result;
    const char* text;
  } cases[] = {{3, -1, ""}, {4, 3, "abc"}, {8, 3, "abc"}, {0, -1, ""}};
  for (const Case& c : cases) {
    char buf[10];
    // The array is larger than the biggest size in the table, so buf[c.size] exists in each row.
    // With size 0 that is buf[0], which must keep its fill.
    std::memset(buf, 0x55, sizeof buf);
    EXPECT_EQ(UnicodeToMultiByteBuffer(u"abc", buf, c.size, plat::CP_ACP), c.result) << c.size;
    EXPECT_EQ(std::string(buf, std::strlen(c.text)), c.text) << c.size;
    // The rest of the buffer is cleared as well, not only the place of the terminator.
    for (int i = static_cast<int>(std::strlen(c.text)); i < c.size; ++i) EXPECT_EQ(buf[i], 0) << c.size;
    EXPECT_EQ(buf[c.size], '\x55') << c.size << ": nothing written past the buffer";

    WCHAR wbuf[10];
    for (WCHAR& w : wbuf) w = 0x5555;
    EXPECT_EQ(CStrUtil::MultiByteToUnicodeBuffer("abc", wbuf, c.size, plat::CP_ACP), c.result) << c.size;
    EXPECT_EQ(std::u16string(wbuf, std::strlen(c.text)), W(c.text)) << c.size;
    EXPECT_EQ(wbuf[c.size], 0x5555) << c.size;
  }
  // Ones instead of zeros, so the check below proves that the empty conversion cleared all four
  // bytes.
  char buf[4] = {1, 1, 1, 1};
  EXPECT_EQ(UnicodeToMultiByteBuffer(u"", buf, 4, plat::CP_ACP), 0);
  EXPECT_EQ(std::string(buf, 4), std::string(4, '\0'));
  EXPECT_EQ(UnicodeToMultiByteBuffer(nullptr, buf, 4, plat::CP_ACP), 0);
}

TEST(PlatformCStrTest, BoundedCopy) {
  char buf[4];
  EXPECT_EQ(plat::CrtStrcpyS(buf, 4, "abc"), 0);
  EXPECT_STREQ(buf, "abc");
  char guarded[6] = {'x', 'x', 'x', 'x', 'x', 'x'};
  // "abcd" needs 5 elements with its terminator. A copy that does not fit leaves an empty string
  // and must not touch element 4, which lies outside the stated size.
  EXPECT_EQ(plat::CrtStrcpyS(guarded, 4, "abcd"), plat::kERANGE);
  EXPECT_EQ(guarded[0], 0);
  EXPECT_EQ(guarded[4], 'x');
  // A null source also empties the destination, so the old "abc" does not survive the error.
  EXPECT_EQ(plat::CrtStrcpyS(buf, 4, nullptr), plat::kEINVAL);
  EXPECT_EQ(buf[0], 0);
  EXPECT_EQ(plat::CrtStrcpyS(nullptr, 4, "a"), plat::kEINVAL);
  WCHAR wbuf[3];
  EXPECT_EQ(plat::CrtWcscpyS(wbuf, 3, u"ab"), 0);
  EXPECT_EQ(plat::CrtWcscpyS(wbuf, 3, u"abc"), plat::kERANGE);
  EXPECT_EQ(wbuf[0], 0);
}

TEST(PlatformCStrTest, ClassesAndParsing) {
  struct Class {
    int c;
    bool digit, space, alpha;
  } classes[] = {
      {'0', true, false, false},    {'9', true, false, false},   {' ', false, true, false},
      {'\t', false, true, false},   {'\r', false, true, false},  {'\v', false, true, false},
      {'A', false, false, true},    {'z', false, false, true},   {'_', false, false, false},
      {0xA0, false, false, false},  {0xC0, false, false, false}, {-1, false, false, false},
      {0x130, false, false, false},
  };
  for (const Class& c : classes) {
    EXPECT_EQ(plat::_isctype(c.c, plat::kCtypeDigit) != 0, c.digit) << c.c;
    EXPECT_EQ(plat::_isctype(c.c, plat::kCtypeSpace) != 0, c.space) << c.c;
    EXPECT_EQ(plat::_isctype(c.c, plat::kCtypeAlpha) != 0, c.alpha) << c.c;
  }
  EXPECT_EQ(plat::CrtIswctype(u'\u0120', plat::kCtypeSpace), 0);
  EXPECT_NE(plat::CrtIswctype(u' ', plat::kCtypeSpace), 0);

  struct Parse {
    const char* text;
    int integer;
    double real;
  } parses[] = {
      {" \t-12x", -12, -12.0}, {"+7", 7, 7.0},     {"3.5e1", 3, 35.0}, {".5", 0, 0.5},
      {"x1", 0, 0.0},          {"", 0, 0.0},       {"--1", 0, 0.0},    {"-2147483649", INT32_MIN, -2147483649.0},
      {"1e999", 1, HUGE_VAL},  {"1e-999", 1, 0.0},
  };
  for (const Parse& p : parses) {
    EXPECT_EQ(plat::CrtAtol(p.text), p.integer) << p.text;
    EXPECT_EQ(plat::_wtol(W(p.text).c_str()), p.integer) << p.text;
    EXPECT_DOUBLE_EQ(plat::CrtAtof(p.text), p.real) << p.text;
  }
  EXPECT_EQ(plat::CrtAtol(nullptr), 0);
  EXPECT_EQ(plat::CrtAtof(nullptr), 0.0);
}

}  // namespace
