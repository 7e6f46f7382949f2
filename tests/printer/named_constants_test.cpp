// The header's named choices send the letters they are named for.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "fixtures/connected_printer.h"
#include "fixtures/fake_printer.h"
#include "kvrsdk.h"

using testing_support::Hex;

namespace {

// Runs named constants and code tables through print and setting calls, and checks the letters or
// bytes that reach a fake printer. Each table row pairs a call with the command it must produce;
// PrintAndCollect then prints, and what it returns must be that command followed by P1,1. Paper
// settings need no print, so Got reads their bytes directly.
class NamedConstants : public testing_support::ConnectedPrinterTest {};

// Comparing whole commands also shows what a constant does to its neighbours: the last PrintBlock
// argument, 9, appears for S and B but is left out for O, E and D, and a 0 as the eleventh
// PrintVectorFont argument comes out as L.
TEST_F(NamedConstants, SendTheirLetters) {
  const struct {
    std::function<std::int32_t()> call;
    std::string collected;
    const char* note;
  } rows[] = {
      {[] { return PrintBlock(1, 2, 3, 4, KVR_BLOCK_O, 9); }, "BD1,2,3,4,O\r", "block O"},
      {[] { return PrintBlock(1, 2, 3, 4, KVR_BLOCK_E, 9); }, "BD1,2,3,4,E\r", "block E"},
      {[] { return PrintBlock(1, 2, 3, 4, KVR_BLOCK_D, 9); }, "BD1,2,3,4,D\r", "block D"},
      {[] { return PrintBlock(1, 2, 3, 4, KVR_BLOCK_S, 9); }, "BD1,2,3,4,S,9\r", "block S"},
      {[] { return PrintBlock(1, 2, 3, 4, KVR_BLOCK_B, 9); }, "BD1,2,3,4,B,9\r", "block B"},
      {[] { return PrintQRCode(1, 2, 1, KVR_QR_M, 4, 0, u"d"); }, "B21,2,Q,1,M,4,0,'d'\r", "QR M"},
      {[] { return PrintQRCode(1, 2, 1, KVR_QR_Q, 4, 0, u"d"); }, "B21,2,Q,1,Q,4,0,'d'\r", "QR Q"},
      {[] { return PrintQRCode(1, 2, 1, KVR_QR_H, 4, 0, u"d"); }, "B21,2,Q,1,H,4,0,'d'\r", "QR H"},
      {[] { return PrintVectorFont(1, 2, KVR_VFONT_K, 3, 4, 5, 0, 0, 0, 0, KVR_VALUE11_C, 0, u"t"); },
       "V1,2,K,3,4,5,N,N,N,0,C,0,'t'\r", "vector font K, C"},
      {[] { return PrintVectorFont(1, 2, KVR_VFONT_B, 3, 4, 5, 0, 0, 0, 0, KVR_VALUE11_R, 0, u"t"); },
       "V1,2,B,3,4,5,N,N,N,0,R,0,'t'\r", "vector font B, R"},
      {[] { return PrintVectorFont(1, 2, KVR_VFONT_G, 3, 4, 5, 0, 0, 0, 0, 0, 0, u"t"); },
       "V1,2,G,3,4,5,N,N,N,0,L,0,'t'\r", "vector font G"},
      {[] { return PrintVectorFont(1, 2, KVR_VFONT_J, 3, 4, 5, 0, 0, 0, 0, 0, 0, u"t"); },
       "V1,2,J,3,4,5,N,N,N,0,L,0,'t'\r", "vector font J"},
      {[] { return PrintVectorFont(1, 2, KVR_VFONT_A, 3, 4, 5, 0, 0, 0, 0, 0, 0, u"t"); },
       "V1,2,a,3,4,5,N,N,N,0,L,0,'t'\r", "vector font a"},
      {[] { return PrintVectorFont(1, 2, KVR_VFONT_SB, 3, 4, 5, 0, 0, 0, 0, 0, 0, u"t"); },
       "V1,2,b,3,4,5,N,N,N,0,L,0,'t'\r", "vector font b"},
  };
  for (const auto& r : rows) {
    ASSERT_EQ(r.call(), 0) << r.note;
    const std::string got = PrintAndCollect(r.collected.size());
    EXPECT_EQ(got, r.collected + "P1,1\r") << r.note << "\n" << Hex(got);
  }
  // The two calls differ in the media value alone. The text takes 14 of the 64 bytes: 10 for
  // SL2,5,C,4 and its return, 4 for SW1 and its return.
  ASSERT_EQ(SetPaper(1, 2, KVR_MEDIA_C, 4, 5), 0);
  EXPECT_EQ(Got(64).substr(0, 14), "SL2,5,C,4\rSW1\r") << "media C";
  fake_.ClearReceived();
  ASSERT_EQ(SetPaper(1, 2, KVR_MEDIA_B, 4, 5), 0);
  EXPECT_EQ(Got(64).substr(0, 14), "SL2,5,B,4\rSW1\r") << "media B";
}

TEST_F(NamedConstants, CodeTablesSelectTheConverters) {
  const struct {
    std::int32_t table;
    std::string text;
    const char* note;
  } rows[] = {
      {KVR_CODE_TABLE_ARABIC, "\xA8\xC8 \n", "Arabic: shaped, visual order, line feed"},
      {KVR_CODE_TABLE_FARSI, "\x91\x93\n", "Farsi: shaped, visual order, line feed"},
  };
  // Both rows print the same two letters, so a difference in the bytes can come only from the
  // table chosen just before.
  for (const auto& r : rows) {
    UseCodeTable(r.table);
    ASSERT_EQ(PrintDeviceFont(1, 2, 3, 1, 1, 0, 0, u"\u0628\u0627"), 0) << r.note;
    const std::string expected = "T1,2,3,1,1,0,0,N,N,'" + r.text + "'\r";
    const std::string got = PrintAndCollect(expected.size());
    EXPECT_EQ(got, expected + "P1,1\r") << r.note << "\n" << Hex(got);
  }
}

}  // namespace
