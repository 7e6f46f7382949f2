// Fixture for tests of command builders: connected over TCP to a fake printer, on the virtual
// clock, with the handshake already cleared from the record.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "platform/seams.h"
#include "printer/context.h"
#include "support/fake_printer.h"

namespace testing_support {

class ConnectedPrinterTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  KVRSDK& ctx() { return *DORODEZIVUZ; }
  // Everything received, once at least size bytes are in.
  std::string Got(std::size_t size);
  // Everything received, after a short wait to be sure nothing more comes.
  std::string Quiet();
  // Prints(1, 1), then everything received since the last clear (the print command included);
  // clears the record.
  std::string PrintAndCollect(std::size_t sizeBeforePrintCommand);

  FakePrinter fake_{FakePrinter::Kind::kTcp};
};

// Fault hook that makes every send fail.
plat::test::Fault FailSends(plat::test::Op op, std::size_t requested, void* user);

}  // namespace testing_support
