// The command buffer (collecting, the flush threshold, the oversized-command rule, kept content
// after failed writes), direct commands, and the status query with its pre-check.
#include <gtest/gtest.h>

#include <string>

#include "fixtures/connected_printer.h"
#include "fixtures/fake_printer.h"
#include "kvrsdk.h"
#include "platform/seams.h"
#include "printer/command_buffer.h"
#include "printer/context.h"

using testing_support::FailSends;
using testing_support::FakePrinter;
using testing_support::Hex;
using testing_support::PrinterScript;

namespace {

// Append passes an explicit length to AppendCommand, so each test decides to the byte how full the
// buffer is. What is still collected is read from ctx(), and what was sent is read from the fake
// printer.
class CommandBuffer : public testing_support::ConnectedPrinterTest {
 protected:
  std::int32_t Append(const std::string& s) { return AppendCommand(ctx(), s.data(), s.size()); }
  // Gives n bytes in total, the last one being the carriage return: Filler(1791, 'a') is 1790
  // letters and one '\r'. n must be at least 1, because back() on an empty string is undefined.
  static std::string Filler(std::size_t n, char c) {
    std::string s(n, c);
    s.back() = '\r';
    return s;
  }
};

TEST_F(CommandBuffer, PrintsOnAnEmptyBufferSendsOnlyThePrintCommand) {
  EXPECT_EQ(Prints(1, 1), 0);
  EXPECT_EQ(Got(5), "P1,1\r");
  EXPECT_EQ(ctx().m_nCmdLength, 0);
}

// The longest print command there is: 'P', 11 characters for INT32_MIN, a comma, 10 digits for
// INT32_MAX and '\r' make 24 bytes. Formatting space sized for ordinary label counts would cut it.
TEST_F(CommandBuffer, PrintCommandCarriesAnyValuesWhole) {
  EXPECT_EQ(Prints(INT32_MIN, INT32_MAX), 0);
  EXPECT_EQ(Got(24), "P-2147483648,2147483647\r");
}

TEST_F(CommandBuffer, LabelContentWaitsForPrints) {
  EXPECT_EQ(Append("AAA\r"), 0);
  EXPECT_EQ(Append("BB\r"), 0);
  EXPECT_EQ(Quiet(), "");
  EXPECT_EQ(Prints(2, 3), 0);
  EXPECT_EQ(Got(12), "AAA\rBB\rP2,3\r");
  // The whole array is checked, not just the length, so a write that only set m_nCmdLength back to
  // 0 would fail here.
  for (std::uint8_t b : ctx().m_CmdBuffer) ASSERT_EQ(b, 0) << "emptied after the write";
}

// The flush limit is 1792 bytes: 1791 stay in the buffer and one more sends them all. The added
// "b" has no '\r', so the limit counts bytes and does not wait for a complete command.
TEST_F(CommandBuffer, ReachingTheThresholdWritesTheWholeBuffer) {
  const std::string first = Filler(1791, 'a');
  EXPECT_EQ(Append(first), 0);
  EXPECT_EQ(Quiet(), "") << "1791 bytes stay collected";
  EXPECT_EQ(Append("b"), 0);
  EXPECT_EQ(Got(1792), first + "b");
  EXPECT_EQ(ctx().m_nCmdLength, 0);
}

TEST_F(CommandBuffer, ClearBufferKeepsCollectedCommands) {
  EXPECT_EQ(Append("T1\r"), 0);
  EXPECT_EQ(ClearBuffer(), 0);
  EXPECT_EQ(Got(3), "CB\r") << "direct, ahead of the collected label";
  EXPECT_EQ(Prints(1, 1), 0);
  // Received bytes add up within a test, so the 11 expected here include the 3 bytes of CB already
  // seen above, then 3 for T1 and 5 for the print command.
  EXPECT_EQ(Got(11), "CB\rT1\rP1,1\r");
}

TEST_F(CommandBuffer, PrintDirectGoesAheadOfCollectedContentUnchanged) {
  EXPECT_EQ(Append("T1\r"), 0);
  EXPECT_EQ(PrintDirect("\x1b"
                        "raw\r\xff"),
            0);
  EXPECT_EQ(PrintDirect(""), 0);
  EXPECT_EQ(PrintDirect(nullptr), 0);
  EXPECT_EQ(Prints(1, 1), 0);
  EXPECT_EQ(Got(14),
            "\x1b"
            "raw\r\xff"
            "T1\rP1,1\r")
      << Hex(fake_.Received());
}

// 1800 bytes are over the 1792 limit, so Append itself tries to write and reports the failure, yet
// the bytes stay collected. Each later Prints adds its own 5 bytes before trying again: 1800,
// 1805, 1810. A repeated Prints therefore adds a second print command instead of replacing the
// first.
TEST_F(CommandBuffer, FailedBulkWriteKeepsTheBufferForTheNextPrints) {
  plat::test::SetFaultHook(&FailSends, nullptr);
  const std::string big = Filler(1800, 'c');
  EXPECT_EQ(Append(big), KVR_E_WRITE);
  EXPECT_EQ(ctx().m_nCmdLength, 1800);
  EXPECT_EQ(Prints(1, 1), KVR_E_WRITE);
  EXPECT_EQ(ctx().m_nCmdLength, 1805) << "the print command is kept too";
  plat::test::SetFaultHook(nullptr, nullptr);
  EXPECT_EQ(Prints(1, 2), 0);
  EXPECT_EQ(Got(1810), big + "P1,1\rP1,2\r");
}

TEST_F(CommandBuffer, OversizedCommandsKeepTheirOrderAndAreNeverCut) {
  const struct {
    std::size_t collected;
    std::size_t command;
    const char* note;
  } rows[] = {
      {1000, 1500, "does not fit the room left: collected bytes go first"},
      {100, 5000, "larger than the buffer: written directly after the collected bytes"},
      {0, 2048, "exactly the buffer: collected, then written by BufferCheck"},
      {0, 2049, "one byte too many for the buffer"},
      {0, 10000, "much larger"},
  };
  for (const auto& row : rows) {
    fake_.ClearReceived();
    // The rows share one connection, so leftovers of one row would shift the lengths the next one
    // relies on.
    ctx().ResetCmdBuffer();
    // Filler cannot make an empty string, hence the separate case for 0.
    const std::string a = row.collected ? Filler(row.collected, 'a') : std::string();
    const std::string b = Filler(row.command, 'b');
    if (!a.empty()) {
      ASSERT_EQ(Append(a), 0) << row.note;
    }
    ASSERT_EQ(Append(b), 0) << row.note;
    ASSERT_LE(ctx().m_nCmdLength, kCmdBufferSize) << row.note;
    EXPECT_EQ(Prints(1, 1), 0) << row.note;
    // However the bytes are split into writes, the printer must see the same stream. In the first
    // row 1000 + 1500 exceeds 2048, so the 1000 go out first; the 1500 are below 1792 and wait for
    // Prints.
    const std::string all = a + b + "P1,1\r";
    EXPECT_EQ(Got(all.size()), all) << row.note;
  }
}

// KVR_E_WRITE has two outcomes here. The first command fits, so its 2000 bytes are kept although
// the flush fails. The second would make 2100, over the 2048 available, so it needs a flush first
// and is dropped when that fails. Only the second has to be appended again, as done below;
// repeating the first would duplicate it.
TEST_F(CommandBuffer, CommandAfterAFailedFlushDoesNotOverrunTheBuffer) {
  plat::test::SetFaultHook(&FailSends, nullptr);
  EXPECT_EQ(Append(Filler(2000, 'a')), KVR_E_WRITE);
  EXPECT_EQ(Append(Filler(100, 'b')), KVR_E_WRITE) << "no room and the flush fails: refused, buffer kept";
  EXPECT_EQ(ctx().m_nCmdLength, 2000);
  plat::test::SetFaultHook(nullptr, nullptr);
  EXPECT_EQ(Append(Filler(100, 'b')), 0);
  EXPECT_EQ(Prints(1, 1), 0);
  const std::string all = Filler(2000, 'a') + Filler(100, 'b') + "P1,1\r";
  EXPECT_EQ(Got(all.size()), all);
}

// The two lowest bits of the answer are ignored: 0x03 gives 0, 0x81 gives 0x80 and 0xFF gives 252.
// The masked value is both returned and stored in m_nStatus.
TEST_F(CommandBuffer, StatusAnswerBits) {
  const struct {
    std::uint8_t answer;
    std::int32_t result;
  } rows[] = {{0x00, 0}, {0x03, 0}, {0x04, 4}, {0x81, 0x80}, {0xFF, 252}};
  for (const auto& row : rows) {
    PrinterScript script;
    script.defaultStatus = row.answer;
    fake_.SetScript(script);
    EXPECT_EQ(CheckPrinterStatus(), row.result) << int(row.answer);
    EXPECT_EQ(ctx().m_nStatus, row.result) << int(row.answer);
  }
}

TEST_F(CommandBuffer, StatusQueryWithoutAnswer) {
  // A non-zero start value makes it visible if a failed query overwrites the stored status.
  ctx().m_nStatus = 0x10;
  PrinterScript script;
  script.defaultStatus.reset();
  fake_.SetScript(script);
  EXPECT_EQ(CheckPrinterStatus(), KVR_E_NO_ANSWER);
  EXPECT_EQ(ctx().m_nStatus, 0x10) << "kept when the query fails";
  EXPECT_EQ(Got(4), "^cu\r");
}

TEST_F(CommandBuffer, PendingStatusIsQueriedAgainBeforeEveryCommand) {
  const struct {
    std::optional<std::uint8_t> answer;
    std::int32_t result;
    std::string sent;
    const char* note;
  } rows[] = {
      {0x00, 0, "^cu\rCB\r", "ready again: the command runs"},
      {0x08, 8, "^cu\r", "still busy: the new bits, nothing else sent"},
      {std::nullopt, 0x20, "^cu\r", "no answer: the earlier bits"},
  };
  for (const auto& row : rows) {
    fake_.ClearReceived();
    // Set again for each row, because the query made by the row before may have changed it, and
    // with a status of 0 no query would come first.
    ctx().m_nStatus = 0x20;
    PrinterScript script;
    script.defaultStatus = row.answer;
    fake_.SetScript(script);
    EXPECT_EQ(ClearBuffer(), row.result) << row.note;
    EXPECT_EQ(Got(row.sent.size()), row.sent) << row.note;
    // Got may be satisfied as soon as the query has arrived. This second look catches a CB that
    // follows it although the printer is still busy.
    EXPECT_EQ(Quiet(), row.sent) << row.note;
  }
  // The unary plus turns each lambda into a plain function pointer. Without it the two have
  // different types and the braced list cannot be deduced.
  for (auto call : {+[] { return Prints(1, 1); }, +[] { return PrintDirect("x"); }}) {
    ctx().m_nStatus = 0x40;
    PrinterScript script;
    script.defaultStatus = 0x40;
    fake_.SetScript(script);
    fake_.ClearReceived();
    EXPECT_EQ(call(), 0x40);
    EXPECT_EQ(Quiet(), "^cu\r");
  }
}

}  // namespace
