// Packing, run-length code and the raster commands byte for byte, and the error diffusion against
// a reference written from the rules.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "fixtures/fake_printer.h"
#include "fixtures/picture_files.h"
#include "image/dither.h"
#include "image/loading.h"
#include "image/packing.h"
#include "kvrsdk.h"
#include "platform/device.h"
#include "platform/seams.h"
#include "printer/context.h"

namespace {

using testing_support::Hex;

// A picture of 0xXXRRGGBB pixels, as a decoder hands them over.
class Picture {
 public:
  Picture(int w, int h, std::uint32_t fill = 0xFFFFFFFF) : w_(w), h_(h), px_(static_cast<std::size_t>(w) * h, fill) {}
  void Set(int x, int y, std::uint32_t v) { px_[static_cast<std::size_t>(y) * w_ + x] = v; }
  std::uint32_t Get(int x, int y) const { return px_[static_cast<std::size_t>(y) * w_ + x]; }
  int width() const { return w_; }
  int height() const { return h_; }
  const std::uint32_t* Row(int y) const { return px_.data() + static_cast<std::size_t>(y) * w_; }

 private:
  int w_, h_;
  std::vector<std::uint32_t> px_;
};

// The picture through the raster road: in rows top row first, or out of order (every pixel on its
// own, bottom row first), as the decoders give them.
std::int32_t Print(KVRSDK& ctx, const Picture& p, bool dither, bool compress, std::uint16_t x = 0, std::uint16_t y = 0,
                   bool inOrder = true, PictureKernels kernels = PictureKernels::kFast) {
  RasterPrinter printer(x, y, dither, compress, nullptr, kernels);
  image::decode::Shape shape;
  shape.width = shape.regionWidth = p.width();
  shape.height = shape.regionHeight = p.height();
  shape.inOrder = inOrder;
  if (!printer.Begin(shape)) return KVR_E_PICTURE;
  for (int r = 0; r < p.height(); ++r) {
    if (inOrder) {
      printer.PutRow(p.Row(r));
      continue;
    }
    const int row = p.height() - 1 - r;
    for (int c = 0; c < p.width(); ++c) printer.PutPixels(row, c, 1, p.Row(row) + c, 1);
  }
  return printer.Send(ctx);
}

// A connection whose device is a pseudo-terminal; the test reads back what was written from its
// other side.
class RasterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(grantpt(master_), 0);
    ASSERT_EQ(unlockpt(master_), 0);
    const std::string path = std::string(ptsname(master_)) + ":";
    const std::u16string dev(path.begin(), path.end());
    const plat::HANDLE port = plat::CreateFileW(dev.c_str(), plat::GENERIC_READ | plat::GENERIC_WRITE, 0, nullptr,
                                                plat::OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(port, plat::INVALID_HANDLE_VALUE);
    ctx_.m_link = MakeDeviceLink(port);
    // Raw, so that every byte arrives as written.
    plat::DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    ASSERT_TRUE(plat::GetCommState(port, &dcb));
    dcb.BaudRate = 115200;
    dcb.ByteSize = 8;
    ASSERT_TRUE(plat::SetCommState(port, &dcb));
    ctx_.m_nPortType = kPortDevice;
  }
  void TearDown() override {
    plat::test::SetFaultHook(nullptr, nullptr);
    ctx_.m_link.reset();
    if (master_ >= 0) close(master_);
  }
  // Everything written so far: what has arrived, once nothing more comes for a moment.
  std::string Written() {
    char buf[65536];
    for (;;) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) break;
      const ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) break;
      written_.append(buf, static_cast<std::size_t>(n));
    }
    return written_;
  }
  KVRSDK ctx_;
  int master_ = -1;
  std::string written_;
};

constexpr std::uint32_t kWhite = 0xFFFFFFFF, kBlack = 0xFF000000;

std::string B(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s += static_cast<char>(b);
  return s;
}

TEST_F(RasterTest, CommandsByteForByte) {
  const struct {
    const char* note;
    int w, h;
    std::vector<std::uint32_t> pixels;  // empty: all white
    bool compress;
    std::uint16_t x, y;
    std::string expected;
  } cases[] = {
      {"1 wide: bit 7", 1, 1, {kBlack}, false, 0, 0, B({'L', 'D', 0, 0, 0, 0, 1, 0, 1, 0, 0x80, 0x0D})},
      {"8 wide: one byte, leftmost pixel highest",
       8,
       1,
       {kBlack, kWhite, kBlack, kWhite, kBlack, kWhite, kBlack, kWhite},
       false,
       0,
       0,
       B({'L', 'D', 0, 0, 0, 0, 1, 0, 1, 0, 0xAA, 0x0D})},
      {"9 wide: two bytes, the rest zero", 9, 1, std::vector<std::uint32_t>(9, kBlack), false, 0, 0,
       B({'L', 'D', 0, 0, 0, 0, 2, 0, 1, 0, 0xFF, 0x80, 0x0D})},
      {"white 16 x 2 plain", 16, 2, {}, false, 0, 0, B({'L', 'D', 0, 0, 0, 0, 2, 0, 2, 0, 0, 0, 0, 0, 0x0D})},
      {"white 16 x 2 compressed", 16, 2, {}, true, 0, 0, B({'L', 'C', 'R', 0, 0, 0, 0, 0, 2, 0, 2, 0, 0, 4, 0x0D})},
      {"black rows: one run across the row end", 16, 2, std::vector<std::uint32_t>(32, kBlack), true, 0, 0,
       B({'L', 'C', 'R', 0, 0, 0, 0, 0, 2, 0, 2, 0, 0xFF, 4, 0x0D})},
      {"x 300, y 65535", 1, 1, {kWhite}, false, 300, 65535, B({'L', 'D', 0x2C, 0x01, 0xFF, 0xFF, 1, 0, 1, 0, 0, 0x0D})},
      {"x 65535, y 258, compressed",
       1,
       1,
       {kWhite},
       true,
       65535,
       258,
       B({'L', 'C', 'R', 0, 0xFF, 0xFF, 0x02, 0x01, 1, 0, 1, 0, 0, 1, 0x0D})},
      {"grey 254 and one channel off white print; the fourth byte does not",
       4,
       1,
       {0xFFFEFEFE, 0xFFFFFFFE, 0x00FFFFFF, 0xFEFFFFFF},
       false,
       0,
       0,
       B({'L', 'D', 0, 0, 0, 0, 1, 0, 1, 0, 0xC0, 0x0D})},
  };
  for (const auto& c : cases) {
    Picture p(c.w, c.h);
    for (std::size_t i = 0; i < c.pixels.size(); ++i)
      p.Set(static_cast<int>(i) % c.w, static_cast<int>(i) / c.w, c.pixels[i]);
    for (bool inOrder : {true, false}) {
      const std::size_t before = Written().size();
      EXPECT_EQ(Print(ctx_, p, false, c.compress, c.x, c.y, inOrder), 0) << c.note;
      EXPECT_EQ(Hex(Written().substr(before)), Hex(c.expected)) << c.note << (inOrder ? "" : ", out of order");
    }
  }
}

TEST(RunLengthCode, Table) {
  const struct {
    const char* note;
    std::string raster, expected;
  } cases[] = {
      {"other bytes pass unchanged", B({0xAA, 0x01, 0xFE}), B({0xAA, 0x01, 0xFE})},
      {"a single 0xFF", B({0xFF}), B({0xFF, 0x01})},
      {"a single zero between others", B({0x11, 0x00, 0x22}), B({0x11, 0x00, 0x01, 0x22})},
      {"255 zeros: one run", std::string(255, '\0'), B({0x00, 0xFF})},
      {"256 zeros", std::string(256, '\0'), B({0x00, 0xFF, 0x00, 0x01})},
      {"300 zeros", std::string(300, '\0'), B({0x00, 0xFF, 0x00, 0x2D})},
      {"zeros then 0xFF: two runs", B({0, 0, 0xFF, 0xFF, 0xFF}), B({0x00, 0x02, 0xFF, 0x03})},
      {"alternating doubles", B({0, 0xFF, 0, 0xFF}), B({0, 1, 0xFF, 1, 0, 1, 0xFF, 1})},
      {"empty", "", ""},
  };
  KVRSDK ctx;
  for (const auto& c : cases) {
    std::vector<std::uint8_t> out(3 + 2 * c.raster.size(), 0xEE);
    out[0] = 'p';
    std::size_t length = 1;
    bmRLEEncode(ctx, out.data(), &length, reinterpret_cast<const std::uint8_t*>(c.raster.data()),
                static_cast<std::uint32_t>(c.raster.size()));
    const std::string got(reinterpret_cast<const char*>(out.data()), length);
    EXPECT_EQ(Hex(got), Hex("p" + c.expected)) << c.note;
    EXPECT_EQ(out[length], 0xEE) << c.note << ": nothing written past the code";
  }
}

// The code of a raster given in pieces (rows, and runs of zeros for white rows) is the code of the
// whole raster: runs go on across pieces, and stop at 255 wherever that falls.
TEST(RunLengthCode, PiecesCodeAsOneStream) {
  std::uint32_t seed = 3;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
  for (int round = 0; round < 200; ++round) {
    std::string raster;
    std::vector<std::pair<std::size_t, bool>> pieces;  // length, given as zeros
    const int count = 1 + static_cast<int>(next() >> 28);
    for (int k = 0; k < count; ++k) {
      const std::size_t n = (next() >> 16) % 600;
      const bool zeros = (next() >> 30) == 0;
      const std::uint32_t kind = next() >> 29;
      for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t r = next() >> 24;
        // long runs of 0x00 or 0xFF with a few other bytes between them
        raster += zeros ? '\0' : static_cast<char>(kind < 3 ? 0x00 : kind < 6 ? 0xFF : (r < 200 ? 0xFF : r));
      }
      pieces.emplace_back(n, zeros);
    }
    KVRSDK ctx;
    std::vector<std::uint8_t> whole(2 * raster.size() + 1), pieced(2 * raster.size() + 1, 0xEE);
    std::size_t length = 0;
    bmRLEEncode(ctx, whole.data(), &length, reinterpret_cast<const std::uint8_t*>(raster.data()),
                static_cast<std::uint32_t>(raster.size()));
    RunLengthCoder coder(pieced.data(), 0);
    std::size_t at = 0;
    for (const auto& [n, zeros] : pieces) {
      if (zeros)
        coder.PutZeros(n);
      else
        coder.Put(reinterpret_cast<const std::uint8_t*>(raster.data()) + at, n);
      at += n;
    }
    coder.Finish();
    ASSERT_EQ(coder.length(), length) << "round " << round;
    ASSERT_EQ(std::string(pieced.begin(), pieced.begin() + length), std::string(whole.begin(), whole.begin() + length))
        << "round " << round;
  }
}

// The diffusion as the rules state it, on a plain array of grey values.
std::vector<int> ReferenceDither(int w, int h, const std::vector<std::uint32_t>& pixels) {
  std::vector<int> g(static_cast<std::size_t>(w) * h);
  for (std::size_t i = 0; i < g.size(); ++i) {
    int sum = 0;
    for (int shift = 0; shift < 24; shift += 8)
      sum += std::min(255, static_cast<int>((pixels[i] >> shift) & 0xFF) + 38);
    g[i] = static_cast<int>(std::lround(sum / 3.0));
  }
  std::vector<int> out(g.size());
  for (int i = 0; i < h; ++i) {
    for (int j = 0; j < w; ++j) {
      const int old = g[static_cast<std::size_t>(i) * w + j];
      const int nw = old >= 128 ? 255 : 0;
      const int err = old - nw;
      auto give = [&](int ii, int jj, int k) {
        if (ii < 0 || ii >= h || jj < 0 || jj >= w) return;
        int& b = g[static_cast<std::size_t>(ii) * w + jj];
        b = std::clamp(static_cast<int>(std::floor((16.0 * b + k * err + 8) / 16.0)), 0, 255);
      };
      give(i, j + 1, 7);
      give(i + 1, j - 1, 3);
      give(i + 1, j, 5);
      give(i + 1, j + 1, 1);
      out[static_cast<std::size_t>(i) * w + j] = nw;
    }
  }
  return out;
}

// The finished rows of a diffusion, collected.
struct Rows final : RowConsumer {
  explicit Rows(int w) : width(w) {}
  void TakeRow(const std::uint8_t* row) override { bytes.insert(bytes.end(), row, row + width); }
  int width;
  std::vector<std::uint8_t> bytes;
};

// The diffusion of the picture with the given kernels; perPixel feeds it through the one-pixel
// brighten and grey of out-of-order pictures instead of the row kernel.
std::vector<std::uint8_t> DitherRows(const Picture& p, PictureKernels k, bool perPixel) {
  Rows rows(p.width());
  Ditherer d(k);
  EXPECT_TRUE(d.Start(p.width(), p.height(), &rows));
  for (int y = 0; y < p.height(); ++y) {
    std::int16_t* v = d.NextRow();
    if (perPixel) {
      for (int x = 0; x < p.width(); ++x) v[x] = BrightGrey(p.Get(x, y));
    } else {
      BrightGreyRow(p.Row(y), p.width(), v, k);
    }
    d.Push();
  }
  return rows.bytes;
}

// The raster a command carries: bit per pixel, true where it prints.
std::vector<bool> RasterBits(const std::string& command, bool compress, int w, int h) {
  const std::size_t bpr = RasterBytesPerRow(static_cast<std::size_t>(w));
  std::string raster;
  const std::string code = command.substr(compress ? 12 : 10, command.size() - (compress ? 13 : 11));
  if (!compress) {
    raster = code;
  } else {
    for (std::size_t i = 0; i < code.size(); ++i) {
      const char c = code[i];
      if (c == 0 || c == '\xFF')
        raster.append(static_cast<unsigned char>(code[++i]), c);
      else
        raster += c;
    }
  }
  EXPECT_EQ(raster.size(), bpr * h);
  std::vector<bool> bits;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      bits.push_back((static_cast<unsigned char>(raster[y * bpr + x / 8]) >> (7 - x % 8)) & 1);
  return bits;
}

TEST_F(RasterTest, DiffusionMatchesTheRules) {
  std::uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
  const struct { int w, h; } sizes[] = {{1, 1}, {1, 9}, {9, 1}, {2, 2}, {13, 5}, {64, 33}};
  for (const auto& s : sizes) {
    for (int round = 0; round < 3; ++round) {
      Picture p(s.w, s.h);
      std::vector<std::uint32_t> px;
      for (int i = 0; i < s.w * s.h; ++i) {
        // Mostly mid greys, where rounding and clamping decide, plus the extremes.
        std::uint32_t v = next() >> 8;
        if (round == 1) v = (v & 0xFF) * 0x010101u;
        if (round == 2) v = (v & 1) ? 0xFFFFFF : (v & 2 ? 0 : 0x5A5A5A + (v & 0x0F0F0F));
        px.push_back(v & 0xFFFFFF);
        p.Set(i % s.w, i / s.w, (v & 0xFFFFFF) | 0x7F000000);
      }
      const std::vector<int> want = ReferenceDither(s.w, s.h, px);
      for (bool compress : {false, true}) {
        for (bool inOrder : {true, false}) {
          const std::size_t before = Written().size();
          ASSERT_EQ(Print(ctx_, p, true, compress, 0, 0, inOrder), 0);
          const std::vector<bool> bits = RasterBits(Written().substr(before), compress, s.w, s.h);
          for (int i = 0; i < s.w * s.h; ++i)
            ASSERT_EQ(bits[i], want[i] == 0) << s.w << "x" << s.h << " round " << round << " pixel " << i
                                             << (compress ? " LCR" : " LD") << (inOrder ? "" : " out of order");
        }
      }
    }
  }
}

// The diffusion straight on rows, both kernels, at widths and heights around the steps the fast
// code takes (whole vectors, chunks of columns, rows in flight): every result against the rules.
TEST(DitherStages, MatchTheRulesAtEveryShape) {
  const struct {
    int w, h;
  } shapes[] = {{1, 1},  {2, 1},  {3, 1},  {17, 1},  {1, 2},   {2, 2},    {3, 2},    {17, 2},    {1, 40},
                {2, 23}, {3, 31}, {15, 9}, {16, 17}, {33, 20}, {127, 19}, {600, 31}, {1024, 40}, {1041, 37}};
  std::uint32_t seed = 99;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
  for (const auto& s : shapes) {
    const std::size_t n = static_cast<std::size_t>(s.w) * s.h;
    std::vector<std::uint32_t> px(n);
    Picture p(s.w, s.h);
    for (std::size_t i = 0; i < n; ++i) {
      // Smooth grey with noise, where the shares decide, and bands of the extremes, where the
      // clamps do; the fourth byte varies and must not matter.
      const int x = static_cast<int>(i % s.w), y = static_cast<int>(i / s.w);
      const std::uint32_t r = next() >> 8;
      int g = (x * 7 + y * 3) % 256 + static_cast<int>(r & 15) - 8;
      if ((x / 5 + y / 3) % 7 == 0) g = (r & 32) ? 255 : 0;
      g = std::clamp(g, 0, 255);
      px[i] = (r & 0xFF000000u) | (static_cast<std::uint32_t>(g) * 0x010101u ^ ((r >> 4) & 0x030303u));
      p.Set(x, y, px[i]);
    }
    const std::vector<int> want = ReferenceDither(s.w, s.h, px);
    for (PictureKernels k : {PictureKernels::kFast, PictureKernels::kPortable}) {
      for (bool perPixel : {false, true}) {
        const std::string note = std::to_string(s.w) + "x" + std::to_string(s.h) +
                                 (k == PictureKernels::kFast ? " fast" : " portable") +
                                 (perPixel ? " per pixel" : " rows");
        const std::vector<std::uint8_t> got = DitherRows(p, k, perPixel);
        ASSERT_EQ(got.size(), n) << note;
        for (std::size_t i = 0; i < n; ++i)
          ASSERT_EQ(got[i], want[i]) << note << ": pixel " << i % s.w << "," << i / s.w;
      }
    }
  }
}

// Each set of kernels this machine runs, not only the one kFast picks: brighten and grey, the
// diffusion and the packing against the rules, at shapes around a vector, a chunk of 16 columns,
// the 16 rows side by side and the lag between rows.
TEST(DitherStages, EveryKernelTheMachineRunsMatchesTheRules) {
  const struct { int w, h; } shapes[] = {{1, 1}, {15, 3}, {17, 18}, {31, 2}, {255, 20}, {257, 35}, {1100, 21}};
  std::uint32_t seed = 41;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
  for (PictureKernels k : {PictureKernels::kPortable, PictureKernels::kSse2, PictureKernels::kAvx2}) {
    if (!KernelsRunHere(k)) continue;
    const std::string kernel = k == PictureKernels::kPortable ? "portable"
                               : k == PictureKernels::kSse2   ? "sse2"
                                                              : "avx2";
    for (const auto& s : shapes) {
      Picture p(s.w, s.h);
      std::vector<std::uint32_t> px;
      for (int y = 0; y < s.h; ++y)
        for (int x = 0; x < s.w; ++x) {
          // Every channel on its own (brighten saturates some), greys near the threshold, and
          // white and black, where the clamps decide.
          const std::uint32_t r = next();
          std::uint32_t v = r >> 8;
          if ((r & 3) == 0) v = ((x + y) % 40 + 108) * 0x010101u;
          if ((r & 7) == 1) v = (r & 8) ? 0xFFFFFF : 0;
          px.push_back(v);
          p.Set(x, y, v | (r << 24));
        }
      const std::string note = kernel + " " + std::to_string(s.w) + "x" + std::to_string(s.h);
      std::vector<std::int16_t> grey(static_cast<std::size_t>(s.w));
      BrightGreyRow(p.Row(s.h - 1), s.w, grey.data(), k);
      for (int x = 0; x < s.w; ++x) ASSERT_EQ(grey[x], BrightGrey(p.Get(x, s.h - 1))) << note << " column " << x;
      const std::vector<int> want = ReferenceDither(s.w, s.h, px);
      const std::vector<std::uint8_t> got = DitherRows(p, k, false);
      ASSERT_EQ(got.size(), want.size()) << note;
      for (std::size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], want[i]) << note << ": pixel " << i;
      const std::size_t bpr = RasterBytesPerRow(static_cast<std::size_t>(s.w));
      std::vector<std::uint8_t> packed(bpr + 1, 0xEE);
      PackRow(got.data(), s.w, packed.data(), k);
      for (int x = 0; x < s.w; ++x)
        ASSERT_EQ((packed[x / 8] >> (7 - x % 8)) & 1, got[x] == 0 ? 1 : 0) << note << " packed column " << x;
      EXPECT_EQ(packed[bpr], 0xEE) << note;
    }
  }
}

// A diffusion run in two parts, the second given the errors the first left, is one diffusion.
TEST(DitherStages, ARunGoesOnFromTheErrorsLeftAbove) {
  const int w = 45, h = 30, split = 11;
  Picture p(w, h);
  std::uint32_t seed = 5;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) p.Set(x, y, ((seed = seed * 1103515245u + 12345u) >> 8) & 0xFFFFFF);
  for (PictureKernels k : {PictureKernels::kFast, PictureKernels::kPortable}) {
    const std::vector<std::uint8_t> whole = DitherRows(p, k, false);
    Rows rows(w);
    Ditherer d(k);
    ASSERT_TRUE(d.Start(w, split, &rows));
    for (int y = 0; y < split; ++y) {
      BrightGreyRow(p.Row(y), w, d.NextRow(), k);
      d.Push();
    }
    EXPECT_FALSE(d.LastErrorsZero());
    const std::vector<std::int16_t> above(d.LastErrors(), d.LastErrors() + w);
    ASSERT_TRUE(d.Start(w, h - split, &rows, above.data()));
    for (int y = split; y < h; ++y) {
      BrightGreyRow(p.Row(y), w, d.NextRow(), k);
      d.Push();
    }
    EXPECT_EQ(rows.bytes, whole) << (k == PictureKernels::kFast ? "fast" : "portable");
  }
}

TEST(DitherStages, NoScratchNoDiffusion) {
  plat::test::SetFaultHook(
      [](plat::test::Op op, std::size_t, void*) -> plat::test::Fault {
        return op == plat::test::Op::kAllocate ? plat::test::kFail : plat::test::kPass;
      },
      nullptr);
  Rows rows(20);
  for (PictureKernels k : {PictureKernels::kFast, PictureKernels::kPortable}) {
    Ditherer d(k);
    EXPECT_FALSE(d.Start(20, 3, &rows));
  }
  plat::test::SetFaultHook(nullptr, nullptr);
  EXPECT_TRUE(rows.bytes.empty());
}

// The threshold and the packing, both kernels, at widths around whole vectors and bytes, against
// the rule: a bit prints unless blue, green and red are all 255, leftmost pixel in bit 7, rows
// start on a byte.
TEST(PackStages, MatchTheRuleAtEveryWidth) {
  std::uint32_t seed = 7;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
  for (int w : {1, 2, 3, 7, 8, 9, 15, 16, 17, 31, 32, 33, 100}) {
    const int h = 3;
    std::vector<std::uint32_t> px(static_cast<std::size_t>(w) * h);
    for (auto& p : px) {
      const std::uint32_t r = next();
      // mostly white or one channel just below it; the fourth byte is anything
      p = (r & 0xFF000000u) | 0xFFFFFFu;
      if (r & 0x100) p &= ~(0xFEu << (8 * ((r >> 9) % 3)));  // one channel at 1 or 0x01
      if ((r & 0xE00) == 0) p &= 0xFF000000u;
    }
    const std::size_t bpr = RasterBytesPerRow(static_cast<std::size_t>(w));
    std::vector<std::uint8_t> want(bpr * h, 0);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if ((px[static_cast<std::size_t>(y) * w + x] & 0xFFFFFF) != 0xFFFFFF)
          want[y * bpr + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    for (PictureKernels k : {PictureKernels::kFast, PictureKernels::kPortable}) {
      std::vector<std::uint8_t> got(bpr * h + 1, 0xEE);
      std::vector<std::uint8_t> row(static_cast<std::size_t>(w) + 1, 0xEE);
      for (int y = 0; y < h; ++y) {
        ThresholdRow(px.data() + static_cast<std::size_t>(y) * w, w, row.data(), k);
        ASSERT_EQ(row.back(), 0xEE) << "threshold wrote past the row";
        PackRow(row.data(), w, got.data() + y * bpr, k);
      }
      const std::string note = "width " + std::to_string(w) + (k == PictureKernels::kFast ? " fast" : " portable");
      EXPECT_EQ(Hex(std::string(got.begin(), got.end() - 1)), Hex(std::string(want.begin(), want.end()))) << note;
      EXPECT_EQ(got.back(), 0xEE) << note << ": nothing written past the raster";
    }
  }
}

TEST_F(RasterTest, DitheredWhiteStaysWhiteAndBlackIsNotSolid) {
  for (PictureKernels k : {PictureKernels::kFast, PictureKernels::kPortable}) {
    const std::vector<std::uint8_t> white = DitherRows(Picture(40, 40, kWhite), k, false);
    ASSERT_EQ(white, std::vector<std::uint8_t>(40 * 40, 255));
    const std::vector<std::uint8_t> black = DitherRows(Picture(100, 100, kBlack), k, false);
    const auto printed = std::count(black.begin(), black.end(), 0);
    EXPECT_GT(printed, 8000);
    EXPECT_LT(printed, 9000) << "brightened to 38, about 15 per cent stays white";
  }
  EXPECT_EQ(Written(), "") << "dithering alone sends nothing";
}

TEST_F(RasterTest, ShortWriteIsReportedAndNotRepeated) {
  plat::test::SetFaultHook(
      [](plat::test::Op op, std::size_t, void*) -> plat::test::Fault {
        return op == plat::test::Op::kWriteFile ? plat::test::kFail : plat::test::kPass;
      },
      nullptr);
  Picture p(2000, 1, kBlack);                             // a device that refuses every write
  for (int x = 1; x < 2000; x += 2) p.Set(x, 0, kWhite);  // 0xAA bytes, which the code keeps as they are
  EXPECT_EQ(Print(ctx_, p, false, false), KVR_E_WRITE);
  EXPECT_EQ(Print(ctx_, p, false, true), KVR_E_WRITE);
}

TEST_F(RasterTest, PicturesThatCannotBeCommandsSendNothing) {
  // Every allocation of the raster road refused in turn: the command, the scratch rows, the
  // diffusion's rows, the picture of an out-of-order file.
  Picture p(64, 2, kBlack);
  for (bool dither : {false, true}) {
    for (bool compress : {false, true}) {
      for (bool inOrder : {true, false}) {
        for (int allowed = 0;; ++allowed) {
          const std::size_t before = Written().size();
          std::int32_t result = 0;
          bool refused = false;
          {
            pictures::AllocationRefusal refusal(allowed);
            result = Print(ctx_, p, dither, compress, 0, 0, inOrder);
            refused = refusal.refused();
          }
          if (!refused) {  // nothing was refused: the picture went out
            EXPECT_EQ(result, 0);
            EXPECT_GE(allowed, 2) << "at least the command and the rows";
            break;
          }
          EXPECT_EQ(result, KVR_E_PICTURE) << "allocation " << allowed << " refused";
          EXPECT_EQ(Written().size(), before) << "allocation " << allowed << " refused: nothing sent";
        }
      }
    }
  }

  // The 16-bit fields hold at most 65535 rows and 65535 bytes per row.
  const std::size_t before = Written().size();
  Picture tall(1, 65536);
  Picture wide(65535 * 8 + 1, 1);
  EXPECT_EQ(Print(ctx_, tall, false, false), KVR_E_PICTURE);
  EXPECT_EQ(Print(ctx_, wide, false, true), KVR_E_PICTURE);
  EXPECT_EQ(Written().size(), before);

  // A decoder that would work through more than the pixel limit (a GIF frame far larger than its
  // small screen) is stopped before it starts, however small the printed picture.
  for (unsigned long long decoded : {kMaxPicturePixels, kMaxPicturePixels + 1}) {
    RasterPrinter printer(0, 0, false, false);
    image::decode::Shape shape;
    shape.width = shape.regionWidth = shape.height = shape.regionHeight = 1;
    shape.decoded = decoded;
    EXPECT_EQ(printer.Begin(shape), decoded <= kMaxPicturePixels) << decoded;
  }
}

// A dithered picture whose rows arrive out of order waits whole at a byte a pixel: a region past
// kMaxWaitingGreyPixels is refused before any memory is asked for. Without diffusion, or with rows
// in order, the picture limit holds.
TEST(RasterPrinterLimits, WaitingGreyRegionsHaveTheirOwnLimit) {
  int asked = 0;
  plat::test::SetFaultHook(
      [](plat::test::Op op, std::size_t, void* user) -> plat::test::Fault {
        if (op != plat::test::Op::kAllocate) return plat::test::kPass;
        ++*static_cast<int*>(user);
        return plat::test::kFail;
      },
      &asked);
  const struct {
    const char* note;
    int width, height, regionHeight;
    bool dither, inOrder;
    bool sized;  // passed the size checks, so asked for memory
  } cases[] = {
      {"dithered, out of order, at the limit", 16384, 8192, 8192, true, false, true},
      {"dithered, out of order, one row more", 16384, 8193, 8193, true, false, false},
      {"dithered, out of order, a region at the limit on a larger picture", 16384, 16384, 8192, true, false, true},
      {"plain, out of order, at the picture limit", 16384, 16384, 16384, false, false, true},
      {"dithered, in order, at the picture limit", 16384, 16384, 16384, true, true, true},
  };
  for (const auto& c : cases) {
    asked = 0;
    RasterPrinter printer(0, 0, c.dither, false);
    image::decode::Shape shape;
    shape.width = shape.regionWidth = c.width;
    shape.height = c.height;
    shape.regionHeight = c.regionHeight;
    shape.inOrder = c.inOrder;
    EXPECT_FALSE(printer.Begin(shape)) << c.note << ": every allocation refused";
    EXPECT_EQ(asked > 0, c.sized) << c.note;
  }
  plat::test::SetFaultHook(nullptr, nullptr);
}

}  // namespace
