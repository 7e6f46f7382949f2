// The emulator's reading of raster commands: "LD" and "LCR" decoded by their headers (run-length
// code included), in one piece or many, and saved as a PNG a person can look at.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "fixtures/picture_files.h"
#include "image/decode/decode.h"
#include "responder.h"

namespace {

using printer_sim::Command;
using printer_sim::CommandSplitter;

// Feeds the bytes in chunks of the given size, the last one possibly shorter, and collects the
// commands in order. The size must not be 0, or the loop would not advance.
std::vector<Command> Split(const std::string& bytes, std::size_t piece) {
  CommandSplitter s;
  std::vector<Command> out;
  auto on = [&out](Command&& c) { out.push_back(std::move(c)); };
  for (std::size_t i = 0; i < bytes.size(); i += piece)
    s.Feed(reinterpret_cast<const std::uint8_t*>(bytes.data()) + i, std::min(piece, bytes.size() - i), on);
  // Finish comes after the last chunk so that bytes still held back, such as a raster cut short,
  // are handed out too.
  s.Finish(on);
  return out;
}

// After the letters come four little-endian 16-bit numbers; the last two are the bytes per row and
// the rows, here 2 and 2, so 16 x 2 pixels. The explicit length is needed because the data contain
// zero bytes.
const std::string kLd("LD\x05\x00\x07\x00\x02\x00\x02\x00\xAA\xC0\x00\x40\r", 15);
// The same picture run-length coded: a zero byte is followed by its repeat count, so 00 01 stands
// for the single 00, and other bytes stand for themselves.
const std::string kLcr("LCR\x00\x05\x00\x07\x00\x02\x00\x02\x00\xAA\xC0\x00\x01\x40\r", 18);
// 16 x 2: A A C 0 / 0 0 4 0 as pixels
const std::vector<std::uint8_t> kPixels = {1, 0, 1, 0, 1, 0, 1, 0, 1, 1, 0, 0, 0, 0, 0, 0,
                                           0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0};

TEST(EmulatorRaster, DecodesBothCommandsInAnyPieces) {
  for (const std::string& cmd : {kLd, kLcr}) {
    // Pieces of one byte split the command at every possible place, while cmd.size() + 6 exceeds
    // the whole input and delivers it at once. The plain command behind the raster shows that the
    // splitter stops at the right byte.
    for (std::size_t piece : {std::size_t{1}, std::size_t{5}, cmd.size() + 6}) {
      const std::vector<Command> got = Split(cmd + "P1,1\r", piece);
      ASSERT_EQ(got.size(), 2u) << cmd.substr(0, 3) << " in pieces of " << piece;
      EXPECT_TRUE(got[0].raster);
      EXPECT_EQ(got[0].bytes, cmd);
      EXPECT_EQ(got[0].width, 16);
      EXPECT_EQ(got[0].height, 2);
      EXPECT_EQ(got[0].pixels, kPixels) << cmd.substr(0, 3) << " in pieces of " << piece;
      EXPECT_EQ(got[1].bytes, "P1,1\r");
    }
  }
  // Runs of 255 and across rows: 3 rows of 100 zero bytes.
  const std::string runs = std::string("LCR\0\0\0\0\0\x64\0\x03\0\0\xFF\0\x2D\r", 17);
  // The picture needs 3 x 100 = 300 zero bytes, coded as runs of 255 and 45. The first run covers
  // two rows and 55 bytes of the third.
  const std::vector<Command> got = Split(runs, 4);
  ASSERT_EQ(got.size(), 1u);
  ASSERT_TRUE(got[0].raster);
  EXPECT_EQ(got[0].pixels, std::vector<std::uint8_t>(800 * 3, 0));
}

TEST(EmulatorRaster, BytesThatAreNotARasterStayPlainCommands) {
  // These inputs start like a raster but break one rule. A picture of one byte followed by a run
  // of two, for example, overflows by one byte.
  const struct {
    const char* note;
    std::string bytes;
  } cases[] = {
      {"LCR without its zero byte", std::string("LCRX\0\0\0\0\x01\0\x01\0\x11\r", 14)},
      {"run of length 0", std::string("LCR\0\0\0\0\0\x01\0\x01\0\0\0\r", 15)},
      {"run past the picture", std::string("LCR\0\0\0\0\0\x01\0\x01\0\0\x02\r", 15)},
      {"no carriage return after the raster", std::string("LD\0\0\0\0\x01\0\x01\0\x11X\r", 13)},
      {"cut short", std::string("LD\0\0\0\0\x02\0\x01\0\x11", 11)},
      {"zero rows", std::string("LD\0\0\0\0\x01\0\0\0\r", 11)},
  };
  for (const auto& c : cases) {
    const std::vector<Command> got = Split(c.bytes, 3);
    ASSERT_FALSE(got.empty()) << c.note;
    for (const Command& g : got) EXPECT_FALSE(g.raster) << c.note;
    // The number of plain commands is left open; what counts is that joined together they give
    // back the input without loss or reordering.
    std::string all;
    for (const Command& g : got) all += g.bytes;
    EXPECT_EQ(all, c.bytes) << c.note << ": every byte listed";
  }
}

TEST(EmulatorRaster, SavesThePictureAsPng) {
  const std::vector<Command> got = Split(kLcr, 100);
  ASSERT_EQ(got.size(), 1u);
  pictures::TempDir dir;
  const std::string path = dir.Path("picture.png");
  ASSERT_TRUE(printer_sim::WriteRasterPng(got[0], path));
  std::ifstream in(path, std::ios::binary);
  const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const pictures::Collected png = pictures::DecodeBytes(file);
  ASSERT_EQ(png.shape.width, 16);
  ASSERT_EQ(png.shape.height, 2);
  ASSERT_EQ(png.rgb.size(), 32u);
  // Set bits are printed dots and must be black in the PNG, clear bits white. One channel is
  // enough to tell them apart.
  for (int i = 0; i < 32; ++i) EXPECT_EQ(png.rgb[i] & 0xFF, kPixels[i] ? 0u : 255u) << "pixel " << i;

  // A command without raster data has no picture to write, so saving it must report failure, as
  // must a path in a folder that does not exist.
  Command plain;
  plain.bytes = "P1,1\r";
  EXPECT_FALSE(printer_sim::WriteRasterPng(plain, dir.Path("none.png")));
  EXPECT_FALSE(printer_sim::WriteRasterPng(got[0], dir.path() + "/no/such/folder.png"));
}

}  // namespace
