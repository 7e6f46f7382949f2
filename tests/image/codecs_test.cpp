// The JPEG, PNG and GIF decoders: files made by the tests decode into the sink with the expected
// size and colours; broken files fail.
#include <gtest/gtest.h>

#include <cstdlib>

#include "fixtures/picture_files.h"
#include "image/decode/decode.h"

namespace {

using pictures::Bytes;

constexpr std::uint32_t R = 0xFF0000, G = 0x00FF00, B = 0x0000FF, W = 0xFFFFFF, K = 0x000000;

// The two flags separate the stages of failure: neither is set when the header is refused, and
// created alone is set when the header was read but the pixel data failed.
struct Decoded {
  bool created = false;  // the header was read: the sink was given the size
  bool drawn = false;    // the whole picture decoded
  int width = 0, height = 0;
  std::vector<std::uint32_t> rgb;  // top-down 0xRRGGBB
};

Decoded DecodeFile(const Bytes& file) {
  const pictures::Collected c = pictures::DecodeBytes(file);
  Decoded d;
  d.created = c.begun;
  // A failed decode is recognised by its empty pixel list, so created can be true while this is
  // false.
  d.drawn = !c.rgb.empty();
  d.width = c.shape.width;
  d.height = c.shape.height;
  d.rgb = c.rgb;
  return d;
}

// Compares blue, green and red one after another, with the tolerance included: at tolerance 3,
// 0x43 matches 0x40 and 0x44 does not. The channels are cast to int before subtracting because an
// unsigned difference would wrap when b is the larger.
bool Near(std::uint32_t a, std::uint32_t b, int tolerance) {
  for (int shift = 0; shift < 24; shift += 8) {
    const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    if (d > tolerance || d < -tolerance) return false;
  }
  return true;
}

TEST(Codecs, PngColourTypesDecodeToBgrx) {
  const std::vector<png_color> palette = {{255, 0, 0}, {0, 0, 255}, {0, 0, 0}};
  // The expected colours are what remains after transparency is laid over white. Black with alpha
  // 128 keeps 127 parts of 255 white, which is 0x7F. Samples of 16 bits come down to 8, so 0x8080
  // gives 0x80 and 0x0101 gives 0x01. The palette case passes alpha for two entries out of three;
  // the third counts as opaque and stays black.
  const struct {
    const char* note;
    Bytes file;
    int width, height;
    std::vector<std::uint32_t> rgb;
  } cases[] = {
      {"RGB 8", pictures::PngRgb(3, 1, {R, G, B}), 3, 1, {R, G, B}},
      {"RGBA over white: clear, opaque, half",
       pictures::Png(3, 1, PNG_COLOR_TYPE_RGBA, 8, {0, 0, 0, 0, 0, 0, 255, 255, 0, 0, 0, 128}),
       3,
       1,
       {W, B, 0x7F7F7F}},
      {"grey 1 bit", pictures::Png(4, 1, PNG_COLOR_TYPE_GRAY, 1, {1, 0, 0, 1}), 4, 1, {W, K, K, W}},
      {"grey 16 bits", pictures::Png(2, 1, PNG_COLOR_TYPE_GRAY, 16, {0xFFFF, 0x8080}), 2, 1, {W, 0x808080}},
      {"grey and alpha", pictures::Png(2, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {0, 255, 0, 0}), 2, 1, {K, W}},
      {"RGB 16 bits", pictures::Png(1, 1, PNG_COLOR_TYPE_RGB, 16, {0xFFFF, 0, 0x0101}), 1, 1, {0xFF0001}},
      {"palette with a transparent entry",
       pictures::Png(3, 1, PNG_COLOR_TYPE_PALETTE, 8, {0, 1, 2}, false, palette, {255, 0}),
       3,
       1,
       {R, W, K}},
      {"interlaced",
       pictures::Png(3, 3, PNG_COLOR_TYPE_GRAY, 8, {0, 255, 0, 255, 0, 255, 0, 255, 0}, true),
       3,
       3,
       {K, W, K, W, K, W, K, W, K}},
  };
  for (const auto& c : cases) {
    const Decoded d = DecodeFile(c.file);
    // The assertion comes before the comparisons because width, height and pixels mean nothing for
    // a picture that was not drawn.
    ASSERT_TRUE(d.drawn) << c.note;
    EXPECT_EQ(d.width, c.width) << c.note;
    EXPECT_EQ(d.height, c.height) << c.note;
    EXPECT_EQ(d.rgb, c.rgb) << c.note;
  }
}

TEST(Codecs, JpegDecodesWithinTolerance) {
  // Four 16 x 16 quadrants of flat colour; sampled away from the edges that chroma blurs.
  std::vector<std::uint32_t> rgb(32 * 32);
  // Red is at the top left, green at the top right, blue at the bottom left and white at the
  // bottom right, so a flipped picture or swapped channels would fail the samples.
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) rgb[y * 32 + x] = y < 16 ? (x < 16 ? R : G) : (x < 16 ? B : W);
  const Decoded colour = DecodeFile(pictures::Jpeg(32, 32, rgb));
  ASSERT_TRUE(colour.drawn);
  EXPECT_EQ(colour.width, 32);
  EXPECT_EQ(colour.height, 32);
  // The samples keep at least five pixels from the borders at 16: x = 11 is the nearest.
  const struct {
    int x, y;
    std::uint32_t rgb;
  } samples[] = {{4, 4, R}, {11, 3, R}, {27, 4, G}, {4, 27, B}, {27, 27, W}};
  for (const auto& p : samples)
    EXPECT_TRUE(Near(colour.rgb[p.y * 32 + p.x], p.rgb, 24))
        << p.x << "," << p.y << ": " << std::hex << colour.rgb[p.y * 32 + p.x];

  // Neither 5 nor 3 is a multiple of the 8-pixel JPEG block, so the decoder has to cut the block
  // down to the picture. Flat grey has no colour edges to blur, which allows the much smaller
  // tolerance of 3.
  const Decoded grey = DecodeFile(pictures::Jpeg(5, 3, std::vector<std::uint32_t>(15, 0x404040), 1));
  ASSERT_TRUE(grey.drawn);
  EXPECT_EQ(grey.width, 5);
  EXPECT_EQ(grey.height, 3);
  for (std::uint32_t c : grey.rgb) EXPECT_TRUE(Near(c, 0x404040, 3)) << std::hex << c;
}

TEST(Codecs, GifFirstFrameOnItsScreen) {
  // The frame covers columns 1 and 2 of rows 1 and 2 on a 3 x 3 screen. Its indexes 0, 1, 2, 0
  // give R, B, transparent, R, so the middle row is W, R, B and the bottom row W, W, R.
  pictures::GifFrame f;
  f.left = 1;
  f.top = 1;
  f.width = 2;
  f.height = 2;
  f.transparent = 2;
  f.indexes = {0, 1, 2, 0};
  const Decoded d = DecodeFile(pictures::Gif(3, 3, {R, B, G}, f));
  ASSERT_TRUE(d.drawn);
  // On a 1 x 1 screen this frame lies wholly outside, yet the count is 2 x 2 = 4: it follows the
  // frame's size, not the visible area.
  EXPECT_EQ(pictures::DecodeBytes(pictures::Gif(1, 1, {R, B}, f)).shape.decoded, 4u)
      << "the sink hears of every pixel the frame makes the decoder work through";
  EXPECT_EQ(d.width, 3);
  EXPECT_EQ(d.height, 3);
  EXPECT_EQ(d.rgb, (std::vector<std::uint32_t>{W, W, W, W, R, B, W, W, R}))
      << "outside the frame and transparent: white";

  pictures::GifFrame off;
  // Such a frame is no error: the picture is drawn at the screen's size, 3 x 2, without any pixel
  // of the frame.
  off.left = 5;  // wholly to the right of the screen
  off.indexes = {0};
  const Decoded offScreen = DecodeFile(pictures::Gif(3, 2, {R, B}, off));
  ASSERT_TRUE(offScreen.drawn);
  EXPECT_EQ(offScreen.rgb, std::vector<std::uint32_t>(6, W)) << "a frame off the screen leaves it white";

  pictures::GifFrame il;
  il.width = 1;
  il.height = 10;
  il.interlace = true;
  // The colour depends on the display row, y % 3. An interlaced GIF stores ten rows in the order
  // 0, 8, 4, 2, 6, 1, 3, 5, 7, 9, so a decoder that ignored the flag would begin R, B, G instead
  // of R, G, B.
  for (int y = 0; y < 10; ++y) il.indexes.push_back(static_cast<std::uint8_t>(y % 3));
  const Decoded i = DecodeFile(pictures::Gif(1, 10, {R, G, B}, il));
  ASSERT_TRUE(i.drawn);
  EXPECT_EQ(i.rgb, (std::vector<std::uint32_t>{R, G, B, R, G, B, R, G, B, R})) << "interlaced rows in display order";
}

// The imaging path tells the formats by their first bytes: a bitmap by "BM" and an info header
// of a size the reader knows, whatever the file is called.
TEST(Codecs, FormatByContent) {
  using image::decode::Format;
  const Bytes bmp = pictures::Bmp24(1, 1, {R});
  pictures::BmpSpec core;
  core.headerSize = 12;
  core.pixels = Bytes(4, '\0');
  // The header size occupies bytes 14 to 17, so 18 bytes are needed to recognise a bitmap and the
  // cut at 17 leaves one too few. The text case begins with BM as well but is only ten bytes long.
  // The length 4 is passed with the header size because its zero bytes would otherwise end the
  // literal.
  const struct {
    const char* note;
    Bytes file;
    Format format;
  } cases[] = {
      {"PNG", pictures::PngRgb(1, 1, {R}), Format::kPng},
      {"JPEG", pictures::Jpeg(8, 8, std::vector<std::uint32_t>(64, R)), Format::kJpeg},
      {"GIF", pictures::Gif(1, 1, {R, B}, pictures::GifFrame{0, 0, 1, 1, false, -1, {0}}), Format::kGif},
      {"bitmap, info header", bmp, Format::kBmp},
      {"bitmap, core header", pictures::MakeBmp(core), Format::kBmp},
      {"BM and header size 64", Bytes(bmp).replace(14, 4, Bytes("\x40\0\0\0", 4)), Format::kUnknown},
      {"BM cut before the header size", bmp.substr(0, 17), Format::kUnknown},
      {"bm", "bm" + bmp.substr(2), Format::kUnknown},
      {"text", Bytes("BMP or not"), Format::kUnknown},
  };
  for (const auto& c : cases)
    EXPECT_EQ(image::decode::Sniff(reinterpret_cast<const std::uint8_t*>(c.file.data()), c.file.size()), c.format)
        << c.note;
  // No format is passed here, so this covers the way from recognising the content to the bitmap
  // reader.
  EXPECT_EQ(DecodeFile(bmp).rgb, std::vector<std::uint32_t>{R}) << "read by the bitmap reader";
}

TEST(Codecs, BrokenFilesFail) {
  const Bytes png = pictures::PngRgb(8, 8, std::vector<std::uint32_t>(64, R));
  std::vector<std::uint32_t> noise(64 * 64);
  // The product scatters neighbouring indexes over the 24 colour bits, giving noise that
  // compresses badly but is the same on each run.
  for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<std::uint32_t>(i * 2654435761u) & 0xFFFFFF;
  const Bytes jpeg = pictures::Jpeg(64, 64, noise);  // mostly scan data, so a cut lands in it
  pictures::GifFrame f;
  f.width = 8;
  f.height = 8;
  f.indexes.assign(64, 1);
  const Bytes gif = pictures::Gif(8, 8, {R, G}, f);
  Bytes pngBadCrc = png;
  // Counting from the end, the closing chunk takes 12 bytes and the checksum of the image data 4,
  // so the byte at 20 lies just before that checksum.
  pngBadCrc[png.size() - 20] ^= 0x55;  // inside the image data
  // The scan is cut in half and then closed with an end-of-image marker, so the file ends formally
  // while rows are missing.
  Bytes jpegNoData = jpeg.substr(0, jpeg.size() / 2) + Bytes("\xFF\xD9", 2);
  // The cuts decide the flag. Removing 12 bytes from the PNG takes away just its closing chunk,
  // and the header remains readable. The first 13 bytes of the GIF do contain the screen size, but
  // without a frame the file is still refused before the sink is given a size.
  const struct {
    const char* note;
    Bytes file;
    bool headerReadable;  // the factory accepts it; drawing must then fail
  } cases[] = {
      {"empty", Bytes(), false},
      {"text", Bytes("not a picture at all"), false},
      {"BM and a header size no bitmap has", pictures::Bmp24(1, 1, {R}).replace(14, 4, Bytes("\x40\0\0\0", 4)), false},
      {"PNG signature only", png.substr(0, 8), false},
      {"PNG cut in its data", png.substr(0, png.size() - 30), true},
      {"PNG with a broken checksum", pngBadCrc, true},
      {"PNG without its end", png.substr(0, png.size() - 12), true},
      {"JPEG header cut", jpeg.substr(0, 20), false},
      {"JPEG cut in its data", jpeg.substr(0, jpeg.size() - 40), true},
      {"JPEG ending early", jpegNoData, true},
      {"GIF header only", gif.substr(0, 13), false},
      {"GIF cut in its frame", gif.substr(0, gif.size() - 6), true},
  };
  for (const auto& c : cases) {
    const Decoded d = DecodeFile(c.file);
    // Checking both flags pins down the stage: a file with a readable header must fail while
    // drawing, not earlier.
    EXPECT_EQ(d.created, c.headerReadable) << c.note;
    EXPECT_FALSE(d.drawn) << c.note;
  }
}

}  // namespace
