// Caller text inside commands: text and barcode data that would end the command are refused with
// nothing added, and barcode data under the Arabic and Farsi tables keeps the caller's characters.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "fixtures/connected_printer.h"
#include "fixtures/fake_printer.h"
#include "kvrsdk.h"
#include "printer/context.h"

using testing_support::Hex;
using testing_support::PrinterScript;

namespace {

using Call = std::function<std::int32_t(const char16_t*)>;

// One builder of each kind, all at fixed values, taking the text or data under test.
const struct {
  // Runs one exported builder with everything but the text fixed, and hands back its return code:
  // 0 once the command is collected, otherwise an error or the printer's pending status.
  Call call;
  // The command's bytes up to, but not including, the opening apostrophe. A test completes it with
  // an apostrophe, the converted data, a closing apostrophe and a carriage return.
  std::string fixed;
  const char* name;
  // A new label-text row has to pass false here. Left at true, it would also run through the
  // symbol-data test, where shaped Arabic text cannot match the one-byte-per-character
  // expectation.
  bool symbol = true;  // barcode or 2D-symbol data, not label text
} kBuilders[] = {
    {[](const char16_t* t) { return PrintDeviceFont(10, 20, 3, 1, 1, 0, 0, t); }, "T10,20,3,1,1,0,0,N,N,",
     "device font", false},
    {[](const char16_t* t) { return PrintVectorFont(10, 20, 1, 2, 3, 4, 0, 0, 0, 0, 0, 0, t); },
     "V10,20,K,2,3,4,N,N,N,0,L,0,", "vector font", false},
    {[](const char16_t* t) { return Print1DBarcode(10, 20, 0, 2, 3, 4, 0, 0, t); }, "B110,20,0,2,3,4,0,0,",
     "linear barcode"},
    {[](const char16_t* t) { return PrintMaxiCode(10, 20, 2, t); }, "B210,20,M,2,", "MaxiCode"},
    {[](const char16_t* t) { return PrintPDF417(10, 20, 30, 5, 0, 0, 0, 0, 3, 10, 0, t); },
     "B210,20,P,30,5,0,0,0,0,3,10,0,", "PDF417"},
    {[](const char16_t* t) { return PrintQRCode(10, 20, 2, 3, 4, 1, t); }, "B210,20,Q,2,H,4,1,", "QR Code"},
    {[](const char16_t* t) { return PrintDataMatrix(10, 20, 2, false, 0, t); }, "B210,20,D,2,N,0,", "Data Matrix"},
    {[](const char16_t* t) { return PrintAztec(10, 20, 2, 0, 0, false, 15, 0, 0, t); }, "B210,20,A,2,0,0,0,15,0,0,",
     "Aztec"},
    {[](const char16_t* t) { return PrintCode49(10, 20, 1, 2, 3, 0, 0, 0, t); }, "B210,20,F,1,2,3,0,0,0,", "Code 49"},
    {[](const char16_t* t) { return PrintCODELOCK(10, 20, 1, 2, 3, false, 30, 'E', 10, t); },
     "B210,20,C,1,2,3,0,30,E,10,0,", "Codablock"},
    {[](const char16_t* t) { return PrintMicroPDF(10, 20, 5, 50, 0, 0, t); }, "B210,20,B,5,50,0,0,", "MicroPDF417"},
    {[](const char16_t* t) { return PrintGS1DataBar(10, 20, 5, 1, 1, 0, 6, 0, t); }, "B310,20,R,5,1,1,0,6,0,",
     "GS1 DataBar"},
};

class CommandText : public testing_support::ConnectedPrinterTest {};

// The rule has to look at the bytes a character becomes, not at the character itself: U+066C is no
// apostrophe, yet it turns into 0x27 under table 19 and would close the field early. A carriage
// return is refused wherever it stands, because it ends the command and lets whatever follows be
// read as a new one.
TEST_F(CommandText, TextThatWouldEndTheCommandIsRefused) {
  const struct {
    std::int32_t codeTable;
    const char16_t* text;
    const char* note;
  } refused[] = {
      {0, u"it's", "an apostrophe ends the field"},
      {0, u"O'Brien", "a name"},
      {0, u"line1\rP9,9\rline2", "a carriage return would add a print command"},
      {0, u"\r", "a carriage return alone"},
      {0, u"end'", "an apostrophe at the end"},
      {19, u"\u0628\u066C\u0627", "Arabic thousands separator, 0x27 in the Arabic table"},
      {19, u"\u0628\r\n\u0627", "CR LF line ends under the Arabic table"},
      {24, u"\u0627'", "an apostrophe under the Farsi table"},
  };
  for (const auto& r : refused) {
    UseCodeTable(r.codeTable);
    for (const auto& b : kBuilders) {
      const std::string note = std::string(b.name) + ": " + r.note;
      // A valid command goes in first, so the length check compares against a buffer that already
      // holds something, and a refusal that wiped or cut earlier content would show up as well.
      ASSERT_EQ(PrintCircle(5, 5, 1, 1), 0) << note;
      const std::int32_t collected = ctx().m_nCmdLength;
      EXPECT_EQ(b.call(r.text), KVR_E_TEXT) << note;
      EXPECT_EQ(ctx().m_nCmdLength, collected) << note << ": nothing added";
      // The circle is 10 bytes long with its carriage return. Printing it proves that no fragment
      // of the refused command was left behind, and empties the buffer so the next builder starts
      // with a single circle again.
      const std::string got = PrintAndCollect(10);
      EXPECT_EQ(got, "CD5,5,1,1\rP1,1\r") << note << "\n" << Hex(got);
    }
  }
}

// Guards against a rule that refuses too much. U+2019 looks like an apostrophe but becomes 0x92,
// which does not close the field, and a bare line feed passes although carriage return plus line
// feed is refused.
TEST_F(CommandText, LineFeedsAndLookAlikesStayAllowed) {
  const struct {
    const char16_t* text;
    std::string bytes;
    const char* note;
  } allowed[] = {
      {u"a\nb", "a\nb", "a line feed does not end the command"},
      {u"it\u2019s", "it\x92s", "a typographic apostrophe is another byte in the ANSI page"},
      {u"\"x\"", "\"x\"", "double quotes"},
  };
  for (const auto& a : allowed) {
    for (const auto& b : kBuilders) {
      const std::string note = std::string(b.name) + ": " + a.note;
      ASSERT_EQ(b.call(a.text), 0) << note;
      const std::string expected = b.fixed + "'" + a.bytes + "'\r";
      const std::string got = PrintAndCollect(expected.size());
      EXPECT_EQ(got, expected + "P1,1\r") << note << "\n" << Hex(got);
    }
  }
}

// The text would earn KVR_E_TEXT by itself, so getting 0x24 back proves the order of the checks.
// The status is set both in the context and in the fake's answers, since asking the printer again
// would otherwise clear it.
TEST_F(CommandText, PendingStatusComesBeforeTheTextRule) {
  PrinterScript busy;
  busy.defaultStatus = 0x24;
  fake_.SetScript(busy);
  ctx().m_nStatus = 0x24;
  for (const auto& b : kBuilders) EXPECT_EQ(b.call(u"it's"), 0x24) << b.name;
}

// Barcode data is the caller's data: under the Arabic and Farsi tables each character becomes its
// table's byte standing alone, never shaped, reordered or given a line end. Text keeps its shaping.
TEST_F(CommandText, SymbolDataUnderTheArabicAndFarsiTablesKeepsItsCharacters) {
  const struct {
    std::int32_t codeTable;
    const char16_t* data;
    std::string bytes;
    const char* note;
  } rows[] = {
      {19, u"12345", "12345", "digits"},
      {24, u"12345", "12345", "digits, Farsi"},
      {19, u"https://example.invalid/a?b=1", "https://example.invalid/a?b=1", "a web address"},
      {24, u"https://example.invalid/a?b=1", "https://example.invalid/a?b=1", "a web address, Farsi"},
      {19, u"\u0628\u0627", "\xA9\xC7", "BEH ALEF, each in its isolated form"},
      {24, u"\u0627\u0628\u0627", "\x90\x93\x90", "ALEF BEH ALEF, one byte each"},
      {19, u"\u0625", "?", "a letter the Arabic table lacks"},
      {19, u"A B", "A B", "spaces kept, none added"},
      {20, u"12345", "12345", "another table: the ANSI page as before"},
  };
  for (const auto& r : rows) {
    UseCodeTable(r.codeTable);
    for (const auto& b : kBuilders) {
      // Label text is shaped under these tables, so the rows' bytes do not apply to the two font
      // builders.
      if (!b.symbol) continue;
      const std::string note = std::string(b.name) + ": " + r.note;
      ASSERT_EQ(b.call(r.data), 0) << note;
      const std::string expected = b.fixed + "'" + r.bytes + "'\r";
      const std::string got = PrintAndCollect(expected.size());
      EXPECT_EQ(got, expected + "P1,1\r") << note << "\n got      " << Hex(got) << "\n expected " << Hex(expected);
    }
  }
  // The last row left table 20 selected, and shaping has to be seen under the Arabic one.
  UseCodeTable(19);
  ASSERT_EQ(PrintDeviceFont(10, 20, 3, 1, 1, 0, 0, u"\u0628\u0627"), 0);
  // The same BEH ALEF that barcode data turns into 0xA9 0xC7 comes out here as 0xA8 0xC8 followed
  // by a space and a line feed, which shows that the two paths really differ.
  const std::string text = std::string("T10,20,3,1,1,0,0,N,N,'") + "\xA8\xC8 \n'\r";
  EXPECT_EQ(PrintAndCollect(text.size()), text + "P1,1\r") << "text is still shaped";
}

}  // namespace
