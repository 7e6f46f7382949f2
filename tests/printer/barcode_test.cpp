// Barcode commands byte for byte on the fake printer: every bounded position at its bounds, just
// outside and at the integer extremes; flags as raw bytes; empty, NULL and long data; the flush
// threshold; the pending-status stop.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "fixtures/connected_printer.h"
#include "fixtures/fake_printer.h"
#include "kvrsdk.h"
#include "platform/seams.h"
#include "printer/context.h"

using testing_support::FailSends;
using testing_support::FakePrinter;
using testing_support::Hex;
using testing_support::PrinterScript;

namespace {

// Short names keep the extreme rows of the tables readable. They are used to show that a bounded
// position falls back to its default and an unbounded one prints all its digits.
constexpr std::int32_t kMin = INT_MIN;
constexpr std::int32_t kMax = INT_MAX;

// One call of an export with N integer arguments. The fixed member is all the printer must receive
// in front of the quoted data, the closing comma included.
template <std::size_t N>
struct Row {
  std::int32_t v[N];
  std::string fixed;
  const char* note;
};

class Barcodes : public testing_support::ConnectedPrinterTest {
 protected:
  // Each row's command with the data "D1" must reach the printer as its fixed part, the data in
  // apostrophes and a carriage return.
  template <std::size_t N, class Call>
  void RunTable(const char* name, const std::vector<Row<N>>& rows, Call call) {
    for (const Row<N>& r : rows) {
      // A wrong return value ends this table, because the bytes of the following rows could no
      // longer be told apart.
      ASSERT_EQ(call(r.v, u"D1"), 0) << name << ": " << r.note;
      const std::string expected = r.fixed + "'D1'\r";
      // Printing after each row empties the collected label, so the next row starts with nothing
      // in front of its command.
      const std::string got = PrintAndCollect(expected.size());
      EXPECT_EQ(got, expected + "P1,1\r") << name << ": " << r.note << "\n" << Hex(got);
    }
  }
};

// A value out of range is replaced by a default, not pulled to the nearest bound: position 3
// accepts 0 to 16, and 17 gives 1. Positions 7 and 8 accept 0 to 3 and 0 to 8 and fall back to 0.
TEST_F(Barcodes, Linear) {
  RunTable<8>("Print1DBarcode",
              {
                  {{10, 20, 0, 2, 3, 4, 0, 0}, "B110,20,0,2,3,4,0,0,", "lower bounds"},
                  {{10, 20, 16, 2, 3, 4, 3, 8}, "B110,20,16,2,3,4,3,8,", "upper bounds"},
                  {{10, 20, 17, 2, 3, 4, 4, 9}, "B110,20,1,2,3,4,0,0,", "just above"},
                  {{10, 20, -1, 2, 3, 4, -1, -1}, "B110,20,1,2,3,4,0,0,", "just below"},
                  {{kMin, kMin, kMin, kMin, kMin, kMin, kMin, kMin},
                   "B1-2147483648,-2147483648,1,-2147483648,-2147483648,-2147483648,0,0,",
                   "INT_MIN"},
                  {{kMax, kMax, kMax, kMax, kMax, kMax, kMax, kMax},
                   "B12147483647,2147483647,1,2147483647,2147483647,2147483647,0,0,",
                   "INT_MAX"},
                  {{1, 2, 5, -4, -5, -6, 2, 5}, "B11,2,5,-4,-5,-6,2,5,", "positions 4-6 unbounded"},
              },
              [](const std::int32_t* v, const char16_t* d) {
                return Print1DBarcode(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], d);
              });
}

// The accepted modes have a gap: 0, 2, 3 and 4 pass, while 1 is replaced by 0 just like 5 and -1.
// A plain range check would let 1 through.
TEST_F(Barcodes, MaxiCode) {
  RunTable<3>("PrintMaxiCode",
              {
                  {{1, 2, 0}, "B21,2,M,0,", "0"},
                  {{1, 2, 1}, "B21,2,M,0,", "1 is not a mode"},
                  {{1, 2, 2}, "B21,2,M,2,", "2"},
                  {{1, 2, 3}, "B21,2,M,3,", "3"},
                  {{1, 2, 4}, "B21,2,M,4,", "4"},
                  {{1, 2, 5}, "B21,2,M,0,", "5"},
                  {{1, 2, -1}, "B21,2,M,0,", "-1"},
                  {{kMin, kMin, kMin}, "B2-2147483648,-2147483648,M,0,", "INT_MIN"},
                  {{kMax, kMax, kMax}, "B22147483647,2147483647,M,0,", "INT_MAX"},
              },
              [](const std::int32_t* v, const char16_t* d) { return PrintMaxiCode(v[0], v[1], v[2], d); });
}

// Positions 3 to 6 accept 3 to 90, 1 to 30, 0 to 8 and 0 to 2, with defaults 30, 5, 0 and 0.
// Positions 9 and 10 have only a lower bound: 1 becomes 3 and 3 becomes 10, yet INT_MAX goes out
// as it is. Position 11 accepts 0 to 3 and otherwise gives 0.
TEST_F(Barcodes, PDF417) {
  RunTable<11>(
      "PrintPDF417",
      {
          {{1, 2, 3, 1, 0, 0, 0, 0, 2, 4, 0}, "B21,2,P,3,1,0,0,0,0,2,4,0,", "lower bounds"},
          {{1, 2, 90, 30, 8, 2, 1, 1, 1000, 1000, 3}, "B21,2,P,90,30,8,2,1,1,1000,1000,3,", "upper bounds"},
          {{1, 2, 2, 0, -1, -1, 0, 0, 1, 3, -1}, "B21,2,P,30,5,0,0,0,0,3,10,0,", "just below"},
          {{1, 2, 91, 31, 9, 3, 5, -1, 2, 4, 4}, "B21,2,P,30,5,0,0,1,1,2,4,0,", "just above; 7 and 8 non-zero give 1"},
          {{kMin, kMin, kMin, kMin, kMin, kMin, kMin, kMin, kMin, kMin, kMin},
           "B2-2147483648,-2147483648,P,30,5,0,0,1,1,3,10,0,",
           "INT_MIN"},
          {{kMax, kMax, kMax, kMax, kMax, kMax, kMax, kMax, kMax, kMax, kMax},
           "B22147483647,2147483647,P,30,5,0,0,1,1,2147483647,2147483647,0,",
           "INT_MAX"},
          {{kMin, kMin, 30, 5, 0, 0, 0, 0, kMax, kMax, 0},
           "B2-2147483648,-2147483648,P,30,5,0,0,0,0,2147483647,2147483647,0,",
           "longest: beyond 64 bytes, whole"},
      },
      [](const std::int32_t* v, const char16_t* d) {
        return PrintPDF417(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], d);
      });
}

// The fourth argument becomes a letter: 1 is M, 2 is Q, 3 is H and the rest L. In the worked
// example 3 gives H, and 7 lies outside 1 to 4 and gives 4. Positions 3 and 6 accept 1 to 2 and 0
// to 3, with defaults 1 and 0.
TEST_F(Barcodes, QRCode) {
  RunTable<6>(
      "PrintQRCode",
      {
          {{10, 20, 2, 3, 7, 1}, "B210,20,Q,2,H,4,1,", "worked example"},
          {{1, 2, 1, 1, 1, 0}, "B21,2,Q,1,M,1,0,", "lower bounds, level 1 M"},
          {{1, 2, 2, 2, 4, 3}, "B21,2,Q,2,Q,4,3,", "upper bounds, level 2 Q"},
          {{1, 2, 0, 0, 0, -1}, "B21,2,Q,1,L,4,0,", "just below, level 0 L"},
          {{1, 2, 3, 4, 5, 4}, "B21,2,Q,1,L,4,0,", "just above, level 4 L"},
          {{1, 2, 1, -1, 2, 2}, "B21,2,Q,1,L,2,2,", "level -1 L"},
          {{kMin, kMin, kMin, kMin, kMin, kMin}, "B2-2147483648,-2147483648,Q,1,L,4,0,", "INT_MIN"},
          {{kMax, kMax, kMax, kMax, kMax, kMax}, "B22147483647,2147483647,Q,1,L,4,0,", "INT_MAX"},
      },
      [](const std::int32_t* v, const char16_t* d) { return PrintQRCode(v[0], v[1], v[2], v[3], v[4], v[5], d); });
}

// The flag is sent as a letter, R for true and N for false. Position 3 accepts 1 to 4 and falls
// back to 2, position 5 accepts 0 to 3 and falls back to 0.
TEST_F(Barcodes, DataMatrix) {
  RunTable<5>(
      "PrintDataMatrix",
      {
          {{1, 2, 1, 1, 0}, "B21,2,D,1,R,0,", "lower bounds, true R"},
          {{1, 2, 4, 0, 3}, "B21,2,D,4,N,3,", "upper bounds, false N"},
          {{1, 2, 0, 0, -1}, "B21,2,D,2,N,0,", "just below"},
          {{1, 2, 5, 1, 4}, "B21,2,D,2,R,0,", "just above"},
          {{kMin, kMin, kMin, 1, kMin}, "B2-2147483648,-2147483648,D,2,R,0,", "INT_MIN"},
          {{kMax, kMax, kMax, 1, kMax}, "B22147483647,2147483647,D,2,R,0,", "INT_MAX"},
      },
      [](const std::int32_t* v, const char16_t* d) { return PrintDataMatrix(v[0], v[1], v[2], v[3] != 0, v[4], d); });
}

// Each bounded position has its own default: position 3 accepts 1 to 10 or gives 2, position 4
// accepts 0 and 1 or gives 0, position 5 accepts up to 300 or gives 0, position 7 accepts 1 to 26
// or gives 15. Position 8 is passed on with its sign, and position 9 accepts 0 to 3 or gives 0.
TEST_F(Barcodes, Aztec) {
  RunTable<9>("PrintAztec",
              {
                  {{1, 2, 1, 0, 0, 0, 1, 7, 0}, "B21,2,A,1,0,0,0,1,7,0,", "lower bounds, false 0"},
                  {{1, 2, 10, 1, 300, 1, 26, -7, 3}, "B21,2,A,10,1,300,1,26,-7,3,", "upper bounds, true 1"},
                  {{1, 2, 0, -1, -1, 0, 0, 0, -1}, "B21,2,A,2,0,0,0,15,0,0,", "just below"},
                  {{1, 2, 11, 2, 301, 1, 27, 0, 4}, "B21,2,A,2,0,0,1,15,0,0,", "just above"},
                  {{kMin, kMin, kMin, kMin, kMin, 1, kMin, kMin, kMin},
                   "B2-2147483648,-2147483648,A,2,0,0,1,15,-2147483648,0,",
                   "INT_MIN"},
                  {{kMax, kMax, kMax, kMax, kMax, 1, kMax, kMax, kMax},
                   "B22147483647,2147483647,A,2,0,0,1,15,2147483647,0,",
                   "INT_MAX"},
              },
              [](const std::int32_t* v, const char16_t* d) {
                // The table holds integers only, so the flag is turned into a bool here.
                return PrintAztec(v[0], v[1], v[2], v[3], v[4], v[5] != 0, v[6], v[7], v[8], d);
              });
}

// Positions 3 to 5 go out unchanged, negative values included. Positions 6 to 8 accept 0 to 2, 0
// to 7 and 0 to 3, and each gives 0 when outside.
TEST_F(Barcodes, Code49) {
  RunTable<8>("PrintCode49",
              {
                  {{1, 2, 3, 4, 5, 0, 0, 0}, "B21,2,F,3,4,5,0,0,0,", "lower bounds"},
                  {{1, 2, -3, -4, -5, 2, 7, 3}, "B21,2,F,-3,-4,-5,2,7,3,", "upper bounds, 3-5 unbounded"},
                  {{1, 2, 0, 0, 0, -1, -1, -1}, "B21,2,F,0,0,0,0,0,0,", "just below"},
                  {{1, 2, 0, 0, 0, 3, 8, 4}, "B21,2,F,0,0,0,0,0,0,", "just above"},
                  {{kMin, kMin, kMin, kMin, kMin, kMin, kMin, kMin},
                   "B2-2147483648,-2147483648,F,-2147483648,-2147483648,-2147483648,0,0,0,",
                   "INT_MIN, beyond 64 bytes"},
                  {{kMax, kMax, kMax, kMax, kMax, kMax, kMax, kMax},
                   "B22147483647,2147483647,F,2147483647,2147483647,2147483647,0,0,0,",
                   "INT_MAX"},
              },
              [](const std::int32_t* v, const char16_t* d) {
                return PrintCode49(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], d);
              });
}

// The mode is case-sensitive: A and F pass, while B, a and f become E. Position 7 accepts 2 to 62
// or gives 30, position 9 accepts 1 to 18 or gives 10. The last 0 before the data is part of the
// command and matches no argument.
TEST_F(Barcodes, Codablock) {
  RunTable<9>("PrintCODELOCK",
              {
                  {{1, 2, 3, 4, 5, 0, 2, 'A', 1}, "B21,2,C,3,4,5,0,2,A,1,0,", "lower bounds, mode A"},
                  {{1, 2, 3, 4, 5, 1, 62, 'F', 18}, "B21,2,C,3,4,5,1,62,F,18,0,", "upper bounds, mode F"},
                  {{1, 2, 3, 4, 5, 0, 1, 'E', 0}, "B21,2,C,3,4,5,0,30,E,10,0,", "just below, mode E"},
                  {{1, 2, 3, 4, 5, 0, 63, 'a', 19}, "B21,2,C,3,4,5,0,30,E,10,0,", "just above, lower-case a"},
                  {{1, 2, 3, 4, 5, 0, 30, 'B', 10}, "B21,2,C,3,4,5,0,30,E,10,0,", "mode B"},
                  {{1, 2, 3, 4, 5, 0, 30, 'f', 10}, "B21,2,C,3,4,5,0,30,E,10,0,", "lower-case f"},
                  {{kMin, kMin, kMin, kMin, kMin, 1, kMin, CHAR_MIN, kMin},
                   "B2-2147483648,-2147483648,C,-2147483648,-2147483648,-2147483648,1,30,E,10,0,",
                   "INT_MIN"},
                  {{kMax, kMax, kMax, kMax, kMax, 1, kMax, CHAR_MAX, kMax},
                   "B22147483647,2147483647,C,2147483647,2147483647,2147483647,1,30,E,10,0,",
                   "INT_MAX"},
              },
              [](const std::int32_t* v, const char16_t* d) {
                // The mode letter travels through the table as an integer; the extreme rows use
                // CHAR_MIN and CHAR_MAX because those survive this cast unchanged.
                return PrintCODELOCK(v[0], v[1], v[2], v[3], v[4], v[5] != 0, v[6], static_cast<char>(v[7]), v[8], d);
              });
}

// Positions 3 to 6 accept 2 to 8, 1 to 99, 0 to 33 and 0 to 3. Outside those ranges they give 5,
// 50, 0 and 0, so {1, 0, -1, -1} and {9, 100, 34, 4} end in the same command.
TEST_F(Barcodes, MicroPDF) {
  RunTable<6>(
      "PrintMicroPDF",
      {
          {{1, 2, 2, 1, 0, 0}, "B21,2,B,2,1,0,0,", "lower bounds"},
          {{1, 2, 8, 99, 33, 3}, "B21,2,B,8,99,33,3,", "upper bounds"},
          {{1, 2, 1, 0, -1, -1}, "B21,2,B,5,50,0,0,", "just below"},
          {{1, 2, 9, 100, 34, 4}, "B21,2,B,5,50,0,0,", "just above"},
          {{kMin, kMin, kMin, kMin, kMin, kMin}, "B2-2147483648,-2147483648,B,5,50,0,0,", "INT_MIN"},
          {{kMax, kMax, kMax, kMax, kMax, kMax}, "B22147483647,2147483647,B,5,50,0,0,", "INT_MAX"},
      },
      [](const std::int32_t* v, const char16_t* d) { return PrintMicroPDF(v[0], v[1], v[2], v[3], v[4], v[5], d); });
}

// Position 7 must be even and within 0 to 22. Anything else gives 6, which is a default and not a
// rounding: 7 and 23 both end as 6, while 14 stays 14. Position 3 accepts 0 to 5 and falls back to
// 5, its upper bound; positions 4 and 5 accept 1 to 10 and 1 to 2 and fall back to 1.
TEST_F(Barcodes, GS1DataBar) {
  RunTable<8>("PrintGS1DataBar",
              {
                  {{1, 2, 0, 1, 1, 9, 0, 0}, "B31,2,R,0,1,1,9,0,0,", "lower bounds, 7 of 0"},
                  {{1, 2, 5, 10, 2, -9, 22, 3}, "B31,2,R,5,10,2,-9,22,3,", "upper bounds, 7 of 22"},
                  {{1, 2, -1, 0, 0, 0, -2, -1}, "B31,2,R,5,1,1,0,6,0,", "just below, 7 of -2"},
                  {{1, 2, 6, 11, 3, 0, 24, 4}, "B31,2,R,5,1,1,0,6,0,", "just above, 7 of 24"},
                  {{1, 2, 0, 1, 1, 0, 7, 0}, "B31,2,R,0,1,1,0,6,0,", "7 odd becomes 6"},
                  {{1, 2, 0, 1, 1, 0, 23, 0}, "B31,2,R,0,1,1,0,6,0,", "7 of 23"},
                  {{1, 2, 0, 1, 1, 0, 14, 0}, "B31,2,R,0,1,1,0,14,0,", "7 of 14"},
                  {{kMin, kMin, kMin, kMin, kMin, kMin, kMin, kMin},
                   "B3-2147483648,-2147483648,R,5,1,1,-2147483648,6,0,",
                   "INT_MIN (even, negative)"},
                  {{kMax, kMax, kMax, kMax, kMax, kMax, kMax, kMax},
                   "B32147483647,2147483647,R,5,1,1,2147483647,6,0,",
                   "INT_MAX"},
              },
              [](const std::int32_t* v, const char16_t* d) {
                return PrintGS1DataBar(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], d);
              });
}

// A caller's flag byte other than 0 and 1 (a C caller, another language) still means true.
TEST_F(Barcodes, FlagsAreTakenAsTheirByte) {
  using DataMatrixFn =
      std::int32_t (*)(std::int32_t, std::int32_t, std::int32_t, std::uint8_t, std::int32_t, const char16_t*);
  using AztecFn = std::int32_t (*)(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::uint8_t,
                                   std::int32_t, std::int32_t, std::int32_t, const char16_t*);
  using CodablockFn = std::int32_t (*)(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                                       std::uint8_t, std::int32_t, char, std::int32_t, const char16_t*);
  // Through the declared signature the compiler would turn 2 into true before the call. These
  // types take the flag as std::uint8_t, so the byte reaches the export as written.
  const auto dataMatrix = reinterpret_cast<DataMatrixFn>(reinterpret_cast<void (*)()>(&PrintDataMatrix));
  const auto aztec = reinterpret_cast<AztecFn>(reinterpret_cast<void (*)()>(&PrintAztec));
  const auto codablock = reinterpret_cast<CodablockFn>(reinterpret_cast<void (*)()>(&PrintCODELOCK));
  // 2 and 0x80 have a clear lowest bit, so code that looked at that bit alone would read them as
  // false. A flag printed as a number must still come out as 1.
  for (std::uint8_t byte : {std::uint8_t{2}, std::uint8_t{0x80}, std::uint8_t{0xFF}}) {
    ASSERT_EQ(dataMatrix(1, 2, 1, byte, 0, u"x"), 0);
    ASSERT_EQ(aztec(1, 2, 1, 0, 0, byte, 1, 0, 0, u"x"), 0);
    ASSERT_EQ(codablock(1, 2, 0, 0, 0, byte, 2, 'A', 1, u"x"), 0);
    // All three commands are collected in one label and compared in the order of the calls.
    const std::string expected = "B21,2,D,1,R,0,'x'\rB21,2,A,1,0,0,1,1,0,0,'x'\rB21,2,C,0,0,0,1,2,A,1,0,'x'\r";
    const std::string got = PrintAndCollect(expected.size());
    EXPECT_EQ(got, expected + "P1,1\r") << "byte " << int{byte} << "\n" << Hex(got);
  }
}

TEST_F(Barcodes, EmptyNullAndConvertedData) {
  // In the last row U+00FC becomes the single byte FC, and e followed by the combining accent
  // U+0301 is joined into E9, so two characters leave as one byte.
  struct Case {
    const char16_t* data;
    std::string expected;
    const char* note;
  } cases[] = {
      {u"", "B21,2,Q,1,M,1,0,''\r", "empty data: two apostrophes"},
      {nullptr, "B21,2,Q,1,M,1,0,''\r", "NULL data is empty"},
      {u"Z\u00FCrich e\u0301", "B21,2,Q,1,M,1,0,'Z\xFCrich \xE9'\r", "data converted like text"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(PrintQRCode(1, 2, 1, 1, 1, 0, c.data), 0) << c.note;
    const std::string got = PrintAndCollect(c.expected.size());
    EXPECT_EQ(got, c.expected + "P1,1\r") << c.note << "\n" << Hex(got);
  }
}

TEST_F(Barcodes, LongDataReachesThePrinterWhole) {
  // Both texts are longer than the 1792 bytes at which collected commands are written. The short
  // commands around them show that whatever was already collected goes out first and that
  // collecting resumes afterwards.
  const std::u16string qr(3000, u'Q');
  const std::u16string pdf(1800, u'7');
  ASSERT_EQ(Print1DBarcode(1, 2, 3, 4, 5, 6, 0, 0, u"head"), 0);
  ASSERT_EQ(PrintQRCode(1, 2, 1, 1, 1, 0, qr.c_str()), 0);
  ASSERT_EQ(PrintPDF417(1, 2, 3, 1, 0, 0, 0, 0, 2, 4, 0, pdf.c_str()), 0);
  ASSERT_EQ(PrintMaxiCode(1, 2, 2, u"tail"), 0);
  const std::string expected = "B11,2,3,4,5,6,0,0,'head'\rB21,2,Q,1,M,1,0,'" + std::string(3000, 'Q') +
                               "'\rB21,2,P,3,1,0,0,0,0,2,4,0,'" + std::string(1800, '7') + "'\rB21,2,M,2,'tail'\r";
  const std::string got = PrintAndCollect(expected.size());
  // The 5 extra bytes are the print command "P1,1\r".
  EXPECT_EQ(got.size(), expected.size() + 5);
  // Compared inside EXPECT_TRUE so that a failure does not dump thousands of characters.
  EXPECT_TRUE(got == expected + "P1,1\r") << "order or content differs";
}

TEST_F(Barcodes, CrossingTheThresholdWritesEverythingCollected) {
  // 13 bytes of command around the data: 1779 bytes stay collected, the next 13 reach 1792.
  const std::u16string filler(1779 - 13, u'f');
  ASSERT_EQ(PrintMaxiCode(1, 2, 0, filler.c_str()), 0);
  // The fixed part "B21,2,M,0,'" has 11 bytes and the closing apostrophe and carriage return 2
  // more; with 1766 characters of data that makes 1779.
  ASSERT_EQ(ctx().m_nCmdLength, 1779);
  EXPECT_EQ(Quiet(), "") << "below the threshold nothing is written";
  const std::string collected = "B21,2,M,0,'" + std::string(filler.size(), 'f') + "'\rB23,4,M,0,''\r";
  // "B23,4,M,0,''\r" is exactly 13 bytes, so the buffer lands on 1792 itself: reaching the
  // threshold is enough, passing it is not needed.
  ASSERT_EQ(PrintMaxiCode(3, 4, 0, u""), 0);
  EXPECT_EQ(ctx().m_nCmdLength, 0) << "written at once";
  // No print command was issued; the bytes arrive because of the threshold alone.
  ASSERT_TRUE(fake_.WaitForBytes(collected.size()));
  EXPECT_TRUE(fake_.Received() == collected) << Hex(fake_.Received().substr(1760));
}

TEST_F(Barcodes, FailedBulkWriteKeepsTheCommandForTheNextWrite) {
  const std::u16string filler(1779 - 13, u'f');
  ASSERT_EQ(PrintMaxiCode(1, 2, 0, filler.c_str()), 0);
  plat::test::SetFaultHook(&FailSends, nullptr);
  // The command has 20 bytes, and 1779 + 20 = 1799 crosses the threshold. So the write is tried
  // inside this call, and its failure becomes the return value.
  EXPECT_EQ(PrintQRCode(3, 4, 1, 1, 1, 0, u"q"), KVR_E_WRITE);
  const std::string qr = "B23,4,Q,1,M,1,0,'q'\r";
  // The failed write takes nothing out of the buffer. A caller who repeats the command after
  // KVR_E_WRITE would therefore print it twice.
  EXPECT_EQ(ctx().m_nCmdLength, static_cast<std::int32_t>(1779 + qr.size())) << "the command is in the buffer";
  plat::test::SetFaultHook(nullptr, nullptr);
  const std::string expected = "B21,2,M,0,'" + std::string(filler.size(), 'f') + "'\r" + qr;
  // With sending restored, the print goes out behind everything kept: the first command, then the
  // one whose write failed, each once.
  const std::string got = PrintAndCollect(expected.size());
  EXPECT_TRUE(got == expected + "P1,1\r") << Hex(got.substr(1770));
}

TEST_F(Barcodes, PendingStatusStopsEveryBuilder) {
  PrinterScript script = fake_.script();
  // The status the printer will answer with, chosen to differ from the 0x10 stored in the context
  // below so that the two can be told apart.
  script.defaultStatus = 0x40;
  fake_.SetScript(script);
  // Must come before the status is set, or this command would be stopped as well and there would
  // be no label to compare.
  ASSERT_EQ(PrintMaxiCode(1, 2, 0, u"kept"), 0);
  const std::int32_t collected = ctx().m_nCmdLength;
  // A non-zero stored status is what makes the builders ask the printer before they add anything.
  ctx().m_nStatus = 0x10;
  struct Case {
    // The lambdas capture nothing, so they convert to plain function pointers and exports with
    // different parameters fit one table.
    std::int32_t (*call)();
    const char* note;
  } cases[] = {
      {[] { return Print1DBarcode(1, 2, 3, 4, 5, 6, 0, 0, u"d"); }, "Print1DBarcode"},
      {[] { return PrintMaxiCode(1, 2, 0, u"d"); }, "PrintMaxiCode"},
      {[] { return PrintPDF417(1, 2, 3, 1, 0, 0, 0, 0, 2, 4, 0, u"d"); }, "PrintPDF417"},
      {[] { return PrintQRCode(1, 2, 1, 1, 1, 0, u"d"); }, "PrintQRCode"},
      {[] { return PrintDataMatrix(1, 2, 1, true, 0, u"d"); }, "PrintDataMatrix"},
      {[] { return PrintAztec(1, 2, 1, 0, 0, true, 1, 0, 0, u"d"); }, "PrintAztec"},
      {[] { return PrintCode49(1, 2, 3, 4, 5, 0, 0, 0, u"d"); }, "PrintCode49"},
      {[] { return PrintCODELOCK(1, 2, 3, 4, 5, true, 2, 'A', 1, u"d"); }, "PrintCODELOCK"},
      {[] { return PrintMicroPDF(1, 2, 2, 1, 0, 0, u"d"); }, "PrintMicroPDF"},
      {[] { return PrintGS1DataBar(1, 2, 0, 1, 1, 0, 0, 0, u"d"); }, "PrintGS1DataBar"},
  };
  for (const Case& c : cases) {
    // Without this the query of the previous row would be counted again.
    fake_.ClearReceived();
    // The return value is the fresh answer, 0x40, not the 0x10 that was stored. The printer keeps
    // giving that answer, so the next builder in the table is stopped too.
    EXPECT_EQ(c.call(), 0x40) << c.note;
    EXPECT_EQ(ctx().m_nCmdLength, collected) << c.note << ": nothing appended";
    EXPECT_EQ(Quiet(), "^cu\r") << c.note << ": only the status query";
  }
}

}  // namespace

namespace {

TEST(LabelContentExports, NeedAConnection) {
  ASSERT_EQ(DORODEZIVUZ, nullptr);
  const std::int32_t results[] = {
      PrintDeviceFont(1, 2, 3, 1, 1, 0, 0, u"x"),
      PrintVectorFont(1, 2, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, u"x"),
      PrintTest(),
      Print1DBarcode(1, 2, 3, 4, 5, 6, 0, 0, u"x"),
      PrintMaxiCode(1, 2, 0, u"x"),
      PrintPDF417(1, 2, 3, 1, 0, 0, 0, 0, 2, 4, 0, u"x"),
      PrintQRCode(1, 2, 1, 1, 1, 0, u"x"),
      PrintDataMatrix(1, 2, 1, true, 0, u"x"),
      PrintAztec(1, 2, 1, 0, 0, true, 1, 0, 0, u"x"),
      PrintCode49(1, 2, 3, 4, 5, 0, 0, 0, u"x"),
      PrintCODELOCK(1, 2, 3, 4, 5, true, 2, 'A', 1, u"x"),
      PrintMicroPDF(1, 2, 2, 1, 0, 0, u"x"),
      PrintGS1DataBar(1, 2, 0, 1, 1, 0, 0, 0, u"x"),
  };
  for (std::size_t i = 0; i < sizeof results / sizeof results[0]; ++i)
    EXPECT_EQ(results[i], KVR_E_NOT_CONNECTED) << "export " << i;
}

}  // namespace
