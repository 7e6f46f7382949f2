// Printers that misbehave: they stop reading, drain slowly, never accept the connection, delay
// their acknowledgements or answer late. Every wait must end, and every answer must belong to the
// question it answers.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "fixtures/connected_printer.h"
#include "fixtures/fake_printer.h"
#include "kvrsdk.h"
#include "platform/clock.h"
#include "platform/seams.h"
#include "printer/context.h"
#include "printer/transport.h"

using testing_support::FakePrinter;
using testing_support::Hex;
using testing_support::KindName;
using testing_support::PrinterScript;

namespace {

class MisbehavingPrinter : public testing_support::OnVirtualClock<::testing::TestWithParam<FakePrinter::Kind>> {
 protected:
  // Lets the fake read no further than what it has read so far.
  static void StopReading(FakePrinter& fake, const std::string& alreadySent) {
    ASSERT_TRUE(fake.WaitForBytes(alreadySent.size()));
    PrinterScript s = fake.script();
    s.readLimit = fake.Received().size();
    fake.SetScript(s);
  }
};

TEST_P(MisbehavingPrinter, WriteToAPrinterThatStopsReadingGivesUpAndTheNextConnectionWorks) {
  const struct {
    std::int32_t timeout;
    plat::DWORD limit;
    std::size_t size;
    const char* note;
  } rows[] = {
      {1000, 5000, 16u << 20, "a short time-out still waits 5 s"},
      {8000, 8000, 16u << 20, "a longer time-out is the limit"},
      {1000, 5000, 8u << 20, "a command that only just overflows the buffers"},
  };
  for (const auto& row : rows) {
    PrinterScript script;
    script.receiveBuffer = 256 * 1024;
    FakePrinter fake(GetParam(), script);
    ASSERT_EQ(ConnectPrinter(fake.Port().c_str(), row.timeout), 0) << row.note;
    StopReading(fake, FakePrinter::HandshakeBytes() + "*MBR1,3");
    const std::string data(row.size, 'A');
    const plat::DWORD start = plat::GetTickCount();
    EXPECT_EQ(PrintDirect(data.c_str()), KVR_E_WRITE) << row.note;
    const plat::DWORD elapsed = plat::GetTickCount() - start;
    EXPECT_GE(elapsed, row.limit) << row.note;
    // Once the printer's queue is full, its kernel may still squeeze in a few more bytes now and
    // then, and each of them starts the limit afresh; that ends within a few limits.
    EXPECT_LE(elapsed, 3 * row.limit + 1500) << row.note;

    // The stalled connection closes cleanly and the printer, reset and reading again, takes a
    // new one.
    DisconnectPrinter();
    if (GetParam() == FakePrinter::Kind::kTcp) fake.HangUp();
    PrinterScript s = fake.script();
    s.readLimit = SIZE_MAX;
    fake.SetScript(s);
    ASSERT_EQ(ConnectPrinter(fake.Port().c_str(), row.timeout), 0) << row.note;
    fake.ClearReceived();
    EXPECT_EQ(PrintDirect("X"), 0) << row.note;
    EXPECT_TRUE(fake.WaitForBytes(1)) << row.note;
    EXPECT_EQ(fake.Received().back(), 'X') << row.note;
    DisconnectPrinter();
  }
}

TEST_P(MisbehavingPrinter, LabelsToAPrinterThatStopsReadingFailWithinTheLimit) {
  PrinterScript script;
  script.receiveBuffer = 256 * 1024;
  FakePrinter fake(GetParam(), script);
  ASSERT_EQ(ConnectPrinter(fake.Port().c_str(), 1000), 0);
  StopReading(fake, FakePrinter::HandshakeBytes() + "*MBR1,3");
  std::int32_t result = 0;
  int labels = 0;
  const plat::DWORD start = plat::GetTickCount();
  while (result == 0 && labels < 100000) {
    for (int i = 0; i < 50 && result == 0; ++i)
      result = PrintDeviceFont(10, 10 + i, 3, 1, 1, 0, 0, u"A line of label text");
    if (result == 0) result = Prints(1, 1);
    ++labels;
  }
  EXPECT_EQ(result, KVR_E_WRITE) << "after " << labels << " labels";
  EXPECT_LE(plat::GetTickCount() - start, 3 * 5000u + 1500u) << "one stall, not one per label";
}

TEST_P(MisbehavingPrinter, SlowPrinterThatKeepsDrainingGetsEverything) {
  PrinterScript script;
  script.receiveBuffer = 256 * 1024;
  FakePrinter fake(GetParam(), script);
  ASSERT_EQ(ConnectPrinter(fake.Port().c_str(), 1000), 0);
  ASSERT_TRUE(fake.WaitForBytes(FakePrinter::HandshakeBytes().size() + 7));
  fake.ClearReceived();
  // Pauses of half a second (virtual) between reads: far shorter than the limit, while the whole
  // write takes longer than it.
  const bool tcp = GetParam() == FakePrinter::Kind::kTcp;
  script.readChunk = tcp ? (1u << 20) : 8192;
  script.readGapMs = 50;
  fake.SetScript(script);
  const std::string data(tcp ? (12u << 20) : 192 * 1024, 'S');
  const plat::DWORD start = plat::GetTickCount();
  EXPECT_EQ(PrintDirect(data.c_str()), 0);
  EXPECT_GT(plat::GetTickCount() - start, NoProgressLimitMs(*DORODEZIVUZ)) << "the write outlasted the limit";
  ASSERT_TRUE(fake.WaitForBytes(data.size(), 20000));
  EXPECT_EQ(fake.Received().size(), data.size());
  EXPECT_EQ(fake.Received(), data);
}

// Stale bytes waiting from the printer are dropped before each query, so every answer is read by
// its own question.
TEST_P(MisbehavingPrinter, ModelReplyLongerThanItsAreaDoesNotBecomeTheCodeTable) {
  PrinterScript script;
  script.modelReply = {"KV4 A MODEL NAME OF 32 BYTES\r\n"};
  script.codeTable = 0x13;
  FakePrinter fake(GetParam(), script);
  ASSERT_EQ(ConnectPrinter(fake.Port().c_str(), 1000), 0);
  EXPECT_EQ(DORODEZIVUZ->m_nModel, 1201);
  EXPECT_EQ(DORODEZIVUZ->m_nCodePageId, 0x13);
}

TEST_P(MisbehavingPrinter, UnaskedBytesDoNotPutStatusAnswersOutOfStep) {
  PrinterScript script;
  script.statusAnswers = {0x10, 0x00, 0x80};
  FakePrinter fake(GetParam(), script);
  ASSERT_EQ(ConnectPrinter(fake.Port().c_str(), 1000), 0);
  ASSERT_TRUE(fake.WaitForBytes(FakePrinter::HandshakeBytes().size() + 7));
  fake.Send("\n");  // the late end of an earlier line, as status it would read 0x08
  ASSERT_TRUE(fake.WaitForSent(2));
  plat::Sleep(100);
  EXPECT_EQ(CheckPrinterStatus(), 0x10);
  EXPECT_EQ(CheckPrinterStatus(), 0x00);
  EXPECT_EQ(CheckPrinterStatus(), 0x80);
}

TEST_P(MisbehavingPrinter, PrinterAnsweringOneByteASecondStaysInStepOnceItHasCaughtUp) {
  PrinterScript script;
  // A virtual second between bytes: the model check takes the first few bytes at its 4 s limit.
  script.answerByteGapMs = 100;
  script.codeTable = 0x00;
  script.statusAnswers = {0x20, 0x00};
  FakePrinter fake(GetParam(), script);
  ASSERT_EQ(ConnectPrinter(fake.Port().c_str(), 1000), 0);
  EXPECT_EQ(DORODEZIVUZ->m_nModel, 1201);
  // Both model replies (the query was repeated) and the code table are out by now or soon.
  const std::size_t answers = static_cast<std::size_t>(fake.modelQueries()) * script.modelReply[0].size() + 1;
  ASSERT_TRUE(fake.WaitForSent(answers, 10000));
  plat::Sleep(100);
  EXPECT_EQ(CheckPrinterStatus(), 0x20);
  EXPECT_EQ(CheckPrinterStatus(), 0x00);
}

INSTANTIATE_TEST_SUITE_P(BothTransports, MisbehavingPrinter,
                         ::testing::Values(FakePrinter::Kind::kTcp, FakePrinter::Kind::kPty), KindName);

// Real time from here on: the printer talks, and the host's kernel probes a full window, on
// their own clocks.
using ChattyPrinter = ::testing::TestWithParam<FakePrinter::Kind>;

// Until every buffer between host and printer is full and the printer's talk waits.
void UntilTheBuffersAreFull(FakePrinter& fake) {
  for (std::size_t before = SIZE_MAX; before != fake.talked();) {
    before = fake.talked();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

// After a flood of unasked bytes far larger than any buffer, the first query gets the true answer.
TEST_P(ChattyPrinter, FirstQueryAfterAFloodGetsTheTrueAnswer) {
  PrinterScript script;
  script.statusAnswers = {0x20, 0x00};
  FakePrinter fake(GetParam(), script);
  ASSERT_EQ(ConnectPrinter(fake.Port().c_str(), 1000), 0);
  const std::size_t flood = 8u << 20;
  fake.StartTalking("\xFF", flood);
  UntilTheBuffersAreFull(fake);
  EXPECT_EQ(CheckPrinterStatus(), 0x20) << "after " << fake.talked() << " of " << flood << " unasked bytes";
  EXPECT_EQ(fake.talked(), flood);
  EXPECT_EQ(CheckPrinterStatus(), 0x00);
  DisconnectPrinter();
}

// A printer that never stops talking holds a query no longer than the I/O limit and its read.
TEST_P(ChattyPrinter, PrinterThatNeverStopsTalkingCannotHoldAQuery) {
  FakePrinter fake(GetParam());
  ASSERT_EQ(ConnectPrinter(fake.Port().c_str(), 1000), 0);
  fake.StartTalking("\xFF", SIZE_MAX);
  UntilTheBuffersAreFull(fake);
  const auto start = std::chrono::steady_clock::now();
  CheckPrinterStatus();
  const auto elapsed = std::chrono::steady_clock::now() - start;
  // The drop ends at the limit, while bytes still pour in; then the query and its read.
  EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count(), 5000);
  EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count(), 5000 + 2000);
  fake.StopTalking();
  DisconnectPrinter();
}

INSTANTIATE_TEST_SUITE_P(BothTransports, ChattyPrinter,
                         ::testing::Values(FakePrinter::Kind::kTcp, FakePrinter::Kind::kPty), KindName);

class OnRealClock : public ::testing::Test {
 protected:
  void TearDown() override { DisconnectPrinter(); }
};

// A printer with a small receive buffer that reads slowly keeps its window closed for longer than
// the limit (its kernel offers room again only once half the buffer is free). Having shown that
// it reads, it gets every byte; the slow phase is bounded, then it reads at full speed.
TEST_F(OnRealClock, SlowPrinterBehindAClosedWindowGetsEverything) {
  PrinterScript script;
  script.receiveBuffer = 16 * 1024;
  FakePrinter fake(FakePrinter::Kind::kTcp, script);
  ASSERT_EQ(ConnectPrinter(fake.Port().c_str(), 1000), 0);
  ASSERT_TRUE(fake.WaitForBytes(FakePrinter::HandshakeBytes().size() + 7));
  fake.ClearReceived();
  auto pace = [&](std::size_t chunk, int gapMs) {
    script.readChunk = chunk;
    script.readGapMs = gapMs;
    fake.SetScript(script);
  };
  pace(4096, 100);
  const std::string data(16u << 20, 'S');
  auto written = std::async(std::launch::async, [&] { return PrintDirect(data.c_str()); });
  std::this_thread::sleep_for(std::chrono::seconds(5));
  pace(1024, 2000);  // 1 KB every 2 s
  const bool ended = written.wait_for(std::chrono::seconds(24)) == std::future_status::ready;
  pace(65536, 0);
  EXPECT_FALSE(ended) << "the write ended while the printer was reading slowly";
  EXPECT_EQ(written.get(), 0);
  ASSERT_TRUE(fake.WaitForBytes(data.size(), 20000));
  EXPECT_TRUE(fake.Received() == data);
}

// The same small printer that has stopped reading is still given up after the limit.
TEST_F(OnRealClock, PrinterThatNeverReadsStillFailsWithinAMinute) {
  PrinterScript script;
  script.receiveBuffer = 16 * 1024;
  FakePrinter fake(FakePrinter::Kind::kTcp, script);
  ASSERT_EQ(ConnectPrinter(fake.Port().c_str(), 1000), 0);
  ASSERT_TRUE(fake.WaitForBytes(FakePrinter::HandshakeBytes().size() + 7));
  script.readLimit = fake.Received().size();
  fake.SetScript(script);
  const std::string data(16u << 20, 'N');
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(PrintDirect(data.c_str()), KVR_E_WRITE);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count(), 5000);
  EXPECT_LT(std::chrono::duration_cast<std::chrono::seconds>(elapsed).count(), 60);
}

using SerialLine = testing_support::OnVirtualClock<>;

// The limit is the one bound of a device write at every line speed: the port's own write
// time-out (19200/rate ms a byte, 178 s for a piece of 1024 bytes at 110 bit/s) never outlasts it.
TEST_F(SerialLine, WriteToALineThatStopsTakingBytesGivesUpWithinTheLimitAtEveryRate) {
  for (const char* rate : {"110", "9600", "115200"}) {
    FakePrinter fake(FakePrinter::Kind::kPty);
    ASSERT_EQ(ConnectPrinter(fake.Port("COM1", rate).c_str(), 1000), 0) << rate;
    ASSERT_TRUE(fake.WaitForBytes(FakePrinter::HandshakeBytes().size() + 7)) << rate;
    PrinterScript s = fake.script();
    s.readLimit = fake.Received().size();
    fake.SetScript(s);
    const std::string data(1u << 20, 'L');
    const plat::DWORD start = plat::GetTickCount();
    EXPECT_EQ(PrintDirect(data.c_str()), KVR_E_WRITE) << rate;
    const plat::DWORD elapsed = plat::GetTickCount() - start;
    EXPECT_GE(elapsed, 5000u) << rate;
    EXPECT_LE(elapsed, 3 * 5000u + 1500u) << rate;
    DisconnectPrinter();
  }
}

using TcpPeer = testing_support::OnVirtualClock<>;

// A listener whose accept queue is full drops every further SYN: a connect to it never
// completes, like one to an address where nothing answers.
TEST_F(TcpPeer, ConnectToAPeerThatNeverAnswersFailsWithinTheLimit) {
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(listen(listener, 0), 0);
  ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len), 0);
  const int filler = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_EQ(connect(filler, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  const std::string text = "NET127.0.0.1:" + std::to_string(ntohs(addr.sin_port));
  const std::u16string port(text.begin(), text.end());

  const struct {
    std::int32_t timeout;
    plat::DWORD limit;
  } rows[] = {{1000, 5000}, {7000, 7000}};
  for (const auto& row : rows) {
    const plat::DWORD start = plat::GetTickCount();
    EXPECT_EQ(ConnectPrinter(port.c_str(), row.timeout), KVR_E_OPEN_FAILED) << row.timeout;
    const plat::DWORD elapsed = plat::GetTickCount() - start;
    EXPECT_GE(elapsed, row.limit) << row.timeout;
    EXPECT_LT(elapsed, row.limit + 1000) << row.timeout;
    EXPECT_EQ(DORODEZIVUZ, nullptr);
  }
  close(filler);
  close(listener);
}

// With Nagle's algorithm, the end of a label waits for the acknowledgement of its start, which a
// delayed-ACK printer holds back for 40 ms or more. The library's socket sends at once.
TEST(TcpLatency, LabelArrivesPromptlyAtAPrinterThatDelaysItsAcknowledgements) {
  PrinterScript script;
  script.delayedAcks = true;
  FakePrinter fake(FakePrinter::Kind::kTcp, script);
  ASSERT_EQ(ConnectPrinter(fake.Port().c_str(), 1000), 0);
  using Clock = std::chrono::steady_clock;
  Clock::duration best = std::chrono::hours(1);
  for (int round = 0; round < 3; ++round) {
    ASSERT_EQ(CheckPrinterStatus(), 0);
    fake.ClearReceived();
    for (int i = 0; i < 200; ++i) ASSERT_EQ(PrintDeviceFont(10, 10 + i, 3, 1, 1, 0, 0, u"Line of a label"), 0);
    ASSERT_EQ(Prints(1, 1), 0);
    const Clock::time_point returned = Clock::now();
    fake.WaitForBytes(SIZE_MAX, 300);  // long past any delayed acknowledgement
    const std::string got = fake.Received();
    ASSERT_GE(got.size(), 5u);
    ASSERT_EQ(got.substr(got.size() - 5), "P1,1\r") << "the whole label is in";
    const Clock::duration late = fake.lastReceived() - returned;
    if (late < best) best = late;
  }
  DisconnectPrinter();
  // Any one of three labels arriving well inside the delayed-ACK time shows no send waited.
  EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(best).count(), 25);
}

}  // namespace
