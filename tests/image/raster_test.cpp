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

#include "image/raster.h"
#include "platform/device.h"
#include "platform/gdi.h"
#include "platform/seams.h"
#include "printer/context.h"
#include "support/fake_printer.h"

namespace {

using testing_support::Hex;

// A picture in a memory DC, as the loaders leave it, with its top-down 32-bit header.
class Picture {
 public:
  Picture(int w, int h, std::uint32_t fill = 0xFFFFFFFF) : w_(w), h_(h) {
    bmp_ = plat::gdi::NewBitmap(w, h, false);
    dc_ = plat::CreateCompatibleDC(nullptr);
    old_ = plat::SelectObject(dc_, bmp_);
    for (int i = 0; i < w * h; ++i) Set(i % w, i / w, fill);
    info_.bmiHeader.biSize = 40;
    info_.bmiHeader.biWidth = w;
    info_.bmiHeader.biHeight = -h;
    info_.bmiHeader.biPlanes = 1;
    info_.bmiHeader.biBitCount = 32;
  }
  ~Picture() {
    plat::SelectObject(dc_, old_);
    plat::DeleteDC(dc_);
    plat::DeleteObject(bmp_);
  }
  // 0xXXRRGGBB, as the surface stores it
  void Set(int x, int y, std::uint32_t v) { std::memcpy(Bits() + 4 * (static_cast<std::size_t>(y) * w_ + x), &v, 4); }
  std::uint32_t Get(int x, int y) const {
    std::uint32_t v;
    std::memcpy(&v, Bits() + 4 * (static_cast<std::size_t>(y) * w_ + x), 4);
    return v;
  }
  std::uint8_t* Bits() const { return plat::gdi::BitmapBits(bmp_); }
  plat::HDC dc() const { return dc_; }
  const plat::BITMAPINFO* info() const { return &info_; }

 private:
  int w_, h_;
  plat::HBITMAP bmp_;
  plat::HDC dc_;
  plat::HGDIOBJ old_;
  plat::BITMAPINFO info_{};
};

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
    ctx_.m_hPort = plat::CreateFileW(dev.c_str(), plat::GENERIC_READ | plat::GENERIC_WRITE, 0, nullptr,
                                     plat::OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(ctx_.m_hPort, plat::INVALID_HANDLE_VALUE);
    // Raw, so that every byte arrives as written.
    plat::DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    ASSERT_TRUE(plat::GetCommState(ctx_.m_hPort, &dcb));
    dcb.BaudRate = 115200;
    dcb.ByteSize = 8;
    ASSERT_TRUE(plat::SetCommState(ctx_.m_hPort, &dcb));
    ctx_.m_nPortType = kPortDevice;
    live_ = plat::test::LiveGdiObjects();
  }
  void TearDown() override {
    plat::test::SetPictureFaultHook(nullptr, nullptr);
    plat::test::SetFaultHook(nullptr, nullptr);
    plat::CloseHandle(ctx_.m_hPort);
    if (master_ >= 0) close(master_);
    EXPECT_EQ(plat::test::LiveGdiObjects(), live_) << "every bitmap and DC released";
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
  int live_ = 0;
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
    std::int32_t x, y;
    std::string expected;
  } cases[] = {
      {"1 wide: bit 7", 1, 1, {kBlack}, false, 0, 0, B({'L', 'D', 0, 0, 0, 0, 1, 0, 1, 0, 0x80, 0x0D})},
      {"8 wide: one byte, leftmost pixel highest", 8, 1,
       {kBlack, kWhite, kBlack, kWhite, kBlack, kWhite, kBlack, kWhite}, false, 0, 0,
       B({'L', 'D', 0, 0, 0, 0, 1, 0, 1, 0, 0xAA, 0x0D})},
      {"9 wide: two bytes, the rest zero", 9, 1, std::vector<std::uint32_t>(9, kBlack), false, 0, 0,
       B({'L', 'D', 0, 0, 0, 0, 2, 0, 1, 0, 0xFF, 0x80, 0x0D})},
      {"white 16 x 2 plain", 16, 2, {}, false, 0, 0, B({'L', 'D', 0, 0, 0, 0, 2, 0, 2, 0, 0, 0, 0, 0, 0x0D})},
      {"white 16 x 2 compressed", 16, 2, {}, true, 0, 0, B({'L', 'C', 'R', 0, 0, 0, 0, 0, 2, 0, 2, 0, 0, 4, 0x0D})},
      {"black rows: one run across the row end", 16, 2, std::vector<std::uint32_t>(32, kBlack), true, 0, 0,
       B({'L', 'C', 'R', 0, 0, 0, 0, 0, 2, 0, 2, 0, 0xFF, 4, 0x0D})},
      {"x 300, y -1", 1, 1, {kWhite}, false, 300, -1, B({'L', 'D', 0x2C, 0x01, 0xFF, 0x00, 1, 0, 1, 0, 0, 0x0D})},
      {"x -300 (remainder and quotient toward zero)", 1, 1, {kWhite}, true, -300, 65536 + 2,
       B({'L', 'C', 'R', 0, 0xD4, 0xFF, 0x02, 0x00, 1, 0, 1, 0, 0, 1, 0x0D})},
      {"grey 254 and one channel off white print; the fourth byte does not", 4, 1,
       {0xFFFEFEFE, 0xFFFFFFFE, 0x00FFFFFF, 0xFEFFFFFF}, false, 0, 0,
       B({'L', 'D', 0, 0, 0, 0, 1, 0, 1, 0, 0xC0, 0x0D})},
  };
  for (const auto& c : cases) {
    const std::size_t before = Written().size();
    Picture p(c.w, c.h);
    for (std::size_t i = 0; i < c.pixels.size(); ++i) p.Set(static_cast<int>(i) % c.w, static_cast<int>(i) / c.w, c.pixels[i]);
    const std::int32_t r = c.compress ? bmRLE(ctx_, p.dc(), p.info(), c.x, c.y) : bmRaster(ctx_, p.dc(), p.info(), c.x, c.y);
    EXPECT_EQ(r, 0) << c.note;
    EXPECT_EQ(Hex(Written().substr(before)), Hex(c.expected)) << c.note;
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

// The diffusion as the rules state it, on a plain array of grey values.
std::vector<int> ReferenceDither(int w, int h, const std::vector<std::uint32_t>& pixels) {
  std::vector<int> g(static_cast<std::size_t>(w) * h);
  for (std::size_t i = 0; i < g.size(); ++i) {
    int sum = 0;
    for (int shift = 0; shift < 24; shift += 8) sum += std::min(255, static_cast<int>((pixels[i] >> shift) & 0xFF) + 38);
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

TEST_F(RasterTest, DiffusionMatchesTheRules) {
  std::uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
  const struct {
    int w, h;
  } sizes[] = {{1, 1}, {1, 9}, {9, 1}, {2, 2}, {13, 5}, {64, 33}};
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
      ASSERT_EQ(bmImageProcessing(ctx_, p.dc(), p.info()), 0);
      const std::vector<int> want = ReferenceDither(s.w, s.h, px);
      for (int i = 0; i < s.w * s.h; ++i) {
        const std::uint32_t got = p.Get(i % s.w, i / s.w) & 0xFFFFFF;
        ASSERT_EQ(got, static_cast<std::uint32_t>(want[i]) * 0x010101u)
            << s.w << "x" << s.h << " round " << round << " pixel " << i;
      }
    }
  }
  EXPECT_EQ(Written(), "") << "dithering alone sends nothing";
}

// The stages straight on surfaces, both kernels, at widths and heights around the steps the fast
// code takes (whole vectors, chunks of columns, rows in flight): every result against the rules.
TEST(DitherStages, MatchTheRulesAtEveryShape) {
  const struct {
    int w, h;
  } shapes[] = {{1, 1}, {2, 1}, {3, 1}, {17, 1}, {1, 2}, {2, 2}, {3, 2}, {17, 2}, {1, 40}, {2, 23}, {3, 31},
                {15, 9}, {16, 17}, {33, 20}, {127, 19}, {600, 31}, {1024, 40}, {1041, 37}};
  std::uint32_t seed = 99;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
  for (const auto& s : shapes) {
    const std::size_t n = static_cast<std::size_t>(s.w) * s.h;
    std::vector<std::uint32_t> px(n);
    for (std::size_t i = 0; i < n; ++i) {
      // Smooth grey with noise, where the shares decide, and bands of the extremes, where the
      // clamps do; the fourth byte varies and must not matter.
      const int x = static_cast<int>(i % s.w), y = static_cast<int>(i / s.w);
      const std::uint32_t r = next() >> 8;
      int g = (x * 7 + y * 3) % 256 + static_cast<int>(r & 15) - 8;
      if ((x / 5 + y / 3) % 7 == 0) g = (r & 32) ? 255 : 0;
      g = std::clamp(g, 0, 255);
      px[i] = (r & 0xFF000000u) | (static_cast<std::uint32_t>(g) * 0x010101u ^ ((r >> 4) & 0x030303u));
    }
    const std::vector<int> want = ReferenceDither(s.w, s.h, px);
    std::vector<std::uint8_t> source(4 * n);
    std::memcpy(source.data(), px.data(), source.size());
    std::vector<std::uint8_t> fastFused;
    for (PictureKernels k : {PictureKernels::kFast, PictureKernels::kPortable}) {
      for (bool fused : {true, false}) {
        const std::string note = std::to_string(s.w) + "x" + std::to_string(s.h) +
                                 (k == PictureKernels::kFast ? " fast" : " portable") + (fused ? " fused" : " stages");
        std::vector<std::uint8_t> bits(source);
        if (fused) {
          ASSERT_TRUE(DitherPixels(bits.data(), s.w, s.h, k)) << note;
        } else {
          BrightenPixels(bits.data(), n);
          GreyPixels(bits.data(), n);
          ASSERT_TRUE(DiffuseErrors(bits.data(), s.w, s.h, k)) << note;
        }
        for (std::size_t i = 0; i < n; ++i) {
          std::uint32_t got;
          std::memcpy(&got, bits.data() + 4 * i, 4);
          ASSERT_EQ(got & 0xFFFFFF, static_cast<std::uint32_t>(want[i]) * 0x010101u)
              << note << ": pixel " << i % s.w << "," << i / s.w;
        }
        if (fastFused.empty()) fastFused = bits;
        EXPECT_EQ(bits, fastFused) << note << ": the same bytes, the fourth included";
      }
    }
  }
}

TEST(DitherStages, NoScratchLeavesTheSurfaceUnchanged) {
  plat::test::SetPictureFaultHook([](plat::test::PictureOp o, void*) { return o == plat::test::PictureOp::kRasterBuffer; },
                                  nullptr);
  std::vector<std::uint8_t> bits(4 * 20 * 3, 0x40);
  const std::vector<std::uint8_t> before(bits);
  for (PictureKernels k : {PictureKernels::kFast, PictureKernels::kPortable}) {
    EXPECT_FALSE(DitherPixels(bits.data(), 20, 3, k));
    EXPECT_FALSE(DiffuseErrors(bits.data(), 20, 3, k));
  }
  plat::test::SetPictureFaultHook(nullptr, nullptr);
  EXPECT_EQ(bits, before);
}

// Packing of surfaces at widths around whole vectors and bytes, both kernels, against the rule: a
// bit prints unless blue, green and red are all 255, leftmost pixel in bit 7, rows start on a byte.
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
    std::vector<std::uint8_t> bits(4 * px.size());
    std::memcpy(bits.data(), px.data(), bits.size());
    for (PictureKernels k : {PictureKernels::kFast, PictureKernels::kPortable}) {
      std::vector<std::uint8_t> got(bpr * h + 1, 0xEE);
      PackRaster(bits.data(), w, h, got.data(), k);
      const std::string note = "width " + std::to_string(w) + (k == PictureKernels::kFast ? " fast" : " portable");
      EXPECT_EQ(Hex(std::string(got.begin(), got.end() - 1)), Hex(std::string(want.begin(), want.end()))) << note;
      EXPECT_EQ(got.back(), 0xEE) << note << ": nothing written past the raster";
    }
  }
}

TEST_F(RasterTest, DitheredWhiteStaysWhiteAndBlackIsNotSolid) {
  Picture white(40, 40, kWhite);
  ASSERT_EQ(bmImageProcessing(ctx_, white.dc(), white.info()), 0);
  for (int i = 0; i < 40 * 40; ++i) ASSERT_EQ(white.Get(i % 40, i / 40) & 0xFFFFFF, 0xFFFFFFu) << i;

  Picture black(100, 100, kBlack);
  ASSERT_EQ(bmImageProcessing(ctx_, black.dc(), black.info()), 0);
  int printed = 0;
  for (int i = 0; i < 100 * 100; ++i) printed += (black.Get(i % 100, i / 100) & 0xFFFFFF) == 0;
  EXPECT_GT(printed, 8000);
  EXPECT_LT(printed, 9000) << "brightened to 38, about 15 per cent stays white";
}

TEST_F(RasterTest, ShortWriteIsReportedAndNotRepeated) {
  plat::test::SetFaultHook([](plat::test::Op op, std::size_t, void*) -> long {
    return op == plat::test::Op::kWriteFile ? plat::test::kFail : plat::test::kPass;
  }, nullptr);
  Picture p(2000, 1, kBlack);  // a device that refuses every write
  for (int x = 1; x < 2000; x += 2) p.Set(x, 0, kWhite);  // 0xAA bytes, which the code keeps as they are
  EXPECT_EQ(bmRaster(ctx_, p.dc(), p.info(), 0, 0), -300);
  EXPECT_EQ(bmRLE(ctx_, p.dc(), p.info(), 0, 0), -300);
}

TEST_F(RasterTest, PicturesThatCannotBeCommandsSendNothing) {
  struct Fault {
    plat::test::PictureOp op;
    const char* note;
  };
  const Fault faults[] = {
      {plat::test::PictureOp::kCreateDIBSection, "no working copy"},
      {plat::test::PictureOp::kCreateCompatibleDC, "no DC for the copy"},
      {plat::test::PictureOp::kSelectObject, "copy not selected"},
      {plat::test::PictureOp::kBitBlt, "copy not made"},
      {plat::test::PictureOp::kRasterBuffer, "no command buffer"},
  };
  Picture p(64, 2, kBlack);
  for (const Fault& f : faults) {
    plat::test::PictureOp op = f.op;
    plat::test::SetPictureFaultHook([](plat::test::PictureOp o, void* u) { return o == *static_cast<plat::test::PictureOp*>(u); }, &op);
    EXPECT_EQ(bmRaster(ctx_, p.dc(), p.info(), 0, 0), -400) << f.note;
    EXPECT_EQ(bmRLE(ctx_, p.dc(), p.info(), 0, 0), -400) << f.note;
    EXPECT_EQ(bmImageProcessing(ctx_, p.dc(), p.info()), -400) << f.note;
    for (int x = 0; x < 64; ++x) ASSERT_EQ(p.Get(x, 0), kBlack) << f.note << ": picture left as it was";
  }
  plat::test::SetPictureFaultHook(nullptr, nullptr);

  // The 16-bit fields hold at most 65535 rows and 65535 bytes per row.
  Picture tall(1, 65536);
  Picture wide(65535 * 8 + 1, 1);
  EXPECT_EQ(bmRaster(ctx_, tall.dc(), tall.info(), 0, 0), -400);
  EXPECT_EQ(bmRLE(ctx_, wide.dc(), wide.info(), 0, 0), -400);
  EXPECT_EQ(Written(), "");
}

}  // namespace
