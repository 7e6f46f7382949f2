// The bitmap-file reader: generated files of every supported layout decode to known pixels, and
// broken files fail cleanly.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>

#include "fixtures/picture_files.h"
#include "image/decode/decode.h"
#include "image/loading.h"

namespace {

using pictures::BmpRows;
using pictures::BmpSpec;
using pictures::Bytes;
using pictures::MakeBmp;

// Decoded pixels as 0xRRGGBB, top row first; empty when the file was refused.
std::vector<std::uint32_t> Decode(const Bytes& file, int* w = nullptr, int* h = nullptr) {
  // The bitmap format is named in this call, while the codec tests pass none and leave the choice
  // to the file's first bytes.
  const pictures::Collected c = pictures::DecodeBytes(file, image::decode::Format::kBmp);
  if (w) *w = c.shape.width;
  if (h) *h = c.shape.height;
  // An empty vector is the sign of refusal for the callers, so a case that should succeed needs at
  // least one pixel.
  return c.rgb;
}

// These are the values of the compression field in the info header. RefusesBrokenFiles also writes
// 4 there, which the reader must turn down.
constexpr std::uint32_t kBiRle8 = 1, kBiRle4 = 2, kBiBitfields = 3, kBiAlphaBitfields = 6;

constexpr std::uint32_t R = 0xFF0000, G = 0x00FF00, B = 0x0000FF, W = 0xFFFFFF, K = 0x000000;

// The pixels are listed in display order whatever the row order in the file, and there must be
// width times height of them, because the test compares whole vectors.
struct GoodCase {
  const char* note;
  Bytes file;
  int width, height;
  std::vector<std::uint32_t> pixels;  // top-down
};

// BmpRows takes the rows in the order they are stored. With a positive height the first stored row
// is the bottom one, so it comes last in the expected pixels; with a negative height both lists
// run in the same order.
std::vector<GoodCase> GoodCases() {
  std::vector<GoodCase> cases;
  {  // 1 bit, 9 wide (a second byte per row), bottom-up
    BmpSpec s;
    s.width = 9;
    s.height = 2;
    s.bpp = 1;
    s.palette = {K, W};
    // Nine pixels need nine bits, so the last pixel of a row sits alone in the second byte. The
    // first row here, W at both ends, is the bottom row and fills the last nine expected pixels.
    s.pixels = BmpRows(1, 9, {{1, 0, 0, 0, 0, 0, 0, 0, 1}, {0, 1, 0, 1, 0, 1, 0, 1, 0}});
    cases.push_back({"1 bit bottom-up", MakeBmp(s), 9, 2, {K, W, K, W, K, W, K, W, K, W, K, K, K, K, K, K, K, W}});
  }
  {  // 2 bits, 5 wide (a second byte per row), bottom-up
    BmpSpec s;
    s.width = 5;
    s.height = 2;
    s.bpp = 2;
    s.palette = {K, R, G, B};
    // Five pixels of two bits take ten bits, so the fifth crosses into a second byte. The stored
    // row 0, 1, 2, 3, 1 is the top one and gives K, R, G, B, R.
    s.pixels = BmpRows(2, 5, {{3, 2, 1, 0, 3}, {0, 1, 2, 3, 1}});
    cases.push_back({"2 bits bottom-up", MakeBmp(s), 5, 2, {K, R, G, B, R, B, G, R, K, B}});
  }
  {  // 4 bits, top-down, a short palette
    BmpSpec s;
    s.width = 3;
    // A negative height means that the top row is stored first, so the picture is two rows high
    // and the result must report 2, not -2.
    s.height = -2;
    s.bpp = 4;
    // Three palette entries are stored instead of the sixteen that 4 bits could address, so the
    // reader has to take the palette's length from this count.
    s.clrUsed = 3;
    s.palette = {R, G, B};
    s.pixels = BmpRows(4, 3, {{0, 1, 2}, {2, 2, 0}});
    cases.push_back({"4 bits top-down", MakeBmp(s), 3, 2, {R, G, B, B, B, R}});
  }
  {  // 8 bits with an index past the palette: black
    BmpSpec s;
    s.width = 3;
    s.height = 1;
    s.bpp = 8;
    s.clrUsed = 2;
    s.palette = {W, 0x123456};
    // Index 200 has no entry in a palette of two. The pixel comes out black and the file is still
    // accepted, unlike a palette count that is too large, which is refused.
    s.pixels = BmpRows(8, 3, {{1, 0, 200}});
    cases.push_back({"8 bits, index past palette", MakeBmp(s), 3, 1, {0x123456, W, K}});
  }
  {  // the old core header: 3-byte palette entries, unsigned 16-bit sizes
    BmpSpec s;
    s.headerSize = 12;
    s.width = 2;
    s.height = 2;
    s.bpp = 8;
    // The 12-byte header has no field for the number of colours, so the palette must hold the full
    // 256 entries that 8 bits can address. Entry 7 alone differs from black, which shows up an
    // error in the 3-byte stride.
    s.palette = std::vector<std::uint32_t>(256, K);
    s.palette[7] = 0xABCDEF;
    s.pixels = BmpRows(8, 2, {{7, 0}, {0, 7}});
    cases.push_back({"core header", MakeBmp(s), 2, 2, {K, 0xABCDEF, 0xABCDEF, K}});
  }
  {  // 16 bits, default 5-5-5
    BmpSpec s;
    s.width = 3;
    s.height = 1;
    s.bpp = 16;
    // Five bits are widened to eight: 31 becomes 255, so 0x7C00 is full red and 0x03E0 full green.
    // 0x0421 has the value 1 in all three channels, and 1 becomes 8, hence 0x080808.
    s.pixels = BmpRows(16, 3, {{0x7C00, 0x03E0, 0x0421}});
    cases.push_back({"16 bits 555", MakeBmp(s), 3, 1, {R, G, 0x080808}});
  }
  {  // 16 bits, 5-6-5 bit fields after a 40-byte header
    BmpSpec s;
    s.width = 2;
    s.height = 1;
    s.bpp = 16;
    s.compression = kBiBitfields;
    // Green has six bits here and red and blue five, so each channel must be scaled by the width
    // of its own mask: 63 in green and 31 in red or blue both become 255.
    s.masks = {0xF800, 0x07E0, 0x001F};
    s.pixels = BmpRows(16, 2, {{0xF800 | 0x001F, 0x07E0}});
    cases.push_back({"16 bits 565 fields", MakeBmp(s), 2, 1, {R | B, G}});
  }
  {  // 24 bits, 3 wide: rows padded to 12 bytes
    BmpSpec s;
    s.width = 3;
    s.height = 2;
    // Three pixels fill nine bytes, so a reader that skips the three padding bytes wrongly would
    // shift the colours of the second stored row.
    s.pixels = BmpRows(24, 3, {{W, K, 0x808080}, {R, G, B}});
    cases.push_back({"24 bits bottom-up", MakeBmp(s), 3, 2, {R, G, B, W, K, 0x808080}});
  }
  {
    BmpSpec s;
    s.width = 1;
    s.height = -2;
    s.pixels = BmpRows(24, 1, {{R}, {B}});
    cases.push_back({"24 bits top-down", MakeBmp(s), 1, 2, {R, B}});
  }
  {  // 32 bits plain: the fourth byte is ignored
    BmpSpec s;
    s.width = 2;
    s.height = 1;
    s.bpp = 32;
    // The top byte is 0xAA in one pixel and 0 in the other, yet both colours come out unchanged,
    // so it is not treated as transparency.
    s.pixels = BmpRows(32, 2, {{0xAA112233, 0x00FFFFFF}});
    cases.push_back({"32 bits", MakeBmp(s), 2, 1, {0x112233, W}});
  }
  {  // V5 header with unusual masks inside the header
    BmpSpec s;
    s.headerSize = 124;
    s.width = 2;
    s.height = 1;
    s.bpp = 32;
    s.compression = kBiBitfields;
    // The masks are in the order red, green, blue. The first pixel is 0x33221100: red reads 0x11
    // from bits 8 to 15, green 0x22 from bits 16 to 23 and blue 0x33 from the top byte, which
    // gives 0x112233.
    s.masks = {0x0000FF00, 0x00FF0000, 0xFF000000};
    s.pixels = BmpRows(32, 2, {{0x00001100 | 0x00220000 | 0x33000000, 0x0000FF00}});
    cases.push_back({"V5 bit fields", MakeBmp(s), 2, 1, {0x112233, R}});
  }
  {  // alpha bit fields after a 40-byte header: four masks, the alpha one ignored
    BmpSpec s;
    s.width = 2;
    s.height = 1;
    s.bpp = 32;
    s.compression = kBiAlphaBitfields;
    s.masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
    // An alpha of 0x80 would lighten the first pixel if it were blended over white; it must stay
    // 0x112233.
    s.pixels = BmpRows(32, 2, {{0x80112233, 0x00FFFFFF}});
    cases.push_back({"32-bit alpha bit fields", MakeBmp(s), 2, 1, {0x112233, W}});
  }
  {  // 16-bit alpha bit fields, 4-4-4-4
    BmpSpec s;
    s.width = 2;
    s.height = 1;
    s.bpp = 16;
    s.compression = kBiAlphaBitfields;
    s.masks = {0x0F00, 0x00F0, 0x000F, 0xF000};
    // Four bits are widened by repeating the digit: 0x7088 has red 0, green 8 and blue 8, so the
    // result is 0x008888. The first pixel has alpha 0 and still decodes to full red.
    s.pixels = BmpRows(16, 2, {{0x0F00, 0x7088}});
    cases.push_back({"16-bit alpha bit fields", MakeBmp(s), 2, 1, {R, 0x008888}});
  }
  {  // alpha bit fields inside a V5 header
    BmpSpec s;
    s.headerSize = 124;
    s.width = 1;
    s.height = 1;
    s.bpp = 32;
    s.compression = kBiAlphaBitfields;
    // Red is in the lowest byte here, the reverse of the usual order, so 0xFF332211 reads as
    // 0x112233 if the masks are taken from the header.
    s.masks = {0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000};
    s.pixels = BmpRows(32, 1, {{0xFF332211}});
    cases.push_back({"V5 alpha bit fields", MakeBmp(s), 1, 1, {0x112233}});
  }
  {  // RLE8: a run, end of line, an absolute run (padded), a delta, end of picture
    BmpSpec s;
    s.width = 4;
    s.height = 3;
    s.bpp = 8;
    s.compression = kBiRle8;
    s.clrUsed = 3;
    s.palette = {K, R, G};
    // In the middle row 00 03 announces three literal indexes, 02 00 02, and a zero byte pads them
    // to an even count. In the top row 00 02 01 00 moves one column right and no row up, then 01
    // 02 draws one G. Pixels passed over come out white although palette entry 0 is black.
    s.pixels = Bytes("\x04\x01\x00\x00\x00\x03\x02\x00\x02\x00\x00\x00\x00\x02\x01\x00\x01\x02\x00\x01", 20);
    // bottom row: R R R R; middle: G K G then one skipped; top: one skipped, then G
    cases.push_back({"RLE8", MakeBmp(s), 4, 3, {W, G, W, W, G, K, G, W, R, R, R, R}});
  }
  {  // RLE4: a run alternating two colours, then an absolute run of 3
    BmpSpec s;
    s.width = 5;
    s.height = 1;
    s.bpp = 4;
    s.compression = kBiRle4;
    s.clrUsed = 3;
    s.palette = {K, R, G};
    // The run 02 12 draws two pixels from the two halves of 0x12: R, then G. The literal run 00 03
    // takes the halves 2, 1 and 0 from 21 00, which is G, R, K; its two bytes are already even, so
    // no padding follows.
    s.pixels = Bytes("\x02\x12\x00\x03\x21\x00\x00\x01", 8);
    cases.push_back({"RLE4", MakeBmp(s), 5, 1, {R, G, G, R, K}});
  }
  return cases;
}

TEST(BmpReader, DecodesEveryLayoutToKnownPixels) {
  for (const GoodCase& c : GoodCases()) {
    int w = 0, h = 0;
    const std::vector<std::uint32_t> got = Decode(c.file, &w, &h);
    // The assertion stops at a refused file, and the note names the layout.
    ASSERT_FALSE(got.empty()) << c.note;
    EXPECT_EQ(w, c.width) << c.note;
    EXPECT_EQ(h, c.height) << c.note;
    EXPECT_EQ(got, c.pixels) << c.note;
  }
}

TEST(BmpReader, RefusesBrokenFiles) {
  BmpSpec base;
  base.width = 4;
  base.height = 2;
  base.pixels = BmpRows(24, 4, {{W, W, W, W}, {K, K, K, K}});
  const Bytes good = MakeBmp(base);
  // The unpatched file must decode first; otherwise the refusals below would prove nothing about
  // the patched field.
  ASSERT_FALSE(Decode(good).empty());
  // Changes one little-endian field in a copy of the good file. The offsets used below are 10 for
  // the pixel offset, 14 for the header size, 18 and 22 for width and height, 26 for planes, 28
  // for bits per pixel and 30 for compression.
  auto patched = [&](std::size_t at, std::uint32_t v, int bytes = 4) {
    Bytes b = good;
    // Planes and bits per pixel are neighbouring 16-bit fields; a four-byte write at 26 would
    // overwrite both.
    if (bytes == 2)
      pictures::Put16(b, at, v);
    else
      pictures::Put32(b, at, v);
    return b;
  };
  BmpSpec pal;
  pal.width = 2;
  pal.height = 1;
  pal.bpp = 8;
  pal.palette = {K, W};
  pal.clrUsed = 2;
  pal.pixels = BmpRows(8, 2, {{0, 1}});
  const Bytes palGood = MakeBmp(pal);
  ASSERT_FALSE(Decode(palGood).empty());
  // Used with offset 46, the number of palette entries. A count of 200 is allowed for 8 bits, but
  // 200 entries of four bytes would run far past byte 62, where the pixels of this file start.
  auto palPatched = [&](std::size_t at, std::uint32_t v) {
    Bytes b = palGood;
    pictures::Put32(b, at, v);
    return b;
  };
  BmpSpec rle;
  rle.width = 2;
  rle.height = 1;
  rle.bpp = 8;
  rle.compression = kBiRle8;
  rle.palette = {K, W};
  rle.clrUsed = 2;
  auto rleFile = [&](const Bytes& code, std::int32_t height = 1) {
    BmpSpec s = rle;
    s.height = height;
    s.pixels = code;
    return MakeBmp(s);
  };
  // This is the control for the RLE cases: a run of two pixels fills the row of two, then 00 01
  // ends the picture.
  ASSERT_FALSE(Decode(rleFile(Bytes("\x02\x01\x00\x01", 4))).empty());
  BmpSpec fields;
  fields.width = 1;
  fields.bpp = 32;
  fields.compression = kBiBitfields;
  // The green mask 0xF0F0 is two groups of four bits with a gap between them, so it does not
  // describe one contiguous channel.
  fields.masks = {0x00FF0000, 0x0000F0F0, 0x000000FF};
  fields.pixels = Bytes(4, '\0');

  // In the absurd size case 60 EA is 60000 in little-endian order, so width and height together
  // claim 3,600,000,000 pixels from 24 bytes of data. Among the RLE cases, 03 01 draws three
  // pixels in a row of two, and the delta 00 02 00 05 moves up five rows in a picture of one.
  const struct {
    const char* note;
    Bytes file;
  } cases[] = {
      {"empty", Bytes()},
      {"file header only", good.substr(0, 14)},
      {"header cut", good.substr(0, 30)},
      {"pixels cut", good.substr(0, good.size() - 1)},
      {"not BM", "XY" + good.substr(2)},
      {"unknown header size", patched(14, 64)},
      {"width 0", patched(18, 0)},
      {"width negative", patched(18, 0xFFFFFFFF)},
      {"height 0", patched(22, 0)},
      {"two planes", patched(26, 2, 2)},
      {"7 bits per pixel", patched(28, 7, 2)},
      {"compression 4", patched(30, 4)},
      {"RLE8 at 24 bits", patched(30, kBiRle8)},
      {"absurd size, few bytes", patched(22, 60000).replace(18, 4, Bytes("\x60\xEA\x00\x00", 4))},
      {"width overflows the surface", patched(18, 0x7FFFFFFF)},
      {"pixel offset past the end", patched(10, static_cast<std::uint32_t>(good.size() + 10))},
      {"pixel offset inside the header", patched(10, 20)},
      {"palette larger than 8 bits allow", palPatched(46, 257)},
      {"palette larger than 2 bits allow", palPatched(46, 5).replace(28, 2, Bytes("\x02\x00", 2))},
      {"alpha bit fields at 24 bits", patched(30, kBiAlphaBitfields)},
      {"palette overlaps the pixels", palPatched(46, 200)},
      {"RLE run past the row", rleFile(Bytes("\x03\x01\x00\x01", 4))},
      {"RLE absolute run past the data", rleFile(Bytes("\x00\x04\x01\x01", 4))},
      {"RLE delta past the picture", rleFile(Bytes("\x00\x02\x00\x05\x00\x01", 6))},
      {"RLE without end and rows left", rleFile(Bytes("\x02\x01\x00\x00", 4), 2)},
      {"RLE top-down", rleFile(Bytes("\x02\x01\x00\x01", 4), -1)},
      {"RLE lines past the picture", rleFile(Bytes("\x00\x00\x00\x00\x00\x01", 6))},
      {"scattered mask bits", MakeBmp(fields)},
  };
  for (const auto& c : cases) EXPECT_TRUE(Decode(c.file).empty()) << c.note;
}

TEST(PictureFile, ReadsRegularFilesOnly) {
  pictures::TempDir dir;
  const Bytes bytes = pictures::Bmp24(2, 1, {R, B});
  const std::string good = dir.Write("a.bmp", bytes);
  const std::string empty = dir.Write("empty.bmp", Bytes());
  const std::string fifo = dir.Path("fifo.bmp");
  // Opening a FIFO for reading normally blocks until a writer appears, so a reader that did not
  // guard against this would hang the test instead of failing it.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  PictureBuffer got;
  std::size_t size = 0;
  EXPECT_TRUE(ReadPictureFile(pictures::U16(good).c_str(), got, &size));
  EXPECT_EQ(Bytes(reinterpret_cast<const char*>(got.data()), size), bytes);
  // An empty regular file is read successfully with size 0; refusing its content is left to the
  // decoder.
  EXPECT_TRUE(ReadPictureFile(pictures::U16(empty).c_str(), got, &size));
  EXPECT_EQ(size, 0u);
  const struct {
    const char* note;
    std::string path;
  } refused[] = {
      {"missing", dir.path() + "/missing.bmp"},
      {"a directory", dir.path()},
      {"a FIFO nobody writes to: refused at once, not waited on", fifo},
      {"a character device", "/dev/null"},
  };
  for (const auto& c : refused) {
    // The buffer and size are filled again before each call, so the checks below show that a
    // failed read clears what an earlier one left behind.
    ASSERT_NE(got.Reserve(3), nullptr);
    size = 3;
    EXPECT_FALSE(ReadPictureFile(pictures::U16(c.path).c_str(), got, &size)) << c.note;
    EXPECT_EQ(size, 0u) << c.note;
    EXPECT_EQ(got.data(), nullptr) << c.note << ": nothing kept";
  }
  EXPECT_FALSE(ReadPictureFile(nullptr, got, &size));
}

}  // namespace
