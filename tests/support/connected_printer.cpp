/*
 * Connects the library to a fake printer before each test and undoes that afterwards, with the
 * handshake dropped from the record. The collecting helpers wait first, since the fake fills its
 * record on its own thread.
 */
#include "support/connected_printer.h"

#include <cstdint>

#include "kvrsdk.h"

namespace testing_support {

void ConnectedPrinterTest::SetUp() {
  plat::test::SetVirtualClock(true);
  ASSERT_EQ(ConnectPrinter(fake_.Port().c_str(), 1000), 0);
  fake_.ClearReceived();
}

void ConnectedPrinterTest::TearDown() {
  // Comes before the disconnect so that a hook set by the test cannot interfere with it.
  plat::test::SetFaultHook(nullptr, nullptr);
  DisconnectPrinter();
  plat::test::SetVirtualClock(false);
}

std::string ConnectedPrinterTest::Got(std::size_t size) {
  EXPECT_TRUE(fake_.WaitForBytes(size)) << "got only " << fake_.Received().size() << " of " << size;
  return fake_.Received();
}

std::string ConnectedPrinterTest::Quiet() {
  // The record can never reach SIZE_MAX bytes, so this waits the full 50 ms.
  fake_.WaitForBytes(SIZE_MAX, 50);
  return fake_.Received();
}

std::string ConnectedPrinterTest::PrintAndCollect(std::size_t sizeBeforePrintCommand) {
  EXPECT_EQ(Prints(1, 1), 0);
  std::string got = Got(sizeBeforePrintCommand + 5);
  fake_.ClearReceived();
  return got;
}

plat::test::Fault FailSends(plat::test::Op op, std::size_t, void*) {
  return op == plat::test::Op::kSend ? plat::test::kFail : plat::test::kPass;
}

}  // namespace testing_support
