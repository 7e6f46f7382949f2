// Opening and closing a printer connection: the handshake bytes, the model check, the code-table
// query, and what a failed or repeated connect leaves behind.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kvrsdk.h"
#include "platform/clock.h"
#include "platform/seams.h"
#include "printer/context.h"
#include "support/fake_printer.h"

using testing_support::FakePrinter;
using testing_support::Hex;
using testing_support::PrinterScript;

namespace {

class Connection : public ::testing::TestWithParam<FakePrinter::Kind> {
 protected:
  void SetUp() override { plat::test::SetVirtualClock(true); }
  void TearDown() override {
    DisconnectPrinter();
    plat::test::SetVirtualClock(false);
  }
};

std::string KindName(const ::testing::TestParamInfo<FakePrinter::Kind>& info) {
  return info.param == FakePrinter::Kind::kTcp ? "Tcp" : "Pty";
}

TEST_P(Connection, HandshakeBytesInOrderAndCodeTableStored) {
  PrinterScript script;
  script.codeTable = 0x13;
  FakePrinter fake(GetParam(), script);
  ASSERT_EQ(ConnectPrinter(fake.Port().c_str(), 1000), 0);
  ASSERT_NE(DORODEZIVUZ, nullptr);
  const std::string expected = std::string(255, '\0') + "\r\n^PI0*MBR1,3";
  ASSERT_TRUE(fake.WaitForBytes(expected.size()));
  EXPECT_EQ(fake.Received(), expected) << Hex(fake.Received());
  EXPECT_EQ(DORODEZIVUZ->m_nCodePageId, 0x13);
  EXPECT_EQ(DORODEZIVUZ->m_nModel, 1201);
  EXPECT_EQ(DORODEZIVUZ->m_nStatus, 0);
  EXPECT_EQ(DORODEZIVUZ->m_nCmdLength, 0);
}

TEST_P(Connection, ModelReplyInPiecesIsRecognised) {
  PrinterScript script;
  script.modelReply = {"K", "V3 ", "some model", "\r", "\n"};
  FakePrinter fake(GetParam(), script);
  ASSERT_EQ(ConnectPrinter(fake.Port().c_str(), 1000), 0);
  EXPECT_EQ(DORODEZIVUZ->m_nModel, 1200);
}

TEST_P(Connection, UnsupportedRepliesFail) {
  const struct {
    const char* reply;
    const char* note;
  } rows[] = {
      {"XY4 other maker\r\n", "wrong family code"},
      {"KV5 next generation\r\n", "generation neither 3 nor 4"},
      {"kv4 lower case\r\n", "family code is case-sensitive"},
      {"K\r\n", "too short"},
  };
  for (const auto& row : rows) {
    PrinterScript script;
    script.modelReply = {row.reply};
    FakePrinter fake(GetParam(), script);
    EXPECT_EQ(ConnectPrinter(fake.Port().c_str(), 1000), -105) << row.note;
    EXPECT_EQ(DORODEZIVUZ, nullptr) << row.note;
    // Nothing is sent after a failed open: no code-table query.
    EXPECT_EQ(fake.Received().find("*MBR1,3"), std::string::npos) << row.note;
  }
}

TEST_P(Connection, SilentPrinterFailsAfterFourSecondsWithTheQueryWrittenTwice) {
  PrinterScript script;
  script.modelReply.clear();
  FakePrinter fake(GetParam(), script);
  const plat::DWORD start = plat::GetTickCount();
  EXPECT_EQ(ConnectPrinter(fake.Port().c_str(), 1000), -105);
  const plat::DWORD elapsed = plat::GetTickCount() - start;
  EXPECT_GE(elapsed, 4000u);
  EXPECT_LT(elapsed, 6000u);
  EXPECT_EQ(fake.modelQueries(), 2);
  EXPECT_EQ(DORODEZIVUZ, nullptr);
}

TEST_P(Connection, MissingCodeTableAnswerStillConnects) {
  PrinterScript script;
  script.codeTable.reset();
  FakePrinter fake(GetParam(), script);
  ASSERT_EQ(ConnectPrinter(fake.Port().c_str(), 1000), 0);
  EXPECT_EQ(DORODEZIVUZ->m_nCodePageId, 0);
}

TEST_P(Connection, SecondConnectIsRefusedAndTheFirstKeepsWorking) {
  FakePrinter fake(GetParam());
  ASSERT_EQ(ConnectPrinter(fake.Port().c_str(), 1000), 0);
  KVRSDK* first = DORODEZIVUZ;
  EXPECT_EQ(ConnectPrinter(fake.Port().c_str(), 1000), -102);
  EXPECT_EQ(DORODEZIVUZ, first);
  fake.ClearReceived();
  EXPECT_EQ(PrintDirect("X"), 0);
  EXPECT_TRUE(fake.WaitForBytes(1));
  EXPECT_EQ(fake.Received(), "X");
}

TEST_P(Connection, DisconnectDropsCollectedCommandsAndAReconnectStartsAfresh) {
  FakePrinter fake(GetParam());
  ASSERT_EQ(ConnectPrinter(fake.Port().c_str(), 1000), 0);
  DORODEZIVUZ->m_nSpeed = 5;
  DORODEZIVUZ->m_nStatus = 0;
  const char label[] = "T1,1,0,1,1,0,0,N,N,'x'\r";
  std::memcpy(DORODEZIVUZ->m_CmdBuffer, label, sizeof label - 1);
  DORODEZIVUZ->m_nCmdLength = sizeof label - 1;
  EXPECT_EQ(DisconnectPrinter(), 0);
  EXPECT_EQ(fake.ReceivedAfterHandshake(), "");
  EXPECT_EQ(ClearBuffer(), -101);

  ASSERT_EQ(ConnectPrinter(fake.Port().c_str(), 1000), 0);
  EXPECT_EQ(DORODEZIVUZ->m_nCmdLength, 0);
  EXPECT_FALSE(DORODEZIVUZ->m_nSpeed.has_value());
  for (std::uint8_t b : DORODEZIVUZ->m_CmdBuffer) ASSERT_EQ(b, 0);
}

INSTANTIATE_TEST_SUITE_P(BothTransports, Connection,
                         ::testing::Values(FakePrinter::Kind::kTcp, FakePrinter::Kind::kPty), KindName);

TEST(ConnectionFailures, FailedConnectLeavesNothingBehind) {
  const struct {
    const char16_t* port;
    std::int32_t expected;
    const char* note;
  } rows[] = {
      {u"NET127.0.0.1", -101, "no colon: an empty device name"},
      {u"", -101, "empty string"},
      {nullptr, -101, "NULL port is the empty string"},
      {u"NET127.0.0.1:1", -105, "nobody listens on port 1"},
      {u"COM99:9600", -101, "no such device"},
      {u"../COM1:", -101, "a relative name may not leave the device directory"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(ConnectPrinter(row.port, 1000), row.expected) << row.note;
    EXPECT_EQ(DORODEZIVUZ, nullptr) << row.note;
    EXPECT_EQ(Prints(1, 1), -101) << row.note;
  }
  EXPECT_EQ(DisconnectPrinter(), 0);
}

}  // namespace
