// Opening and closing a printer connection: the handshake bytes, the model check, the code-table
// query, and what a failed or repeated connect leaves behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "fixtures/connected_printer.h"
#include "fixtures/fake_printer.h"
#include "kvrsdk.h"
#include "platform/clock.h"
#include "platform/seams.h"
#include "printer/context.h"

using testing_support::FakePrinter;
using testing_support::Hex;
using testing_support::KindName;
using testing_support::PrinterScript;

namespace {

using Connection = testing_support::OnVirtualClock<::testing::TestWithParam<FakePrinter::Kind>>;

// The order of the bytes matters: the code-table query may follow only once the model reply has
// been accepted. The checks on the context then show that a fresh connection starts with no
// pending status and no collected bytes.
TEST_P(Connection, HandshakeBytesInOrderAndCodeTableStored) {
  PrinterScript script;
  script.codeTable = 0x13;
  FakePrinter fake(GetParam(), script);
  ASSERT_EQ(ConnectPrinter(fake.Port().c_str(), 1000), 0);
  ASSERT_NE(DORODEZIVUZ, nullptr);
  // 255 NUL bytes and a line end, then the model query ^PI0 and the code-table query *MBR1,3. The
  // NULs need the counting constructor, because a string built from a plain literal would stop at
  // the first one.
  const std::string expected = std::string(255, '\0') + "\r\n^PI0*MBR1,3";
  ASSERT_TRUE(fake.WaitForBytes(expected.size()));
  EXPECT_EQ(fake.Received(), expected) << Hex(fake.Received());
  EXPECT_EQ(DORODEZIVUZ->m_nCodePageId, 0x13);
  EXPECT_EQ(DORODEZIVUZ->m_nModel, 1201);
  EXPECT_EQ(DORODEZIVUZ->m_nStatus, 0);
  EXPECT_EQ(DORODEZIVUZ->m_nCmdLength, 0);
}

// The family code itself is split between the first two pieces, so the reader has to join what
// arrives up to the line end before judging it. Joined, the reply starts with KV3 and gives model
// 1200, where the fake's default reply gives 1201.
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
    // Built anew for each row, so the received bytes searched below belong to this attempt alone.
    FakePrinter fake(GetParam(), script);
    EXPECT_EQ(ConnectPrinter(fake.Port().c_str(), 1000), KVR_E_OPEN_FAILED) << row.note;
    EXPECT_EQ(DORODEZIVUZ, nullptr) << row.note;
    // Nothing is sent after a failed open: no code-table query.
    EXPECT_EQ(fake.Received().find("*MBR1,3"), std::string::npos) << row.note;
  }
}

// The fixture runs on a virtual clock, so the four seconds are measured in its ticks. The upper
// bound of 6000 ms leaves room for polling steps but would catch a third round of waiting.
TEST_P(Connection, SilentPrinterFailsAfterFourSecondsWithTheQueryWrittenTwice) {
  PrinterScript script;
  script.modelReply.clear();
  FakePrinter fake(GetParam(), script);
  const plat::DWORD start = plat::GetTickCount();
  EXPECT_EQ(ConnectPrinter(fake.Port().c_str(), 1000), KVR_E_OPEN_FAILED);
  const plat::DWORD elapsed = plat::GetTickCount() - start;
  EXPECT_GE(elapsed, 4000u);
  EXPECT_LT(elapsed, 6000u);
  EXPECT_EQ(fake.modelQueries(), 2);
  EXPECT_EQ(DORODEZIVUZ, nullptr);
}

// With no code table in the script the fake leaves that query unanswered. Unlike a missing model
// reply this is not fatal: the connect succeeds and the table number stays 0.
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
  // Kept so the refused second call can be shown to leave the very same context in place, not an
  // equal new one.
  KVRSDK* first = DORODEZIVUZ;
  EXPECT_EQ(ConnectPrinter(fake.Port().c_str(), 1000), KVR_E_ALREADY_CONNECTED);
  EXPECT_EQ(DORODEZIVUZ, first);
  // Drops the handshake bytes, so the comparison below sees just what the first connection sends
  // from here on.
  fake.ClearReceived();
  EXPECT_EQ(PrintDirect("X"), 0);
  EXPECT_TRUE(fake.WaitForBytes(1));
  EXPECT_EQ(fake.Received(), "X");
}

TEST_P(Connection, DisconnectDropsCollectedCommandsAndAReconnectStartsAfresh) {
  FakePrinter fake(GetParam());
  ASSERT_EQ(ConnectPrinter(fake.Port().c_str(), 1000), 0);
  // Gives the old context a speed that must not survive into the next connection.
  DORODEZIVUZ->m_nSpeed = 5;
  DORODEZIVUZ->m_nStatus = 0;
  const char label[] = "T1,1,0,1,1,0,0,N,N,'x'\r";
  // The command is written straight into the buffer, without its terminating NUL: 23 bytes out of
  // an array of 24. Disconnecting has to discard them, not flush them to the printer.
  std::memcpy(DORODEZIVUZ->m_CmdBuffer, label, sizeof label - 1);
  DORODEZIVUZ->m_nCmdLength = sizeof label - 1;
  EXPECT_EQ(DisconnectPrinter(), 0);
  EXPECT_EQ(fake.ReceivedAfterHandshake(), "");
  EXPECT_EQ(ClearBuffer(), KVR_E_NOT_CONNECTED);

  ASSERT_EQ(ConnectPrinter(fake.Port().c_str(), 1000), 0);
  EXPECT_EQ(DORODEZIVUZ->m_nCmdLength, 0);
  EXPECT_FALSE(DORODEZIVUZ->m_nSpeed.has_value());
  // Looks at the whole buffer and not just the length, so leftovers from the earlier label would
  // be found. ASSERT stops at the first wrong byte instead of reporting each one.
  for (std::uint8_t b : DORODEZIVUZ->m_CmdBuffer) ASSERT_EQ(b, 0);
}

INSTANTIATE_TEST_SUITE_P(BothTransports, Connection,
                         ::testing::Values(FakePrinter::Kind::kTcp, FakePrinter::Kind::kPty), KindName);

// Two kinds of failure are told apart: a port string that leads to no usable device gives
// KVR_E_NOT_CONNECTED, while a well-formed address that cannot be opened gives KVR_E_OPEN_FAILED.
// In both cases the global context stays null, so a later call reports a missing connection.
TEST(ConnectionFailures, FailedConnectLeavesNothingBehind) {
  const struct {
    const char16_t* port;
    std::int32_t expected;
    const char* note;
  } rows[] = {
      {u"NET127.0.0.1", KVR_E_NOT_CONNECTED, "no colon: an empty device name"},
      {u"", KVR_E_NOT_CONNECTED, "empty string"},
      {nullptr, KVR_E_NOT_CONNECTED, "NULL port is the empty string"},
      {u"NET127.0.0.1:1", KVR_E_OPEN_FAILED, "nobody listens on port 1"},
      {u"COM99:9600", KVR_E_NOT_CONNECTED, "no such device"},
      {u"../COM1:", KVR_E_NOT_CONNECTED, "a relative name may not leave the device directory"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(ConnectPrinter(row.port, 1000), row.expected) << row.note;
    EXPECT_EQ(DORODEZIVUZ, nullptr) << row.note;
    EXPECT_EQ(Prints(1, 1), KVR_E_NOT_CONNECTED) << row.note;
  }
  // Disconnecting without a connection counts as success, unlike the printing calls above.
  EXPECT_EQ(DisconnectPrinter(), 0);
}

// Only character devices are ports: a name that leads to a file, a FIFO or a directory is refused
// before a byte is written, so a port string can never overwrite a file.
TEST(PortNames, AnythingButACharacterDeviceIsRefusedUntouched) {
  // This is a plain test without the virtual-clock fixture, so it switches the clock on here and
  // back off at the end.
  plat::test::SetVirtualClock(true);
  testing_support::DeviceDirectory dir;
  const std::string content = "speed=5\ndensity=12\n";
  const std::string file = dir.path() + "/settings.conf";
  {
    std::FILE* f = std::fopen(file.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(content.data(), 1, content.size(), f);
    std::fclose(f);
  }
  dir.Link("printer", file);
  dir.Link("COM7", file);
  ASSERT_EQ(mkfifo((dir.path() + "/fifo").c_str(), 0600), 0);
  ASSERT_EQ(mkdir((dir.path() + "/folder").c_str(), 0700), 0);
  // The colon ends the device name in a port string, so the path needs one to be taken as a name
  // at all.
  const std::string absolute = file + ":";
  const struct {
    std::u16string port;
    const char* note;
  } rows[] = {
      {u"settings.conf:", "a regular file in the device directory"},
      {u"printer:", "a link to a regular file"},
      {u"COM7:9600", "a COMn link to a regular file"},
      {std::u16string(absolute.begin(), absolute.end()), "a regular file by its path"},
      {u"fifo:", "a FIFO"},
      {u"folder:", "a directory"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(ConnectPrinter(row.port.c_str(), 1000), KVR_E_NOT_CONNECTED) << row.note;
    EXPECT_EQ(DORODEZIVUZ, nullptr) << row.note;
    // Opened again for every row, so a change is pinned to the port string that caused it.
    std::ifstream in(file, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), content) << row.note;
  }
  // Nothing went into the FIFO either.
  const int reader = open((dir.path() + "/fifo").c_str(), O_RDONLY | O_NONBLOCK);
  char c;
  // Zero means no writer has the FIFO open and -1 means nothing is waiting; only a result of 1
  // would mean that a byte came through.
  EXPECT_LE(read(reader, &c, 1), 0);
  close(reader);
  plat::test::SetVirtualClock(false);
}

}  // namespace
