// PrintImage end to end on the fake printer: loader choice, exact command bytes, the flags, the
// picture going out ahead of collected content, the status pre-check, and failures that send
// nothing and leave nothing behind.
#include <gtest/gtest.h>

#include "image/print_image.h"
#include "kvrsdk.h"
#include "platform/gdi.h"
#include "platform/imaging.h"
#include "platform/seams.h"
#include "printer/command_buffer.h"
#include "printer/context.h"
#include "support/fake_printer.h"
// After the library's headers: the JPEG library defines TRUE and FALSE as macros.
#include "picture_files.h"

namespace {

using pictures::Bytes;
using testing_support::FakePrinter;
using testing_support::Hex;

constexpr std::uint32_t K = 0x000000, W = 0xFFFFFF;

// 10 x 2: K W K W K W K W K K / W x 9, K  ->  rows AA C0 and 00 40
const std::vector<std::uint32_t> kPixels = {K, W, K, W, K, W, K, W, K, K, W, W, W, W, W, W, W, W, W, K};
const Bytes kPlain("LD\x05\x00\x07\x00\x02\x00\x02\x00\xAA\xC0\x00\x40\r", 15);
const Bytes kCompressed("LCR\x00\x05\x00\x07\x00\x02\x00\x02\x00\xAA\xC0\x00\x01\x40\r", 18);

Bytes GifOf(const std::vector<std::uint32_t>& rgb, int w, int h) {
  pictures::GifFrame f;
  f.width = w;
  f.height = h;
  for (std::uint32_t c : rgb) f.indexes.push_back(c == W ? 1 : 0);
  return pictures::Gif(w, h, {K, W}, f);
}

Bytes CutJpeg() {
  std::vector<std::uint32_t> noise(64 * 64);
  for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<std::uint32_t>(i * 2654435761u) & 0xFFFFFF;
  const Bytes whole = pictures::Jpeg(64, 64, noise);
  return whole.substr(0, whole.size() / 2);
}

class PrintImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::test::SetVirtualClock(true);
    ASSERT_EQ(ConnectPrinter(fake_.Port().c_str(), 1000), 0);
    fake_.ClearReceived();
    live_ = plat::test::LiveGdiObjects();
  }
  void TearDown() override {
    plat::test::SetPictureFaultHook(nullptr, nullptr);
    DisconnectPrinter();
    plat::test::SetVirtualClock(false);
    EXPECT_EQ(plat::test::LiveGdiObjects(), live_) << "every bitmap and DC released";
    EXPECT_EQ(plat::test::ComInitCount(), 0) << "COM balanced";
  }
  std::int32_t Print(const std::string& path, bool dither, bool compress, std::int32_t x = 5, std::int32_t y = 7) {
    const std::u16string p = pictures::U16(path);
    return PrintImage(x, y, p.c_str(), dither, compress);
  }
  std::string Got(std::size_t size) {
    EXPECT_TRUE(fake_.WaitForBytes(size)) << "got only " << fake_.Received().size() << " of " << size;
    const std::string r = fake_.Received();
    fake_.ClearReceived();
    return r;
  }
  std::string Quiet() {
    fake_.WaitForBytes(SIZE_MAX, 50);
    return fake_.Received();
  }

  FakePrinter fake_{FakePrinter::Kind::kTcp};
  pictures::TempDir dir_;
  int live_ = 0;
};

TEST_F(PrintImageTest, EveryFormatPrintsTheExactCommand) {
  const struct {
    const char* name;
    Bytes file;
  } files[] = {
      {"logo.bmp", pictures::Bmp24(10, 2, kPixels)},
      {"photo.bmp.jpg", pictures::Bmp24(10, 2, kPixels)},  // ".bmp" inside the name: the bitmap loader
      {"logo.png", pictures::PngRgb(10, 2, kPixels)},
      {"logo.gif", GifOf(kPixels, 10, 2)},
      {"LOGO.BMP", pictures::PngRgb(10, 2, kPixels)},  // upper case: the imaging loader
  };
  for (const auto& f : files) {
    const std::string path = dir_.Write(f.name, f.file);
    EXPECT_EQ(Print(path, false, false), 0) << f.name;
    EXPECT_EQ(Hex(Got(kPlain.size())), Hex(kPlain)) << f.name;
    EXPECT_EQ(Print(path, false, true), 0) << f.name;
    EXPECT_EQ(Hex(Got(kCompressed.size())), Hex(kCompressed)) << f.name;
  }
}

TEST_F(PrintImageTest, UnreadableFilesGive400AndSendNothing) {
  const struct {
    const char* note;
    std::string path;
  } cases[] = {
      {"a bitmap under an upper-case name goes to the imaging loader", dir_.Write("LOGO.BMP", pictures::Bmp24(2, 2, kPixels))},
      {"a PNG with .bmp in its name goes to the bitmap loader", dir_.Write("pic.bmp.png", pictures::PngRgb(2, 1, {K, W}))},
      {"missing, bitmap path", dir_.path() + "/missing.bmp"},
      {"missing, imaging path", dir_.path() + "/missing.png"},
      {"a JPEG cut short", dir_.Write("cut.jpg", CutJpeg())},
      {"a folder", dir_.path()},
  };
  for (const auto& c : cases) EXPECT_EQ(Print(c.path, true, true), -400) << c.note;
  EXPECT_EQ(PrintImage(0, 0, nullptr, false, false), -400) << "no path";
  EXPECT_EQ(Quiet(), "");
}

TEST_F(PrintImageTest, FlagsCountOnlyTheByteOne) {
  const std::string path = dir_.Write("logo.png", pictures::PngRgb(10, 2, kPixels));
  const std::u16string p = pictures::U16(path);
  // What a caller passing other bytes looks like to the library.
  using ByteFlags = std::int32_t (*)(std::int32_t, std::int32_t, const char16_t*, std::uint8_t, std::uint8_t);
  auto byteFlags = reinterpret_cast<ByteFlags>(reinterpret_cast<void (*)()>(&PrintImage));
  EXPECT_EQ(byteFlags(5, 7, p.c_str(), 2, 2), 0);
  EXPECT_EQ(Hex(Got(kPlain.size())), Hex(kPlain)) << "byte 2: no dithering, no compression";
  EXPECT_EQ(byteFlags(5, 7, p.c_str(), 0, 1), 0);
  EXPECT_EQ(Hex(Got(kCompressed.size())), Hex(kCompressed));
  // Mid grey: every pixel prints plain, about half of them dithered.
  const std::u16string grey = pictures::U16(dir_.Write("grey.png", pictures::PngRgb(16, 1, std::vector<std::uint32_t>(16, 0x808080))));
  EXPECT_EQ(byteFlags(0, 0, grey.c_str(), 2, 0), 0);
  EXPECT_EQ(Hex(Got(13)), Hex(Bytes("LD\0\0\0\0\x02\0\x01\0\xFF\xFF\r", 13)));
  EXPECT_EQ(byteFlags(0, 0, grey.c_str(), 1, 0), 0);
  const std::string dithered = Got(13);
  EXPECT_EQ(Hex(dithered.substr(0, 10)), Hex(Bytes("LD\0\0\0\0\x02\0\x01\0", 10)));
  EXPECT_NE(dithered.substr(10, 2), Bytes("\xFF\xFF")) << "dithered: " << Hex(dithered);
}

TEST_F(PrintImageTest, PictureGoesAheadOfCollectedContent) {
  const std::string path = dir_.Write("logo.bmp", pictures::Bmp24(10, 2, kPixels));
  ASSERT_EQ(AppendCommand(*DORODEZIVUZ, "T10,10\r", 7), 0);
  EXPECT_EQ(Print(path, false, false), 0);
  EXPECT_EQ(Hex(Got(kPlain.size())), Hex(kPlain));
  ASSERT_EQ(DORODEZIVUZ->m_nCmdLength, 7) << "the collected content stays";
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(DORODEZIVUZ->m_CmdBuffer), 7), "T10,10\r");
  EXPECT_EQ(Prints(1, 1), 0);
  EXPECT_EQ(Got(12), "T10,10\rP1,1\r");
}

TEST_F(PrintImageTest, PendingStatusStopsBeforeTheFileIsOpened) {
  testing_support::PrinterScript script;
  script.defaultStatus = 0x20;
  fake_.SetScript(script);
  for (const char* name : {"missing.bmp", "missing.png"}) {
    DORODEZIVUZ->m_nStatus = 0x20;
    EXPECT_EQ(Print(dir_.path() + "/" + name, false, false), 0x20) << name << ": the status, not -400";
    EXPECT_EQ(Got(4), "^cu\r") << name << ": only the status query";
  }
  DORODEZIVUZ->m_nStatus = 0;
}

TEST_F(PrintImageTest, FailingGraphicsCallsGive400AndReleaseEverything) {
  using Op = plat::test::PictureOp;
  const std::string bmp = dir_.Write("logo.bmp", pictures::Bmp24(10, 2, kPixels));
  const std::string png = dir_.Write("logo.png", pictures::PngRgb(10, 2, kPixels));
  const Op ops[] = {Op::kGetDC, Op::kCreateCompatibleDC, Op::kSelectObject, Op::kGetObject,
                    Op::kCreateCompatibleBitmap, Op::kCreateDIBSection, Op::kBitBlt, Op::kStretchDIBits,
                    Op::kRasterBuffer, Op::kCoCreateInstance};
  for (Op op : ops) {
    for (const std::string& path : {bmp, png}) {
      const bool imagingOnly = op == Op::kCreateCompatibleBitmap || op == Op::kCoCreateInstance;
      Op failing = op;
      plat::test::SetPictureFaultHook([](Op o, void* u) { return o == *static_cast<Op*>(u); }, &failing);
      const std::int32_t r = Print(path, true, op == Op::kRasterBuffer);
      plat::test::SetPictureFaultHook(nullptr, nullptr);
      const bool expectFailure = !(imagingOnly && path == bmp);
      EXPECT_EQ(r, expectFailure ? -400 : 0) << "op " << static_cast<int>(op) << " " << path;
      if (!expectFailure) Got(kPlain.size());
      EXPECT_EQ(plat::test::LiveGdiObjects(), live_) << "op " << static_cast<int>(op) << " " << path;
      EXPECT_EQ(plat::test::ComInitCount(), 0) << "op " << static_cast<int>(op);
    }
  }
  EXPECT_EQ(Quiet(), "");

  // COM that cannot be initialised does not stop the picture, and is then not uninitialised.
  Op failing = Op::kCoInitializeEx;
  plat::test::SetPictureFaultHook([](Op o, void* u) { return o == *static_cast<Op*>(u); }, &failing);
  ASSERT_EQ(plat::CoInitializeEx(nullptr, plat::COINIT_APARTMENTTHREADED), plat::E_FAIL);
  plat::test::SetPictureFaultHook(nullptr, nullptr);
  ASSERT_EQ(plat::CoInitializeEx(nullptr, plat::COINIT_APARTMENTTHREADED), plat::S_OK);
  plat::test::SetPictureFaultHook([](Op o, void* u) { return o == *static_cast<Op*>(u); }, &failing);
  EXPECT_EQ(Print(png, false, false), 0);
  plat::test::SetPictureFaultHook(nullptr, nullptr);
  EXPECT_EQ(Hex(Got(kPlain.size())), Hex(kPlain));
  EXPECT_EQ(plat::test::ComInitCount(), 1) << "the caller's initialisation is left alone";
  // Initialised in the other mode: the change of mode fails, the picture still prints.
  EXPECT_EQ(Print(png, false, false), 0);
  EXPECT_EQ(Hex(Got(kPlain.size())), Hex(kPlain));
  EXPECT_EQ(plat::test::ComInitCount(), 1);
  plat::CoUninitialize();
}

TEST_F(PrintImageTest, PicturesTheCommandCannotCarryAreRefused) {
  pictures::BmpSpec tall;
  tall.width = 1;
  tall.height = 65536;
  tall.bpp = 1;
  tall.palette = {K, W};
  tall.pixels = Bytes(65536 * 4, '\0');
  const struct {
    const char* note;
    std::string path;
  } cases[] = {
      {"65536 rows, bitmap", dir_.Write("tall.bmp", pictures::MakeBmp(tall))},
      {"65536 rows, PNG", dir_.Write("tall.png", pictures::Png(1, 65536, PNG_COLOR_TYPE_GRAY, 1, {}))},
      {"65536 bytes per row, PNG", dir_.Write("wide.png", pictures::Png(65535 * 8 + 1, 1, PNG_COLOR_TYPE_GRAY, 1, {}))},
  };
  for (const auto& c : cases) EXPECT_EQ(Print(c.path, false, true), -400) << c.note;
  EXPECT_EQ(Quiet(), "");
  // The largest that fits still prints.
  const std::string edge = dir_.Write("edge.png", pictures::Png(65535 * 8, 1, PNG_COLOR_TYPE_GRAY, 1, {}));
  EXPECT_EQ(Print(edge, false, true), 0);
  const std::string got = Got(12 + 2 * 257 + 1);  // 65535 bytes of 0xFF: 257 runs of 255
  EXPECT_EQ(Hex(got.substr(0, 12)), Hex(Bytes("LCR\x00\x05\x00\x07\x00\xFF\xFF\x01\x00", 12)));
}

TEST(PrintImageNoPrinter, NotConnected) {
  EXPECT_EQ(PrintImage(0, 0, u"a.bmp", false, false), -101);
}

}  // namespace
