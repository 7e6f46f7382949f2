// Blocks and circles: the bytes collected for the label, the refused block types, and the
// pending-status stop.
#include <gtest/gtest.h>

#include <climits>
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

class BlockAndCircle : public testing_support::ConnectedPrinterTest {
 protected:
  // Takes exactly the counted bytes, since the buffer is not read as a NUL-terminated string.
  std::string Collected() { return std::string(reinterpret_cast<const char*>(ctx().m_CmdBuffer), ctx().m_nCmdLength); }
  // Prints what was collected and returns what reached the printer.
  std::string Printed(std::size_t expectedSize) {
    EXPECT_EQ(Prints(1, 1), 0);
    // The extra 5 bytes are the print command P1,1 with its carriage return, which Prints(1, 1)
    // adds after the label content.
    EXPECT_TRUE(fake_.WaitForBytes(expectedSize + 5));
    return fake_.Received();
  }
};

// Each row is checked twice, in the buffer and at the printer. A circle value outside its range is
// replaced by a default, not moved to the nearest bound: size 7 becomes 2, not 6, and multiple 5
// becomes 1, not 4. The widest block, with five values of 11 characters, makes 64 bytes and must
// not be cut.
TEST_F(BlockAndCircle, CommandBytes) {
  const struct {
    std::function<std::int32_t()> call;
    std::string expected;
    const char* note;
  } rows[] = {
      {[] { return PrintBlock(10, 20, 110, 220, 0, 5); }, "BD10,20,110,220,O\r", "type 0 leaves the sixth value out"},
      {[] { return PrintBlock(10, 20, 110, 220, 1, 5); }, "BD10,20,110,220,E\r", "type 1"},
      {[] { return PrintBlock(10, 20, 110, 220, 2, 5); }, "BD10,20,110,220,D\r", "type 2"},
      {[] { return PrintBlock(10, 20, 110, 220, 3, 5); }, "BD10,20,110,220,S,5\r", "type 3 carries the sixth value"},
      {[] { return PrintBlock(10, 20, 110, 220, 4, -7); }, "BD10,20,110,220,B,-7\r", "type 4, value unchanged"},
      {[] { return PrintBlock(INT_MIN, INT_MIN, INT_MIN, INT_MIN, 3, INT_MIN); },
       "BD-2147483648,-2147483648,-2147483648,-2147483648,S,-2147483648\r", "widest block goes out whole"},
      {[] { return PrintCircle(100, 100, 0, 9); }, "CD100,100,2,1\r", "out-of-range size and multiple"},
      {[] { return PrintCircle(100, 100, 6, 4); }, "CD100,100,6,4\r", "upper bounds kept"},
      {[] { return PrintCircle(100, 100, 1, 1); }, "CD100,100,1,1\r", "lower bounds kept"},
      {[] { return PrintCircle(1, 2, 7, 5); }, "CD1,2,2,1\r", "just above the bounds"},
      {[] { return PrintCircle(INT_MIN, INT_MAX, INT_MIN, INT_MAX); }, "CD-2147483648,2147483647,2,1\r",
       "extreme values"},
  };
  for (const auto& row : rows) {
    // The fake keeps adding to what it has received, so it is cleared for each row. The buffer
    // needs no such step, because printing the previous row emptied it.
    fake_.ClearReceived();
    EXPECT_EQ(row.call(), 0) << row.note;
    EXPECT_EQ(Collected(), row.expected) << row.note << "\n" << Hex(Collected());
    const std::string got = Printed(row.expected.size());
    EXPECT_EQ(got, row.expected + "P1,1\r") << row.note << "\n" << Hex(got);
  }
}

TEST_F(BlockAndCircle, UnknownBlockTypeIsRefusedAndLeavesTheBufferAlone) {
  ASSERT_EQ(PrintCircle(5, 5, 1, 1), 0);
  const std::string before = Collected();
  // -1 and 5 lie just outside the valid types 0 to 4; the two extremes would upset a lookup that
  // did not check its index.
  for (const std::int32_t type : {-1, 5, INT_MIN, INT_MAX}) {
    EXPECT_EQ(PrintBlock(10, 20, 110, 220, type, 5), KVR_E_BLOCK_TYPE) << "type " << type;
    EXPECT_EQ(Collected(), before) << "type " << type;
  }
  // The earlier circle still prints whole, so a refusal costs the caller only the one block.
  EXPECT_EQ(Printed(before.size()), before + "P1,1\r");
}

// Block type 9 would be refused by itself, so getting 0x10 for it proves that the status is looked
// at before the arguments.
TEST_F(BlockAndCircle, PendingStatusStopsBeforeAnythingIsAdded) {
  PrinterScript busy;
  busy.defaultStatus = 0x10;
  fake_.SetScript(busy);
  ctx().m_nStatus = 0x10;
  const struct {
    std::function<std::int32_t()> call;
    const char* note;
  } rows[] = {
      {[] { return PrintBlock(1, 2, 3, 4, 0, 0); }, "block"},
      {[] { return PrintBlock(1, 2, 3, 4, 9, 0); }, "a bad type reports the status first"},
      {[] { return PrintCircle(1, 2, 3, 4); }, "circle"},
  };
  std::string queries;
  for (const auto& row : rows) {
    EXPECT_EQ(row.call(), 0x10) << row.note;
    EXPECT_EQ(ctx().m_nCmdLength, 0) << row.note;
    // The queries add up over the rows, one per call, so a call that asked twice or slipped in a
    // command would break the comparison.
    queries += "^cu\r";
    ASSERT_TRUE(fake_.WaitForBytes(queries.size())) << row.note;
    EXPECT_EQ(fake_.Received(), queries) << row.note << ": only the status query goes out";
  }
}

// These run without the connected fixture, so there is no context at all. The circle's multiple of
// 4 is valid, which leaves the missing connection as the sole reason for refusal.
TEST(BlockAndCircleExports, NeedAConnection) {
  EXPECT_EQ(PrintBlock(1, 2, 3, 4, 0, 0), KVR_E_NOT_CONNECTED);
  EXPECT_EQ(PrintCircle(1, 2, 3, 4), KVR_E_NOT_CONNECTED);
}

}  // namespace
