// Device-font and vector-font text commands and the test label, compared byte for byte on the
// fake printer: value limits, flags, empty and NULL texts, long texts, the pending-status stop.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "fixtures/connected_printer.h"
#include "fixtures/fake_printer.h"
#include "kvrsdk.h"
#include "platform/seams.h"
#include "printer/context.h"

using testing_support::FailSends;
using testing_support::FakePrinter;
using testing_support::Hex;
using testing_support::PrinterScript;

namespace {

class TextCommands : public testing_support::ConnectedPrinterTest {
 protected:
};

TEST_F(TextCommands, DeviceFontValues) {
  struct Case {
    std::int32_t v[7];
    const char16_t* text;
    std::string expected;
    const char* note;
  } cases[] = {
      {{10, 20, 3, 2, 2, 1, 1}, u"AB", "T10,20,3,2,2,0,1,N,B,'AB'\r", "ordinary values"},
      {{1, 2, 0, 1, 1, 0, 0}, u"x", "T1,2,0,1,1,0,0,N,N,'x'\r", "font 0 is the digit 0"},
      {{1, 2, 9, 1, 1, 0, 0}, u"x", "T1,2,9,1,1,0,0,N,N,'x'\r", "font 9 is the digit 9"},
      {{1, 2, 10, 1, 1, 0, 0}, u"x", "T1,2,3,1,1,0,0,N,N,'x'\r", "font 10 becomes 3"},
      {{1, 2, 50, 1, 1, 0, 0}, u"x", "T1,2,3,1,1,0,0,N,N,'x'\r", "font 50 becomes 3"},
      {{1, 2, 96, 1, 1, 0, 0}, u"x", "T1,2,3,1,1,0,0,N,N,'x'\r", "font 96 becomes 3"},
      {{1, 2, 97, 1, 1, 0, 0}, u"x", "T1,2,a,1,1,0,0,N,N,'x'\r", "font 97 is the letter a"},
      {{1, 2, 110, 1, 1, 0, 0}, u"x", "T1,2,n,1,1,0,0,N,N,'x'\r", "font 110 is the letter n"},
      {{1, 2, 111, 1, 1, 0, 0}, u"x", "T1,2,3,1,1,0,0,N,N,'x'\r", "font 111 becomes 3"},
      {{1, 2, -1, 1, 1, 0, 0}, u"x", "T1,2,3,1,1,0,0,N,N,'x'\r", "font -1 becomes 3"},
      {{1, 2, INT_MIN, 1, 1, 0, 0}, u"x", "T1,2,3,1,1,0,0,N,N,'x'\r", "font INT_MIN becomes 3"},
      {{1, 2, 1, 9, 9, 3, 0}, u"x", "T1,2,1,9,9,0,3,N,N,'x'\r", "upper limits kept"},
      {{1, 2, 1, 0, 10, 0, 0}, u"x", "T1,2,1,1,1,0,0,N,N,'x'\r", "values 4 and 5 of 0 and 10 give 1"},
      {{1, 2, 1, INT_MIN, INT_MAX, 4, 0}, u"x", "T1,2,1,1,1,0,0,N,N,'x'\r", "extremes give 1; value 6 of 4 gives 0"},
      {{1, 2, 1, 1, 1, -1, 0}, u"x", "T1,2,1,1,1,0,0,N,N,'x'\r", "value 6 of -1 gives 0"},
      {{1, 2, 1, 1, 1, INT_MAX, 0}, u"x", "T1,2,1,1,1,0,0,N,N,'x'\r", "value 6 of INT_MAX gives 0"},
      {{1, 2, 1, 1, 1, 0, -1}, u"x", "T1,2,1,1,1,0,0,N,B,'x'\r", "any non-zero flag gives B"},
      {{1, 2, 1, 1, 1, 0, INT_MIN}, u"x", "T1,2,1,1,1,0,0,N,B,'x'\r", "flag INT_MIN gives B"},
      {{1, 2, 1, 1, 1, 0, 256}, u"x", "T1,2,1,1,1,0,0,N,B,'x'\r", "flag 256 gives B"},
      {{INT_MIN, INT_MAX, 97, 1, 1, 0, 0}, u"x", "T-2147483648,2147483647,a,1,1,0,0,N,N,'x'\r", "position unbounded"},
      {{5, 6, 1, 1, 1, 0, 0}, u"", "T5,6,1,1,1,0,0,N,N,''\r", "empty text"},
      {{5, 6, 1, 1, 1, 0, 0}, nullptr, "T5,6,1,1,1,0,0,N,N,''\r", "NULL text is empty"},
      {{5, 6, 1, 1, 1, 0, 0}, u"e\u0301!", "T5,6,1,1,1,0,0,N,N,'\xE9!'\r", "text converted, passed as it is"},
  };
  for (const Case& c : cases) {
    const std::int32_t* v = c.v;
    ASSERT_EQ(PrintDeviceFont(v[0], v[1], v[2], v[3], v[4], v[5], v[6], c.text), 0) << c.note;
    const std::string got = PrintAndCollect(c.expected.size());
    EXPECT_EQ(got, c.expected + "P1,1\r") << c.note << "\n" << Hex(got);
  }
}

TEST_F(TextCommands, VectorFontValues) {
  struct Case {
    // Value 3 picks a letter: 1 to 6 give K, B, G, J, a, b, and the other values tried give U.
    // Values 7 to 9 are separate flags that turn N into B, R and I. Value 10 is kept from 0 to 3,
    // value 11 maps 0, 1, 2 to L, C, R, and value 12 keeps 0 and 1; the rest fall back to 0, L and
    // 0.
    std::int32_t v[12];
    std::string expected;
    const char* note;
  } cases[] = {
      {{10, 20, 1, 30, 40, 50, 0, 0, 0, 0, 0, 0}, "V10,20,K,30,40,50,N,N,N,0,L,0,", "font 1 K"},
      {{1, 2, 2, 3, 4, 5, 1, 1, 1, 3, 1, 1}, "V1,2,B,3,4,5,B,R,I,3,C,1,", "font 2 B, flags on, upper limits"},
      {{1, 2, 3, 3, 4, 5, -1, 2, INT_MIN, 1, 2, 0}, "V1,2,G,3,4,5,B,R,I,1,R,0,", "font 3 G, any non-zero flag"},
      {{1, 2, 4, 0, 0, 0, 0, 0, 0, 2, 0, 0}, "V1,2,J,0,0,0,N,N,N,2,L,0,", "font 4 J"},
      {{1, 2, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "V1,2,a,0,0,0,N,N,N,0,L,0,", "font 5 a"},
      {{1, 2, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "V1,2,b,0,0,0,N,N,N,0,L,0,", "font 6 b"},
      {{1, 2, 7, 0, 0, 0, 0, 0, 0, 0, 3, 2}, "V1,2,U,0,0,0,N,N,N,0,L,0,", "font 7 U, align 3 L, value 12 of 2 gives 0"},
      {{1, 2, 0, 0, 0, 0, 0, 0, 0, -1, -1, -1}, "V1,2,U,0,0,0,N,N,N,0,L,0,", "font 0 U; -1 gives 0, L, 0"},
      {{1, 2, INT_MIN, 0, 0, 0, 0, 0, 0, 4, INT_MAX, INT_MIN}, "V1,2,U,0,0,0,N,N,N,0,L,0,", "extremes"},
      {{1, 2, 1, 0, 0, 0, 0, 0, 0, INT_MAX, 0, INT_MAX}, "V1,2,K,0,0,0,N,N,N,0,L,0,", "value 10 and 12 INT_MAX"},
      {{INT_MIN, INT_MAX, 1, INT_MIN, INT_MAX, -7, 0, 0, 0, 0, 0, 0},
       "V-2147483648,2147483647,K,-2147483648,2147483647,-7,N,N,N,0,L,0,",
       "values 1, 2 and 4 to 6 unbounded, the longest fixed part comes out whole"},
  };
  for (const Case& c : cases) {
    const std::int32_t* v = c.v;
    ASSERT_EQ(PrintVectorFont(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11], u"Ab"), 0)
        << c.note;
    const std::string expected = c.expected + "'Ab'\r";
    const std::string got = PrintAndCollect(expected.size());
    EXPECT_EQ(got, expected + "P1,1\r") << c.note << "\n" << Hex(got);
  }
  ASSERT_EQ(PrintVectorFont(1, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr), 0);
  const std::string empty = "V1,2,K,0,0,0,N,N,N,0,L,0,''\r";
  EXPECT_EQ(PrintAndCollect(empty.size()), empty + "P1,1\r") << "NULL text is empty";
}

TEST_F(TextCommands, TestLabelGoesOutAtOnceAndLeavesTheCollectedLabel) {
  ASSERT_EQ(PrintDeviceFont(1, 2, 3, 1, 1, 0, 0, u"kept"), 0);
  const std::int32_t lengthBefore = ctx().m_nCmdLength;
  // The copy covers the whole buffer and not just the used length, so a write behind the collected
  // command would show up too.
  std::uint8_t before[kCmdBufferSize];
  std::memcpy(before, ctx().m_CmdBuffer, sizeof before);
  // A density of 10 sent earlier must not stop the test label.
  ctx().m_nDensity = 10;

  ASSERT_EQ(PrintTest(), 0);
  ASSERT_TRUE(fake_.WaitForBytes(1024));
  const std::string got = Quiet();
  // Ends in P1 without a second number, unlike a collected label. The head is 50 bytes long, which
  // leaves 974 zero bytes in the block of 1024.
  const std::string head = "T10,10,2,1,1,0,0,N,N,'KAVORIN LABEL SDK TEST.'\rP1\r";
  ASSERT_EQ(got.size(), 1024u) << Hex(got.substr(0, 64));
  EXPECT_EQ(got.substr(0, head.size()), head) << Hex(got.substr(0, head.size()));
  EXPECT_EQ(got.substr(head.size()), std::string(1024 - head.size(), '\0')) << "zero bytes after the label";

  EXPECT_EQ(ctx().m_nCmdLength, lengthBefore);
  EXPECT_EQ(std::memcmp(before, ctx().m_CmdBuffer, sizeof before), 0) << "collected buffer untouched";
  fake_.ClearReceived();
  const std::string kept = "T1,2,3,1,1,0,0,N,N,'kept'\r";
  EXPECT_EQ(PrintAndCollect(kept.size()), kept + "P1,1\r");
}

TEST_F(TextCommands, TestLabelShortWriteFails) {
  plat::test::SetFaultHook(&FailSends, nullptr);
  EXPECT_EQ(PrintTest(), KVR_E_WRITE);
}

TEST_F(TextCommands, LongTextsReachThePrinterWholeAndInOrder) {
  const std::u16string longText(10000, u'x');
  const std::string first = "T1,1,1,1,1,0,0,N,N,'first'\r";
  const std::string big = "T2,2,1,1,1,0,0,N,N,'" + std::string(10000, 'x') + "'\r";
  const std::string after = "V3,3,K,1,1,1,N,N,N,0,L,0,'after'\r";
  ASSERT_EQ(PrintDeviceFont(1, 1, 1, 1, 1, 0, 0, u"first"), 0);
  // The long text stands between two short commands, so output that overtakes the collected bytes
  // would show as a wrong order.
  ASSERT_EQ(PrintDeviceFont(2, 2, 1, 1, 1, 0, 0, longText.c_str()), 0);
  ASSERT_EQ(PrintVectorFont(3, 3, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, u"after"), 0);
  const std::string expected = first + big + after;
  const std::string got = PrintAndCollect(expected.size());
  ASSERT_EQ(got.size(), expected.size() + 5);
  EXPECT_TRUE(got == expected + "P1,1\r") << "order or content differs";

  // Commands that cross the flush threshold: each crossing writes everything collected so far.
  std::string all;
  // A command is 112 bytes long for i below 10 and 114 from there on, so the run adds up to 10 *
  // 112 + 30 * 114 = 4540 bytes.
  for (int i = 0; i < 40; ++i) {
    const std::u16string text(90, static_cast<char16_t>(u'a' + i % 26));
    ASSERT_EQ(PrintDeviceFont(i, i, 1, 1, 1, 0, 0, text.c_str()), 0) << i;
    all += "T" + std::to_string(i) + "," + std::to_string(i) + ",1,1,1,0,0,N,N,'" +
           std::string(90, static_cast<char>('a' + i % 26)) + "'\r";
    EXPECT_LT(ctx().m_nCmdLength, kCmdFlushThreshold) << i;
  }
  // What is no longer in the buffer must have been written. This holds because the print above
  // left the buffer empty before the loop.
  const std::size_t written = all.size() - static_cast<std::size_t>(ctx().m_nCmdLength);
  ASSERT_GE(written, static_cast<std::size_t>(2 * kCmdFlushThreshold)) << "crossings write before Prints";
  ASSERT_TRUE(fake_.WaitForBytes(written));
  EXPECT_TRUE(fake_.Received() == all.substr(0, written)) << "written bytes are the first commands, in order";
  // The flushed bytes were not cleared from the fake, so the collected string is the whole run and
  // not just the remainder.
  const std::string got2 = PrintAndCollect(all.size());
  EXPECT_TRUE(got2 == all + "P1,1\r") << "sizes " << got2.size() << " vs " << all.size() + 5;
}

TEST_F(TextCommands, PendingStatusStopsEveryTextBuilder) {
  PrinterScript script = fake_.script();
  script.defaultStatus = 0x24;
  fake_.SetScript(script);
  // A non-zero status makes a builder query the printer first. It is set once, so the later cases
  // rely on the call before them leaving a status pending.
  ctx().m_nStatus = 0x20;
  struct Case {
    std::int32_t (*call)();
    const char* note;
  } cases[] = {
      {[] { return PrintDeviceFont(1, 2, 3, 1, 1, 0, 0, u"AB"); }, "PrintDeviceFont"},
      {[] { return PrintVectorFont(1, 2, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, u"AB"); }, "PrintVectorFont"},
      {[] { return PrintTest(); }, "PrintTest"},
  };
  for (const Case& c : cases) {
    fake_.ClearReceived();
    // The result is the status just read, 0x24, and not the stored 0x20.
    EXPECT_EQ(c.call(), 0x24) << c.note;
    EXPECT_EQ(ctx().m_nCmdLength, 0) << c.note;
    EXPECT_EQ(Quiet(), "^cu\r") << c.note << ": only the status query";
  }
}

}  // namespace
