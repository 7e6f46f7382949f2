// Arabic and Farsi label text end to end: the bytes that reach the printer are shaped and in
// visual order, whether the printer reported its code table at connection or the character set
// was chosen later.
#include <gtest/gtest.h>

#include <string>

#include "fixtures/connected_printer.h"
#include "fixtures/fake_printer.h"
#include "kvrsdk.h"
#include "platform/seams.h"

using testing_support::FakePrinter;
using testing_support::Hex;
using testing_support::PrinterScript;

namespace {

class ArabicText : public testing_support::ConnectedPrinterTest {};

TEST_F(ArabicText, CharacterSetChoosesTheConverter) {
  const std::string head = "T10,20,3,1,1,0,0,N,N,'";
  struct {
    std::int32_t codeTable;
    const char16_t* text;
    std::string converted;
    const char* note;
  } cases[] = {
      {19, u"\u0628\u0627", "\xA8\xC8 \n", "Arabic: BEH ALEF shaped, reversed, line feed"},
      {19, u"\u0633\u0644\u0645 12", "12 \xEF\xE4\xD3 \n", "Arabic word and a number"},
      {19, u"\u0625", "\x1B\x74\x28\xC5\x1B\x74\x16 \n", "Arabic: the code-table switch"},
      {24, u"\u0627\u0628\u0627", "\x91\x93\x90\n", "Farsi: ALEF BEH ALEF"},
      {20, u"AB", "AB", "another table: no shaping"},
  };
  for (const auto& c : cases) {
    UseCodeTable(c.codeTable);
    ASSERT_EQ(PrintDeviceFont(10, 20, 3, 1, 1, 0, 0, c.text), 0) << c.note;
    const std::string expected = head + c.converted + "'\r" + "P1,1\r";
    const std::string got = PrintAndCollect(expected.size() - 5);
    EXPECT_EQ(got, expected) << c.note << "\n got      " << Hex(got) << "\n expected " << Hex(expected);
  }
}

TEST(ArabicTextAtConnect, PrinterReportingTheArabicTable) {
  PrinterScript script;
  // Set before the fake printer is built, since the table has to be known when the connection is
  // made; no SetCharacterSet call follows.
  script.codeTable = 19;
  FakePrinter fake(FakePrinter::Kind::kTcp, script);
  // Switched on before connecting and off again at the end, so that other tests get the real
  // clock.
  plat::test::SetVirtualClock(true);
  ASSERT_EQ(ConnectPrinter(fake.Port().c_str(), 1000), 0);
  fake.ClearReceived();

  EXPECT_EQ(PrintDeviceFont(1, 2, 3, 1, 1, 0, 0, u"\u0628\u0627 \u0633\u0644\u0645"), 0);
  EXPECT_EQ(Prints(1, 1), 0);
  // The second word, EF E4 D3, stands before the first, A8 C8: the whole line is reversed, not
  // just each word.
  const std::string expected = std::string("T1,2,3,1,1,0,0,N,N,'") + "\xEF\xE4\xD3 \xA8\xC8 \n" + "'\r" + "P1,1\r";
  EXPECT_TRUE(fake.WaitForBytes(expected.size()));
  const std::string got = fake.Received();
  EXPECT_EQ(got, expected) << "\n got      " << Hex(got) << "\n expected " << Hex(expected);

  DisconnectPrinter();
  plat::test::SetVirtualClock(false);
}

}  // namespace
