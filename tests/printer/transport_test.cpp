// Write and Read on both transports, the device layer under them, and port-string parsing.
#include <asm/ioctls.h>
#include <asm/termbits.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fixtures/fake_printer.h"
#include "fixtures/picture_files.h"
#include "kvrsdk.h"
#include "platform/clock.h"
#include "platform/device.h"
#include "platform/seams.h"
#include "printer/connection.h"
#include "printer/context.h"
#include "printer/transport.h"

// Drives connecting, Write, Read and PrintDirect against a fake printer on a pseudo-terminal or a
// TCP socket, and checks results, bytes, call counts and elapsed ticks. The connection lives in
// the one context behind DORODEZIVUZ, so tests that connect in a loop disconnect before the next
// round. Most fault and count tests connect first and then install a HookLog, which records the
// seam's operations and can answer one kind of them with a fault. Port-string parsing is tested on
// a context of its own, without a connection.
extern "C" int ioctl(int fd, unsigned long request, ...) noexcept;

using testing_support::FakePrinter;
using testing_support::Hex;
using testing_support::PrinterScript;

namespace {

// Records each call the fault hook sees and answers from a per-operation rule.
struct HookLog {
  std::vector<std::pair<plat::test::Op, std::size_t>> calls;
  // The one operation that gets the answer below. With kPass as the answer the choice makes no
  // difference, so tests that only count calls name kCreateFile.
  plat::test::Op failOp = plat::test::Op::kCreateFile;
  plat::test::Fault answer = plat::test::kPass;
  bool active = false;

  int Count(plat::test::Op op) const {
    int n = 0;
    for (const auto& c : calls) n += c.first == op;
    return n;
  }
  // Static, with the object handed over through the user pointer, because the seam takes a plain
  // function. It records before it decides, so refused calls are counted as well.
  static plat::test::Fault Hook(plat::test::Op op, std::size_t requested, void* user) {
    auto* self = static_cast<HookLog*>(user);
    self->calls.emplace_back(op, requested);
    return self->active && op == self->failOp ? self->answer : plat::test::kPass;
  }
};

class Transport : public ::testing::Test {
 protected:
  // The virtual clock makes elapsed ticks exact, which the equality checks on GetTickCount need.
  void SetUp() override { plat::test::SetVirtualClock(true); }
  void TearDown() override {
    // The hook goes first: closing the connection must not meet a leftover fault, and the seam
    // must not keep a pointer to log_ once the fixture is gone.
    plat::test::SetFaultHook(nullptr, nullptr);
    DisconnectPrinter();
    plat::test::SetVirtualClock(false);
  }
  void Hook(plat::test::Op op, plat::test::Fault answer) {
    // Counting starts afresh here, so call this after ConnectPrinter, or the calls made while
    // connecting are counted too.
    log_.calls.clear();
    log_.failOp = op;
    log_.answer = answer;
    log_.active = true;
    plat::test::SetFaultHook(&HookLog::Hook, &log_);
  }
  HookLog log_;
};

unsigned LineSpeed(int fd) {
  // termios2 carries the speed as a plain number, so rates such as 56000 that have no termios
  // constant can be read as well.
  termios2 t{};
  if (ioctl(fd, TCGETS2, &t) != 0) return 0;
  return t.c_ospeed;
}

TEST_F(Transport, PtyPassesEveryByteValueUnchangedBothWays) {
  FakePrinter fake(FakePrinter::Kind::kPty);
  ASSERT_EQ(ConnectPrinter(fake.Port("COM1", "9600").c_str(), 1000), 0);
  fake.ClearReceived();
  std::string all;
  // The values include carriage return, XON, XOFF and the interrupt character, which a terminal
  // line in cooked mode would translate or swallow.
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(Write(*DORODEZIVUZ, all.data(), 256), 256);
  ASSERT_TRUE(fake.WaitForBytes(256));
  EXPECT_EQ(fake.Received(), all) << Hex(fake.Received());

  fake.Send(all);
  char back[256] = {};
  std::int32_t got = 0;
  // A read may bring fewer bytes than asked, so each pass continues behind what has arrived; 20
  // passes bound the loop if bytes go missing.
  for (int i = 0; i < 20 && got < 256; ++i) got += Read(*DORODEZIVUZ, back + got, 256 - got, 0);
  ASSERT_EQ(got, 256);
  EXPECT_EQ(std::string(back, 256), all) << Hex(std::string(back, 256));
}

// A terminal keeps the kernel's cooked defaults until it is opened: CR LF for a line feed, echo,
// answers held until a line end, CR read as LF, 0x11 and 0x13 taken as flow control. A label and
// a raster that hold those bytes, and status answers that are those bytes, must pass unchanged
// whether the terminal is named by its path or by a COMn link.
TEST_F(Transport, TerminalInTheKernelsDefaultSettingsPassesEveryByteUnchanged) {
  pictures::TempDir dir;
  std::vector<std::uint32_t> pixels;
  for (unsigned b : {0x0Au, 0x0Du, 0x11u, 0x13u})
    for (int bit = 7; bit >= 0; --bit) pixels.push_back((b >> bit) & 1u ? 0x000000u : 0xFFFFFFu);
  const std::u16string picture = pictures::U16(dir.Write("rows.bmp", pictures::Bmp24(32, 1, pixels)));
  const std::string expected = std::string("T10,13,1,1,1,0,0,N,N,'a\nbc\x11\x13'\r") + "P1,1\r" +
                               std::string("LD\x0A\x00\x0D\x00\x04\x00\x01\x00\x0A\x0D\x11\x13\r", 15);
  const struct {
    bool byPath;
    unsigned speed;  // 0: the line keeps its speed
    const char* note;
  } rows[] = {
      {true, 0, "named by its path: the rate after it is ignored"},
      {false, 9600, "a COMn link: the rate is set"},
  };
  for (const auto& row : rows) {
    PrinterScript script;
    script.cookedPty = true;
    script.statusAnswers = {0x0D, 0x13, 0x11};
    FakePrinter fake(FakePrinter::Kind::kPty, script);
    const unsigned before = LineSpeed(fake.ptyDeviceFd());
    const std::string path = fake.ptyPath() + ":9600";
    const std::u16string port = row.byPath ? std::u16string(path.begin(), path.end()) : fake.Port("COM1", "9600");
    ASSERT_EQ(ConnectPrinter(port.c_str(), 1000), 0) << row.note;
    EXPECT_EQ(DORODEZIVUZ->m_nModel, 1201) << row.note;
    fake.ClearReceived();
    ASSERT_EQ(PrintDeviceFont(10, 13, 1, 1, 1, 0, 0, u"a\nbc\x11\x13"), 0) << row.note;
    ASSERT_EQ(Prints(1, 1), 0) << row.note;
    ASSERT_EQ(PrintImage(10, 13, picture.c_str(), false, false), 0) << row.note;
    fake.WaitForBytes(expected.size());
    EXPECT_EQ(Hex(fake.Received()), Hex(expected)) << row.note;
    EXPECT_EQ(CheckPrinterStatus(), 0x0C) << row.note;
    EXPECT_EQ(CheckPrinterStatus(), 0x10) << row.note;
    EXPECT_EQ(CheckPrinterStatus(), 0x10) << row.note;
    EXPECT_EQ(LineSpeed(fake.ptyDeviceFd()), row.speed ? row.speed : before) << row.note;
    DisconnectPrinter();
  }
}

TEST_F(Transport, PortInUseCannotBeOpenedTwice) {
  FakePrinter fake(FakePrinter::Kind::kPty);
  ASSERT_EQ(ConnectPrinter(fake.Port("COM1", "9600").c_str(), 1000), 0);
  plat::HANDLE second = plat::CreateFileW(u"COM1:", plat::GENERIC_READ | plat::GENERIC_WRITE, 0, nullptr,
                                          plat::OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(second, plat::INVALID_HANDLE_VALUE);
  EXPECT_EQ(plat::GetLastError(), plat::ERROR_SHARING_VIOLATION);
  DisconnectPrinter();
  // The same name opens once the connection is closed. This handle does not belong to the
  // connection, so the test closes it itself.
  second = plat::CreateFileW(u"COM1:", 0, 0, nullptr, plat::OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(second, plat::INVALID_HANDLE_VALUE) << "free again once closed";
  plat::CloseHandle(second);
}

TEST(PortString, ParsedFields) {
  const struct {
    const char16_t* port;
    std::int32_t type;
    const char16_t* stored;
    std::uint32_t baud;
    // Stored as a full 32-bit number: 70000 stays whole, and its low 16 bits are 70000 - 65536 =
    // 4464.
    std::int32_t ethPort;
    const char* note;
  } rows[] = {
      {u"COM1:9600", kPortSerial, u"COM1:", 9600, 0, "standard rate"},
      {u"COM1:1000", kPortSerial, u"COM1:", 14400, 0, "non-standard rate"},
      {u"COM1:", kPortSerial, u"COM1:", 14400, 0, "no rate"},
      {u"COM10:57600", kPortSerial, u"COM10:", 57600, 0, "two-digit port"},
      {u"BSP2:256000", kPortSerial, u"BSP2:", 256000, 0, "highest rate"},
      {u"BTC1:110", kPortSerial, u"BTC1:", 110, 0, "lowest rate"},
      {u"COM1:-9600", kPortSerial, u"COM1:", 14400, 0, "negative"},
      {u"COM1:99999999999999", kPortSerial, u"COM1:", 14400, 0, "overflow"},
      {u"com1:9600", kPortDevice, u"com1:", 115200, 0, "prefixes are case-sensitive"},
      {u"NET192.168.0.10:9100", kPortTcp, u"192.168.0.10", 115200, 9100, "TCP"},
      {u"ETH192.168.0.10:", kPortTcp, u"192.168.0.10", 115200, 9100, "empty port number"},
      {u"ETH192.168.0.10:0", kPortTcp, u"192.168.0.10", 115200, 9100, "port 0"},
      {u"NET10.0.0.1:70000", kPortTcp, u"10.0.0.1", 115200, 70000, "only the low 16 bits are used later"},
      {u"NET192.168.0.10", kPortDevice, u"", 115200, 0, "no colon: empty device name"},
      {u"/dev/usb/lp0:", kPortDevice, u"/dev/usb/lp0:", 115200, 0, "absolute path"},
  };
  for (const auto& row : rows) {
    KVRSDK ctx;
    // The result is 1 for every row: an unusable rate becomes 14400 and an empty or zero port
    // number 9100, instead of being refused.
    EXPECT_EQ(PortCheckAndSave(ctx, plat::CString(row.port)), 1) << row.note;
    EXPECT_EQ(ctx.m_nPortType, row.type) << row.note;
    EXPECT_TRUE(ctx.m_strPort == plat::CString(row.stored)) << row.note;
    // Only the field that belongs to the port type is compared; the other number in the row is a
    // filler.
    if (row.type == kPortTcp) {
      EXPECT_EQ(ctx.m_nEthPort, row.ethPort) << row.note;
    } else {
      EXPECT_EQ(ctx.m_dwBaudrate, row.baud) << row.note;
    }
  }
}

TEST_F(Transport, PortStringsSetThePtyLine) {
  const struct {
    const char* name;
    const char* rest;
    const char16_t* openedAs;
    unsigned speed;  // 0: the line is left as it was
    const char* note;
  } rows[] = {
      {"COM1", "9600", u"COM1:", 9600, "standard rate"},
      {"COM1", "1000", u"COM1:", 14400, "non-standard rate gives 14400"},
      {"COM1", "", u"COM1:", 14400, "no rate gives 14400"},
      {"COM10", "57600", u"\\\\.\\COM10", 57600, "long names use the device namespace"},
      {"COM1", "56000", u"COM1:", 56000, "rate without a termios constant"},
      {"COM1", "128000", u"COM1:", 128000, "rate without a termios constant"},
      {"COM1", "256000", u"COM1:", 256000, "rate without a termios constant"},
      {"com1", "9600", u"com1:", 0, "lower case: another device, no line settings"},
  };
  for (const auto& row : rows) {
    FakePrinter fake(FakePrinter::Kind::kPty);
    // Has to be read before connecting, because the com1 row expects this very speed afterwards.
    const unsigned before = LineSpeed(fake.ptyDeviceFd());
    // The blanks and the tab must be trimmed, or the port prefix would not stand at the start of
    // the string.
    const std::u16string port = u"  " + fake.Port(row.name, row.rest) + u"\t ";
    ASSERT_EQ(ConnectPrinter(port.c_str(), 1000), 0) << row.note;
    // Connecting stores the name it opened, so COM10 appears in its device-namespace form here,
    // while PortCheckAndSave alone keeps COM10: as it is.
    EXPECT_TRUE(DORODEZIVUZ->m_strPort == plat::CString(row.openedAs)) << row.note;
    EXPECT_EQ(LineSpeed(fake.ptyDeviceFd()), row.speed ? row.speed : before) << row.note;
    if (row.speed) {
      termios2 t{};
      ioctl(fake.ptyDeviceFd(), TCGETS2, &t);
      EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8)) << row.note;
      EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u) << row.note;
      EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u) << row.note;
      EXPECT_EQ(t.c_iflag & (ICRNL | IXON | ISTRIP), 0u) << row.note;
      EXPECT_EQ(t.c_oflag & OPOST, 0u) << row.note;
    }
    // Runs inside the loop, while this row's fake still exists and before the next row connects.
    DisconnectPrinter();
  }
}

TEST_F(Transport, TimeOutFloorAndReadTries) {
  const struct {
    std::int32_t timeout;
    std::uint32_t stored;
    // One try per 100 ms of the stored time-out, which is raised to at least 700: 699 gives 7
    // tries, 5000 gives 50.
    int tries;
  } rows[] = {{0, 700, 7}, {-5, 700, 7}, {699, 700, 7}, {700, 700, 7}, {1000, 1000, 10}, {5000, 5000, 50}};
  for (const auto& row : rows) {
    PrinterScript script;
    // Without a default status the fake has no answer to status queries, so Read finds nothing and
    // uses up its tries.
    script.defaultStatus.reset();
    FakePrinter fake(FakePrinter::Kind::kPty, script);
    ASSERT_EQ(ConnectPrinter(fake.Port("COM1", "115200").c_str(), row.timeout), 0) << row.timeout;
    EXPECT_EQ(DORODEZIVUZ->m_dwTimeout, row.stored) << row.timeout;
    Hook(plat::test::Op::kCreateFile, plat::test::kPass);
    const plat::DWORD start = plat::GetTickCount();
    char byte = 0;
    EXPECT_EQ(Read(*DORODEZIVUZ, &byte, 1, 0), 0);
    EXPECT_EQ(log_.Count(plat::test::Op::kReadFile), row.tries) << row.timeout;
    // One 100 ms step more than there are tries: 7 tries take 800 ticks, 10 take 1100.
    EXPECT_EQ(plat::GetTickCount() - start, static_cast<plat::DWORD>(row.tries + 1) * 100) << row.timeout;
    plat::test::SetFaultHook(nullptr, nullptr);
    DisconnectPrinter();
  }
}

TEST_F(Transport, LongSerialTimeOutPausesBeforeTheWakeUpBytes) {
  FakePrinter fake(FakePrinter::Kind::kPty);
  const plat::DWORD start = plat::GetTickCount();
  ASSERT_EQ(ConnectPrinter(fake.Port("COM1", "9600").c_str(), 5000), 0);
  // 5 ms settle + 1 s pause + the model query's 150 ms, before any reading.
  EXPECT_GE(plat::GetTickCount() - start, 1155u);
}

TEST_F(Transport, DeviceWritesGoOutInChunksOf1024) {
  FakePrinter fake(FakePrinter::Kind::kPty);
  ASSERT_EQ(ConnectPrinter(fake.Port("COM1", "115200").c_str(), 1000), 0);
  fake.ClearReceived();
  Hook(plat::test::Op::kCreateFile, plat::test::kPass);
  std::string data(3000, 'a');
  // 1024 is not a multiple of 26, so each chunk starts ten letters further on and swapped chunks
  // would change the data.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>('a' + i % 26);
  EXPECT_EQ(Write(*DORODEZIVUZ, data.data(), 3000), 3000);
  std::vector<std::size_t> sizes;
  for (const auto& c : log_.calls)
    if (c.first == plat::test::Op::kWriteFile) sizes.push_back(c.second);
  EXPECT_EQ(sizes, (std::vector<std::size_t>{1024, 1024, 952}));
  ASSERT_TRUE(fake.WaitForBytes(3000));
  EXPECT_EQ(fake.Received(), data);

  log_.calls.clear();
  EXPECT_EQ(Write(*DORODEZIVUZ, data.data(), 0), 0);
  EXPECT_EQ(log_.Count(plat::test::Op::kWriteFile), 0) << "an empty write makes no call";
}

TEST_F(Transport, DeviceWriteLongerThan102ChunksArrivesWhole) {
  FakePrinter fake(FakePrinter::Kind::kPty);
  ASSERT_EQ(ConnectPrinter(fake.Port("COM1", "115200").c_str(), 1000), 0);
  fake.ClearReceived();
  std::string data(200000, '\0');
  // 1024 * 7 is a multiple of 256, so without the i / 251 term all full chunks would hold the same
  // bytes and a wrong order would not show.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 + i / 251);
  // 200000 bytes need 196 chunks, more than the 102 calls after which a refusing device is given
  // up, so successful chunks must not count towards that limit.
  EXPECT_EQ(Write(*DORODEZIVUZ, data.data(), static_cast<std::uint32_t>(data.size())), 200000);
  ASSERT_TRUE(fake.WaitForBytes(data.size()));
  EXPECT_TRUE(fake.Received() == data);
}

TEST_F(Transport, DeviceThatRefusesEveryWriteCosts102Calls) {
  FakePrinter fake(FakePrinter::Kind::kPty);
  ASSERT_EQ(ConnectPrinter(fake.Port("COM1", "115200").c_str(), 1000), 0);
  Hook(plat::test::Op::kWriteFile, plat::test::kFail);
  EXPECT_EQ(Write(*DORODEZIVUZ, "abc", 3), 0);
  // Checked before PrintDirect, whose own attempts go into the same log.
  EXPECT_EQ(log_.Count(plat::test::Op::kWriteFile), 102);
  EXPECT_EQ(PrintDirect("abc"), KVR_E_WRITE);
}

TEST_F(Transport, DeviceThatBreaksOffEveryWriteStillGivesUp) {
  FakePrinter fake(FakePrinter::Kind::kPty);
  ASSERT_EQ(ConnectPrinter(fake.Port("COM1", "115200").c_str(), 1000), 0);
  // Each call gets one byte out and then fails: the failure counts, the chunk is tried again.
  Hook(plat::test::Op::kWriteFile, plat::test::FailAfter(1));
  // The result is 0 although single bytes did get out: a chunk that breaks off adds nothing to the
  // count.
  EXPECT_EQ(Write(*DORODEZIVUZ, "abc", 3), 0);
  EXPECT_EQ(log_.Count(plat::test::Op::kWriteFile), 102);
}

TEST_F(Transport, ShortAndFailedSend) {
  FakePrinter fake(FakePrinter::Kind::kTcp);
  ASSERT_EQ(ConnectPrinter(fake.Port().c_str(), 1000), 0);
  fake.ClearReceived();
  // Lets 4 of the 10 bytes through. Unlike the device path, which tries again, Write hands back
  // the short count after one send.
  Hook(plat::test::Op::kSend, plat::test::Short(4));
  EXPECT_EQ(Write(*DORODEZIVUZ, "0123456789", 10), 4) << "a partial send is not continued";
  EXPECT_EQ(log_.Count(plat::test::Op::kSend), 1);
  Hook(plat::test::Op::kSend, plat::test::kFail);
  EXPECT_EQ(Write(*DORODEZIVUZ, "0123456789", 10), 0);
  EXPECT_EQ(PrintDirect("0123456789"), KVR_E_WRITE);
  plat::test::SetFaultHook(nullptr, nullptr);
  ASSERT_TRUE(fake.WaitForBytes(4));
  EXPECT_EQ(fake.Received(), "0123");
}

TEST_F(Transport, TcpReadGivesUpAfterFourEmptyPolls) {
  PrinterScript script;
  script.defaultStatus.reset();
  FakePrinter fake(FakePrinter::Kind::kTcp, script);
  ASSERT_EQ(ConnectPrinter(fake.Port().c_str(), 5000), 0);
  Hook(plat::test::Op::kCreateFile, plat::test::kPass);
  const plat::DWORD start = plat::GetTickCount();
  char byte = 0;
  EXPECT_EQ(Read(*DORODEZIVUZ, &byte, 1, 0), 0);
  EXPECT_EQ(log_.Count(plat::test::Op::kSelect), 4);
  // Four polls take 1200 ticks, 300 each on average, although the connection was opened with a
  // time-out of 5000.
  EXPECT_EQ(plat::GetTickCount() - start, 1200u) << "whatever the time-out";
}

TEST_F(Transport, TcpReadEndsAtOnceWhenThePrinterHangsUp) {
  FakePrinter fake(FakePrinter::Kind::kTcp);
  ASSERT_EQ(ConnectPrinter(fake.Port().c_str(), 1000), 0);
  fake.HangUp();
  Hook(plat::test::Op::kCreateFile, plat::test::kPass);
  char byte = 0;
  EXPECT_EQ(Read(*DORODEZIVUZ, &byte, 1, 0), 0);
  // After the hang-up recv reports the end of the stream, which ends the read instead of counting
  // as one more empty poll.
  EXPECT_EQ(log_.Count(plat::test::Op::kRecv), 1);
}

TEST_F(Transport, ReadNeverReturnsMoreThanWanted) {
  for (FakePrinter::Kind kind : {FakePrinter::Kind::kTcp, FakePrinter::Kind::kPty}) {
    FakePrinter fake(kind);
    ASSERT_EQ(ConnectPrinter(fake.Port().c_str(), 1000), 0);
    fake.Send("0123456789");
    char buffer[16] = {};
    const char* note = kind == FakePrinter::Kind::kTcp ? "tcp" : "pty";
    EXPECT_EQ(Read(*DORODEZIVUZ, buffer, 3, 0), 3) << note;
    // The buffer starts as zeros, so the string ends after three bytes only if nothing was written
    // behind them.
    EXPECT_EQ(std::string(buffer), "012") << note;
    // The seven bytes the first read left over must still be there, in order.
    EXPECT_EQ(Read(*DORODEZIVUZ, buffer, 7, 0), 7) << note;
    EXPECT_EQ(std::string(buffer, 7), "3456789") << note;
    DisconnectPrinter();
  }
}

TEST_F(Transport, HungUpPrinterGivesWriteFailuresNotSigpipe) {
  FakePrinter fake(FakePrinter::Kind::kTcp);
  ASSERT_EQ(ConnectPrinter(fake.Port().c_str(), 1000), 0);
  fake.HangUp();
  std::int32_t result = 0;
  const std::string block(4096, 'x');
  // The first sends may still land in the kernel's buffer; the peer's reset then fails them.
  for (int i = 0; i < 200 && result == 0; ++i) {
    result = PrintDirect(block.c_str());
    plat::Sleep(50);
  }
  // Getting here is part of the check: the default action of SIGPIPE would have ended the process
  // during a send. The loop gives up after 200 blocks, and result would then still be 0.
  EXPECT_EQ(result, KVR_E_WRITE);
  EXPECT_EQ(PrintDirect("more"), KVR_E_WRITE);
}

}  // namespace
