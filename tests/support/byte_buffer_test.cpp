#include "support/byte_buffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "fixtures/fake_printer.h"

using plat::CString;
using testing_support::Hex;

namespace {

std::string Held(const CByteBuffer& b) { return std::string(reinterpret_cast<const char*>(b.GetData()), b.GetCount()); }

// Every byte of the block behind the held ones is zero.
::testing::AssertionResult ZeroTail(const CByteBuffer& b) {
  for (unsigned int i = b.GetCount(); i < b.GetBufferSize(); ++i) {
    if (b.GetData()[i] != 0) return ::testing::AssertionFailure() << "byte " << i << " is " << int(b.GetData()[i]);
  }
  return ::testing::AssertionSuccess();
}

TEST(CByteBuffer, ExactFitGrowth) {
  CByteBuffer b;
  EXPECT_EQ(b.GetCount(), 0u);
  EXPECT_EQ(b.GetBufferSize(), 64u);
  const std::string sixtyFour(64, 'x');
  EXPECT_EQ(b.Append(sixtyFour.data(), 64), 64u);
  const std::uint8_t* block = b.GetData();
  EXPECT_EQ(b.GetBufferSize(), 64u);
  EXPECT_EQ(b.GetData(), block) << "64 bytes fit without reallocating";
  EXPECT_EQ(b.AppendByte('y'), 1u);
  // The block grows to just what is needed: 64 + 1 = 65, then 65 + 2 = 67, with no spare room
  // added.
  EXPECT_EQ(b.GetBufferSize(), 65u);
  EXPECT_EQ(b.Append("zz"), 2u);
  EXPECT_EQ(b.GetBufferSize(), 67u);
  EXPECT_EQ(Held(b), sixtyFour + "yzz");
}

TEST(CByteBuffer, Appending) {
  // Each operation runs on a buffer that already holds "cd", so the expected bytes show both what
  // was added and that the earlier bytes survived. The lambdas capture nothing, which lets them
  // convert to plain function pointers.
  struct Case {
    const char* note;
    unsigned int (*op)(CByteBuffer&);
    unsigned int result;
    // Expected values with zero bytes need an explicit length, since a string built from a bare
    // literal ends at the first zero.
    std::string held;
  } cases[] = {
      {"0 bytes", [](CByteBuffer& b) { return b.Append("ab", 0); }, 0, "cd"},
      {"negative count", [](CByteBuffer& b) { return b.Append("ab", -2); }, 0, "cd"},
      {"NULL data", [](CByteBuffer& b) { return b.Append(static_cast<const char*>(nullptr)); }, 0, "cd"},
      {"C string, no terminator", [](CByteBuffer& b) { return b.Append("ab"); }, 2, "cdab"},
      {"wide text is two bytes a character", [](CByteBuffer& b) { return b.Append(u"ab"); }, 4,
       std::string("cda\0b\0", 6)},
      {"wide text with count", [](CByteBuffer& b) { return b.Append(u"abc", 1); }, 2, std::string("cda\0", 4)},
      {"CString in ANSI, n = converted length", [](CByteBuffer& b) { return b.Append(CString(u"\u00e9x"), 2); }, 2,
       "cd\xe9x"},
      {"CString, n past the conversion takes it whole", [](CByteBuffer& b) { return b.Append(CString(u"ab"), 9); }, 2,
       "cdab"},
      {"CString, n shorter", [](CByteBuffer& b) { return b.Append(CString(u"abc"), 1); }, 1, "cda"},
      {"CTextW in ANSI", [](CByteBuffer& b) { return b.Append(CTextW(u"\u00e9")); }, 1, "cd\xe9"},
      {"itself", [](CByteBuffer& b) { return b.Append(b); }, 2, "cdcd"},
      {"AppendByte 0", [](CByteBuffer& b) { return b.AppendByte(0); }, 1, std::string("cd\0", 3)},
  };
  for (const Case& c : cases) {
    CByteBuffer b;
    b.Append("cd");
    EXPECT_EQ(c.op(b), c.result) << c.note;
    EXPECT_EQ(Held(b), c.held) << c.note << ": " << Hex(Held(b));
    // Run after each case, so an operation that leaves stray bytes behind the count fails even
    // when the held text is right.
    EXPECT_TRUE(ZeroTail(b)) << c.note;
  }
}

TEST(CByteBuffer, PrependAndAppendExact) {
  // Starts with a two-byte block that "cd" fills, so the first prepend has to grow it to four and
  // move the old bytes up.
  CByteBuffer b(2);
  b.Append("cd");
  EXPECT_EQ(b.Prepend("ab"), 0);
  EXPECT_EQ(Held(b), "abcd");
  EXPECT_EQ(b.GetBufferSize(), 4u);
  b.Prepend(u"z");
  EXPECT_EQ(Held(b), std::string("z\0abcd", 6));
  // A negative count adds nothing: the seven bytes expected below are the converted E9 followed by
  // the six held before.
  b.Prepend("q", -1);
  b.Prepend(CString(u"\u00e9"), 1);
  EXPECT_EQ(Held(b), std::string("\xe9z\0abcd", 7));

  CByteBuffer e;
  e.Append("ab");
  // The default block has 64 bytes and only three are needed, so an exact append also shrinks the
  // block.
  e.AppendExact("c", 1);
  EXPECT_EQ(Held(e), "abc");
  EXPECT_EQ(e.GetBufferSize(), 3u) << "AppendExact always fits exactly";
  e.AppendExact(nullptr, 0);
  EXPECT_EQ(e.GetBufferSize(), 3u);
}

TEST(CByteBuffer, ReadTakeTakeAll) {
  char out[16] = {};
  CByteBuffer b;
  EXPECT_EQ(b.Read(out, 0u), 0u) << "empty";
  b.Append("abcde");
  // For Read a count of 0 means everything held; for Take, further down, it means nothing.
  EXPECT_EQ(b.Read(out, 0u), 5u);
  EXPECT_EQ(std::string(out, 5), "abcde");
  EXPECT_EQ(b.GetCount(), 5u) << "Read removes nothing";
  std::memset(out, '#', sizeof out);
  EXPECT_EQ(b.Read(out, 6u), 0u) << "more than held copies nothing";
  EXPECT_EQ(out[0], '#');
  char16_t w[4] = {};
  // Five bytes hold two whole two-byte characters and one odd byte, so asking for two works and
  // asking for three copies nothing.
  EXPECT_EQ(b.Read(w, 2u), 2u);
  EXPECT_EQ(b.Read(w, 3u), 0u) << "only two whole characters are held";

  EXPECT_EQ(b.Take(out, 2u), 2u);
  EXPECT_EQ(std::string(out, 2), "ab");
  EXPECT_EQ(Held(b), "cde");
  EXPECT_EQ(b.Take(out, 0u), 0u);

  CByteBuffer c;
  c.Append("abc");
  const std::uint8_t* block = c.GetData();
  // Unlike Read, Take accepts a count above what is held and hands over what there is. The block
  // stays in place, which is why the old pointer can still be inspected below.
  EXPECT_EQ(c.Take(out, 10u), 3u);
  EXPECT_EQ(std::string(out, 3), "abc");
  EXPECT_EQ(c.GetCount(), 0u);
  EXPECT_EQ(c.GetData(), block);
  EXPECT_EQ(block[0] | block[1] | block[2], 0) << "taken bytes are zeroed";

  CByteBuffer wide;
  wide.Append(u"abc");
  char16_t wo[4] = {};
  // Six bytes are held; one character leaves four bytes, so the request for five then yields two
  // characters.
  EXPECT_EQ(wide.Take(wo, 1u), 1u);
  EXPECT_EQ(wo[0], u'a');
  EXPECT_EQ(wide.Take(wo, 5u), 2u) << "fewer held: all of them";
  EXPECT_EQ(wide.GetCount(), 0u);

  CByteBuffer all;
  for (int i = 0; i < 100; ++i) all.AppendByte('x');
  EXPECT_EQ(all.GetBufferSize(), 100u);
  char big[100];
  EXPECT_EQ(all.TakeAll(big), 100u);
  EXPECT_EQ(all.GetCount(), 0u);
  EXPECT_EQ(all.GetBufferSize(), 64u) << "a fresh 64-byte block";
  EXPECT_EQ(all.TakeAll(big), 0u);
}

TEST(CByteBuffer, ClearZeroesAndKeepsBlock) {
  CByteBuffer b;
  b.Append("secret");
  const std::uint8_t* block = b.GetData();
  b.Clear();
  EXPECT_EQ(b.GetCount(), 0u);
  EXPECT_EQ(b.GetData(), block);
  // With a count of 0 this covers the whole block, including the six bytes where the text was.
  EXPECT_TRUE(ZeroTail(b));
  b.Reset(8);
  EXPECT_EQ(b.GetBufferSize(), 8u);
  // A negative size leaves no block at all, and the append that follows shows the buffer can grow
  // again from zero.
  b.Reset(-1);
  EXPECT_EQ(b.GetBufferSize(), 0u);
  EXPECT_EQ(b.Append("ab"), 2u);
  EXPECT_EQ(Held(b), "ab");
}

}  // namespace
