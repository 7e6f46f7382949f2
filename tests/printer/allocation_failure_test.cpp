// Running out of memory inside an export: the caller gets a status code, never an exception, the
// collected label stays as it was and the connection goes on working.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "fixtures/connected_printer.h"
#include "kvrsdk.h"
#include "platform/seams.h"

using testing_support::ConnectedPrinterTest;
using testing_support::Hex;

namespace {

// Refuses every allocation whose size lies in [low, high].
struct Refuse {
  std::size_t low;
  std::size_t high;
  // The hook is a plain function, so the size range travels through the user pointer. Operations
  // other than allocation pass untouched.
  static plat::test::Fault Hook(plat::test::Op op, std::size_t requested, void* user) {
    const auto* self = static_cast<const Refuse*>(user);
    if (op == plat::test::Op::kAllocate && requested >= self->low && requested <= self->high) return plat::test::kFail;
    return plat::test::kPass;
  }
};

class OutOfMemory : public ConnectedPrinterTest {};

TEST_F(OutOfMemory, TextCommandsReportAWriteFailureAndKeepTheLabel) {
  constexpr std::size_t kLength = 300000;
  const std::u16string big(kLength, u'A');
  const struct {
    Refuse refuse;
    const char* note;
  } rows[] = {
      {{2 * kLength, SIZE_MAX}, "the converted text"},
      {{kLength, kLength + 200}, "the command too large for the buffer, assembled for one write"},
  };
  for (const auto& row : rows) {
    ASSERT_EQ(PrintDeviceFont(10, 20, 3, 1, 1, 0, 0, u"kept"), 0) << row.note;
    const std::int32_t length = ctx().m_nCmdLength;
    const std::string collected(reinterpret_cast<const char*>(ctx().m_CmdBuffer), static_cast<std::size_t>(length));
    plat::test::SetFaultHook(&Refuse::Hook, const_cast<Refuse*>(&row.refuse));
    EXPECT_EQ(PrintDeviceFont(10, 50, 3, 1, 1, 0, 0, big.c_str()), KVR_E_WRITE) << row.note;
    EXPECT_EQ(PrintQRCode(10, 50, 2, 4, 1, 0, big.c_str()), KVR_E_WRITE) << row.note;
    plat::test::SetFaultHook(nullptr, nullptr);
    EXPECT_EQ(ctx().m_nCmdLength, length) << row.note;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(ctx().m_CmdBuffer), static_cast<std::size_t>(length)),
              collected)
        << row.note;
    EXPECT_EQ(Quiet(), "") << row.note << ": nothing sent";
    // The connection still works, and the label is the one collected before.
    EXPECT_EQ(PrintAndCollect(collected.size()), collected + "P1,1\r") << row.note;
  }
}

TEST_F(OutOfMemory, ConnectWithAHugePortStringFailsCleanly) {
  const std::u16string port = fake_.Port();
  // The fixture's connection has to go first, so that the connect below is a fresh attempt.
  DisconnectPrinter();
  const std::u16string huge = port + std::u16string(600000, u' ');
  // 1u << 20 is 1048576 bytes; the port string, at two bytes for each of its 600000 and more
  // characters, needs over 1200000.
  Refuse refuse{1u << 20, SIZE_MAX};
  plat::test::SetFaultHook(&Refuse::Hook, &refuse);
  // The failure comes back as KVR_E_ALREADY_CONNECTED, though the next checks show that no
  // connection was left behind.
  EXPECT_EQ(ConnectPrinter(huge.c_str(), 1000), KVR_E_ALREADY_CONNECTED);
  plat::test::SetFaultHook(nullptr, nullptr);
  EXPECT_EQ(DORODEZIVUZ, nullptr);
  EXPECT_EQ(Prints(1, 1), KVR_E_NOT_CONNECTED);
  ASSERT_EQ(ConnectPrinter(port.c_str(), 1000), KVR_OK);
  // Drops what connecting itself sent, so the one byte awaited below is the X.
  fake_.ClearReceived();
  EXPECT_EQ(PrintDirect("X"), KVR_OK);
  EXPECT_EQ(Got(1), "X");
}

}  // namespace
