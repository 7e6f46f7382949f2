// Printer control commands: their exact bytes, sent at once past the collected label content.
#include "printer/control_commands.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "fixtures/connected_printer.h"
#include "fixtures/fake_printer.h"
#include "kvrsdk.h"
#include "platform/seams.h"
#include "printer/context.h"

using testing_support::FakePrinter;
using testing_support::Hex;
using testing_support::PrinterScript;

namespace {

// Lets each send take a single byte and passes every other operation through. Even the shortest
// command, the two bytes of the initialise row, is then cut short.
plat::test::Fault CapSendsAtOne(plat::test::Op op, std::size_t, void*) {
  return op == plat::test::Op::kSend ? plat::test::Short(1) : plat::test::kPass;
}

struct ControlRow {
  std::function<std::int32_t()> call;
  std::string expected;
  const char* note;
};

// The rows run in this order and their bytes add up in one comparison. The two equal rewinder rows
// belong next to each other, since a cached flag would swallow the second. The last row calls the
// builder directly, because the exported function takes a bool and could not pass a 2.
const ControlRow kControlRows[] = {
    {[] { return InitializePrinter(); }, std::string("@\r"), "initialise"},
    {[] { return CalibrateMedia(); }, "~JC\r\n", "calibrate"},
    {[] { return ResetPrinter(); }, "~JR\r\n", "reset"},
    {[] { return FeedOneLabel(); }, "~PH\r\n", "feed one label"},
    {[] { return SetRewinder(true); }, "RWDy\r\n", "rewinder on"},
    {[] { return SetRewinder(false); }, "RWDn\r\n", "rewinder off"},
    {[] { return SetRewinder(false); }, "RWDn\r\n", "same flag again: not cached, sent again"},
    {[] { return cSetRewinder(*DORODEZIVUZ, 2); }, "RWDy\r\n", "any non-zero byte is true"},
};

class ControlCommands : public testing_support::ConnectedPrinterTest {
 protected:
};

// Each command has to arrive before the next one is called, while the circle collected at the
// start stays in the buffer at the same length. It leaves only with Prints, after all the control
// bytes.
TEST_F(ControlCommands, SendExactBytesAtOnceAndLeaveCollectedContent) {
  ASSERT_EQ(PrintCircle(5, 5, 1, 1), 0);
  const std::int32_t collected = ctx().m_nCmdLength;
  std::string sent;
  for (const ControlRow& row : kControlRows) {
    EXPECT_EQ(row.call(), 0) << row.note;
    sent += row.expected;
    ASSERT_TRUE(fake_.WaitForBytes(sent.size())) << row.note;
    EXPECT_EQ(fake_.Received(), sent) << row.note << "\n" << Hex(fake_.Received());
    EXPECT_EQ(ctx().m_nCmdLength, collected) << row.note;
  }
  EXPECT_EQ(Prints(1, 1), 0);
  sent += "CD5,5,1,1\rP1,1\r";
  ASSERT_TRUE(fake_.WaitForBytes(sent.size()));
  EXPECT_EQ(fake_.Received(), sent) << "the label content went out only with Prints";
}

TEST_F(ControlCommands, ShortWriteFails) {
  plat::test::SetFaultHook(&CapSendsAtOne, nullptr);
  for (const ControlRow& row : kControlRows) EXPECT_EQ(row.call(), KVR_E_WRITE) << row.note;
}

// A pending status makes each call ask the printer again. The fake repeats 0x24, so the call
// returns that and its own command is never sent: after three rows the printer has received three
// queries and nothing else.
TEST_F(ControlCommands, PendingStatusSendsOnlyTheStatusQuery) {
  PrinterScript busy;
  busy.defaultStatus = 0x24;
  fake_.SetScript(busy);
  ctx().m_nStatus = 0x24;
  std::string queries;
  for (const ControlRow& row : kControlRows) {
    EXPECT_EQ(row.call(), 0x24) << row.note;
    queries += "^cu\r";
    ASSERT_TRUE(fake_.WaitForBytes(queries.size())) << row.note;
    EXPECT_EQ(fake_.Received(), queries) << row.note;
  }
}

TEST(ControlExports, NeedAConnection) {
  for (const ControlRow& row : kControlRows) {
    // The builder takes the context by reference, and without a connection there is none to
    // dereference. The comparison goes through std::string because two char pointers would compare
    // addresses.
    if (row.note == std::string("any non-zero byte is true")) continue;  // a builder, not an export
    EXPECT_EQ(row.call(), KVR_E_NOT_CONNECTED) << row.note;
  }
}

}  // namespace
