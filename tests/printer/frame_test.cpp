// The exported-function frame: answers without a connection, the SDK log lines, the write dump.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "fixtures/fake_printer.h"
#include "fixtures/temp_dir.h"
#include "kvrsdk.h"
#include "support/sdklog.h"

using testing_support::FakePrinter;

namespace {

// Runs each test in a fresh current directory, where the log files would appear.
class InTempDir : public ::testing::Test {
 protected:
  // The log is switched off first, so the disconnect adds no more lines. This also runs after a
  // failed assertion, which keeps an open connection from leaking into the next test.
  void TearDown() override {
    g_bSdkLog = 0;
    DisconnectPrinter();
  }
  // Returns an empty list when the log file does not exist. A message that contains a line feed
  // comes back as more than one entry.
  std::vector<std::string> LogLines() {
    std::ifstream in(dir_ / "DorOdeziVUZLog.txt");
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }
  // Has to stay declared before dir_, which is initialised from its path. The namespace is spelled
  // out because the fixture has the same name as the helper and would hide it.
  testing_support::InTempDir temp_{"kvrsdk-log"};
  const std::filesystem::path dir_ = temp_.path();
};

// Pairs an exported call with the name it writes to the log, which need not be the function's own:
// PrintDirect logs as DirectPrint. A plain function pointer is enough, since the lambdas capture
// nothing.
struct Export {
  const char* logName;
  std::int32_t (*call)();
};

const Export kExports[] = {
    {"ClearBuffer", [] { return ClearBuffer(); }},
    {"DirectPrint", [] { return PrintDirect("x"); }},
    {"Prints", [] { return Prints(1, 1); }},
    {"CheckPrinterStatus", [] { return CheckPrinterStatus(); }},
    {"CalibrateMedia", [] { return CalibrateMedia(); }},
    {"FeedOneLabel", [] { return FeedOneLabel(); }},
    {"InitializePrinter", [] { return InitializePrinter(); }},
    {"ResetPrinter", [] { return ResetPrinter(); }},
    {"SetRewinder", [] { return SetRewinder(true); }},
    {"SetConfigOfPrinter", [] { return SetConfigOfPrinter(1, 1, 'T', false, 0, false); }},
    {"SetPaper", [] { return SetPaper(1, 2, 3, 4, 5); }},
    {"SetMargin", [] { return SetMargin(1, 2); }},
    {"SetCharacterSet", [] { return SetCharacterSet(0, 0); }},
    {"PrintDeviceFont", [] { return PrintDeviceFont(1, 2, 3, 1, 1, 0, 0, u"x"); }},
    {"PrintVectorFont", [] { return PrintVectorFont(1, 2, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, u"x"); }},
    {"PrintTest", [] { return PrintTest(); }},
    {"Print1DBarcode", [] { return Print1DBarcode(1, 2, 3, 4, 5, 6, 0, 0, u"1"); }},
    {"PrintMaxiCode", [] { return PrintMaxiCode(1, 2, 0, u"1"); }},
    {"PrintPDF417", [] { return PrintPDF417(1, 2, 3, 4, 5, 0, 0, 0, 3, 10, 0, u"1"); }},
    {"PrintQRCode", [] { return PrintQRCode(1, 2, 1, 1, 1, 0, u"1"); }},
    {"PrintDataMatrix", [] { return PrintDataMatrix(1, 2, 1, false, 0, u"1"); }},
    {"PrintAztec", [] { return PrintAztec(1, 2, 1, 0, 0, false, 1, 0, 0, u"1"); }},
    {"PrintCode49", [] { return PrintCode49(1, 2, 3, 4, 5, 0, 0, 0, u"1"); }},
    {"PrintCODELOCK", [] { return PrintCODELOCK(1, 2, 3, 4, 5, false, 30, 'E', 10, u"1"); }},
    {"PrintMicroPDF", [] { return PrintMicroPDF(1, 2, 3, 4, 5, 0, u"1"); }},
    {"PrintGS1DataBar", [] { return PrintGS1DataBar(1, 2, 3, 4, 5, 6, 6, 0, u"1"); }},
    {"PrintBlock", [] { return PrintBlock(1, 2, 3, 4, 0, 0); }},
    {"PrintCircle", [] { return PrintCircle(1, 2, 3, 1); }},
};

// Checks the frame the exports share: a start line, then the refusal, and nothing more. The
// arguments in the table hardly matter, because the missing connection is reported before they
// could be judged.
TEST_F(InTempDir, EveryExportWithoutAConnectionReturnsMinus101AndLogsTwoLines) {
  g_bSdkLog = 1;
  for (const Export& e : kExports) {
    // Each export starts with no log file, so the count of two lines belongs to that call alone.
    std::filesystem::remove(dir_ / "DorOdeziVUZLog.txt");
    EXPECT_EQ(e.call(), KVR_E_NOT_CONNECTED) << e.logName;
    const auto lines = LogLines();
    ASSERT_EQ(lines.size(), 2u) << e.logName;
    // Hours, minutes and seconds may be padded with a space instead of a zero, as in " 9: 5:
    // 7.000123". The group at the end captures the message without its stamp.
    const std::regex stamp(R"(^\d{4}-\d{2}-\d{2} [ \d]\d:[ \d]\d:[ \d]\d\.\d{6}  :  (.*)$)");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[0], m, stamp)) << lines[0];
    EXPECT_EQ(m[1].str(), std::string(e.logName) + " : start.");
    ASSERT_TRUE(std::regex_match(lines[1], m, stamp)) << lines[1];
    EXPECT_EQ(m[1].str(), std::string(e.logName) + " : Printer wasn't connected.");
  }
}

TEST_F(InTempDir, ConnectAndDisconnectLogTheirOwnLines) {
  g_bSdkLog = 1;
  FakePrinter fake(FakePrinter::Kind::kTcp);
  ASSERT_EQ(ConnectPrinter(fake.Port().c_str(), 1000), 0);
  EXPECT_EQ(Prints(1, 1), 0);
  DisconnectPrinter();
  std::vector<std::string> messages;
  // A logged model reply carries its own line end, so not every line starts with a stamp.
  for (const std::string& l : LogLines())
    if (l.find("  :  ") != std::string::npos) messages.push_back(l.substr(l.find("  :  ") + 5));
  // Has to pass before messages[1] and the entries counted from the end are read, as indexing a
  // shorter vector is undefined.
  ASSERT_GE(messages.size(), 4u);
  EXPECT_EQ(messages.front(), "Start PrinterOpen()");
  EXPECT_EQ(messages[1], "#### VERSION : v1.0.6");
  EXPECT_NE(std::find(messages.begin(), messages.end(), "PrinterOpen : return = 0"), messages.end());
  EXPECT_NE(std::find(messages.begin(), messages.end(), "Prints : end."), messages.end());
  ASSERT_GE(messages.size(), 2u);
  // The closing lines are checked from the end, because how many lines the handshake and the print
  // write in between is left open.
  EXPECT_EQ(messages[messages.size() - 2], "DisconnectPrinter : start.");
  EXPECT_EQ(messages.back(), "ClosePort: start");
}

// The limit applies to the message and not to the whole line: the stamp is written in full, then
// 2047 of the 5000 characters follow and the remaining 2953 are dropped.
TEST_F(InTempDir, LongMessagesAreCutNotOverrun) {
  g_bSdkLog = 1;
  const std::string longText(5000, 'x');
  SdkLog("%s", longText.c_str());
  const auto lines = LogLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].substr(lines[0].find("  :  ") + 5), std::string(2047, 'x'));
}

// Goes through both transports, a print, a direct write and a refused call, so each path that
// could log or dump gets its chance. Testing for an empty directory catches a file of any name.
TEST_F(InTempDir, NothingIsWrittenWhileTheSwitchesAreOff) {
  FakePrinter tcp(FakePrinter::Kind::kTcp);
  ASSERT_EQ(ConnectPrinter(tcp.Port().c_str(), 1000), 0);
  EXPECT_EQ(Prints(1, 1), 0);
  DisconnectPrinter();
  FakePrinter pty(FakePrinter::Kind::kPty);
  ASSERT_EQ(ConnectPrinter(pty.Port().c_str(), 1000), 0);
  EXPECT_EQ(PrintDirect("serial data"), 0);
  DisconnectPrinter();
  EXPECT_EQ(ClearBuffer(), KVR_E_NOT_CONNECTED);
  EXPECT_TRUE(std::filesystem::is_empty(dir_)) << "neither the log nor the write dump appears";
}

TEST(WriteDump, TenBytesAreTwoLinesOfHexGroups) {
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  // The values cover the formatting traps: small ones need a leading zero, and 0x80 and above
  // would print as ffffff80 if the byte were sign-extended.
  const unsigned char bytes[10] = {0x00, 0x01, 0x0a, 0x7f, 0x80, 0xab, 0xff, 0x10, 0x20, 0x5e};
  DumpWriteDataTo(f, bytes, 10);
  // Switching from writing to reading on one stream requires repositioning it first.
  std::rewind(f);
  char buf[128] = {};
  const std::size_t n = std::fread(buf, 1, sizeof buf - 1, f);
  std::fclose(f);
  // Two line feeds open the dump, each byte takes two hex digits and a space, and a line feed
  // follows the eighth byte. Ten bytes therefore give 2 + 24 + 1 + 6 = 33 characters.
  EXPECT_EQ(std::string(buf, n), "\n\n00 01 0a 7f 80 ab ff 10 \n20 5e ");
}

}  // namespace
