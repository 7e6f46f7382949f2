// PrintImage end to end on the fake printer: loader choice, exact command bytes, the flags, the
// picture going out ahead of collected content, the status pre-check, and failures that send
// nothing and leave nothing behind.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstring>
#include <fstream>

#include "fixtures/fake_printer.h"
#include "fixtures/picture_files.h"
#include "image/print_image.h"
#include "kvrsdk.h"
#include "platform/seams.h"
#include "printer/command_buffer.h"
#include "printer/context.h"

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

// kPixels as a 2-bit palette bitmap (two of its four entries used) and as a 32-bit bitmap with
// alpha bit fields (the alpha byte of white pixels 0, of black ones 0xFF: it must not matter).
Bytes Pal2Bmp() {
  pictures::BmpSpec s;
  s.width = 10;
  s.height = -2;
  s.bpp = 2;
  s.palette = {0x808080, K, 0x123456, W};
  std::vector<std::vector<std::uint32_t>> rows(2);
  for (std::size_t i = 0; i < kPixels.size(); ++i) rows[i / 10].push_back(kPixels[i] == W ? 3 : 1);
  s.pixels = pictures::BmpRows(2, 10, rows);
  return pictures::MakeBmp(s);
}
Bytes AlphaBitfieldsBmp() {
  pictures::BmpSpec s;
  s.width = 10;
  s.height = -2;
  s.bpp = 32;
  s.compression = 6;
  s.masks = {0x0000FF00, 0x00FF0000, 0xFF000000, 0x000000FF};
  std::vector<std::vector<std::uint32_t>> rows(2);
  for (std::size_t i = 0; i < kPixels.size(); ++i) rows[i / 10].push_back(kPixels[i] == W ? 0xFFFFFF00 : 0x000000FF);
  s.pixels = pictures::BmpRows(32, 10, rows);
  return pictures::MakeBmp(s);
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
  }
  void TearDown() override {
    plat::test::SetFaultHook(nullptr, nullptr);
    DisconnectPrinter();
    plat::test::SetVirtualClock(false);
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
      // The imaging loader knows bitmaps by their content.
      {"label.BMP", pictures::Bmp24(10, 2, kPixels)},
      {"logo.dib", pictures::Bmp24(10, 2, kPixels)},
      {"pal2.bmp", Pal2Bmp()},
      {"pal2.dib", Pal2Bmp()},
      {"rgba32abf.bmp", AlphaBitfieldsBmp()},
      {"rgba32abf.DIB", AlphaBitfieldsBmp()},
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
      {"a bitmap broken in its header, upper-case name",
       dir_.Write("LOGO.BMP", pictures::Bmp24(2, 2, kPixels).substr(0, 30))},
      {"a PNG with .bmp in its name goes to the bitmap loader",
       dir_.Write("pic.bmp.png", pictures::PngRgb(2, 1, {K, W}))},
      {"missing, bitmap path", dir_.path() + "/missing.bmp"},
      {"missing, imaging path", dir_.path() + "/missing.png"},
      {"a JPEG cut short", dir_.Write("cut.jpg", CutJpeg())},
      {"a folder", dir_.path()},
  };
  for (const auto& c : cases) EXPECT_EQ(Print(c.path, true, true), KVR_E_PICTURE) << c.note;
  EXPECT_EQ(PrintImage(0, 0, nullptr, false, false), KVR_E_PICTURE) << "no path";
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
  const std::u16string grey =
      pictures::U16(dir_.Write("grey.png", pictures::PngRgb(16, 1, std::vector<std::uint32_t>(16, 0x808080))));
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

// The command carries x and y in 16 bits: a position outside 0..65535 is refused before the file
// is read, with nothing sent but the status query a pending status asks for first (the printer
// here answers that it is ready again); the edges print as they are.
TEST_F(PrintImageTest, PositionOutsideTheFieldsIsRefused) {
  const std::string path = dir_.Write("logo.png", pictures::PngRgb(10, 2, kPixels));
  ASSERT_EQ(AppendCommand(*DORODEZIVUZ, "T10,10\r", 7), 0);
  const struct {
    std::int32_t x, y;
  } refused[] = {{-5, 70000}, {-1, 0}, {0, -1}, {65536, 0}, {0, 65536}, {INT32_MIN, INT32_MAX}};
  for (bool pending : {false, true}) {
    for (const auto& r : refused) {
      DORODEZIVUZ->m_nStatus = pending ? 0x20 : 0;
      EXPECT_EQ(Print(path, false, false, r.x, r.y), KVR_E_PICTURE) << r.x << "," << r.y;
      EXPECT_EQ(Quiet(), pending ? "^cu\r" : "") << r.x << "," << r.y << ": no picture";
      fake_.ClearReceived();
    }
  }
  DORODEZIVUZ->m_nStatus = 0;
  ASSERT_EQ(DORODEZIVUZ->m_nCmdLength, 7) << "the collected content stays";

  EXPECT_EQ(Print(path, false, false, 65535, 65535), 0);
  EXPECT_EQ(Hex(Got(kPlain.size())), Hex(Bytes("LD\xFF\xFF\xFF\xFF", 6) + kPlain.substr(6)));
  EXPECT_EQ(Print(path, false, true, 0, 0), 0);
  EXPECT_EQ(Hex(Got(kCompressed.size())), Hex(Bytes("LCR\0\0\0\0\0", 8) + kCompressed.substr(8)));
}

TEST_F(PrintImageTest, PendingStatusStopsBeforeTheFileIsOpened) {
  testing_support::PrinterScript script;
  script.defaultStatus = 0x20;
  fake_.SetScript(script);
  for (const char* name : {"missing.bmp", "missing.png"}) {
    for (std::int32_t x : {0, -5}) {
      DORODEZIVUZ->m_nStatus = 0x20;
      EXPECT_EQ(Print(dir_.path() + "/" + name, false, false, x, 0), 0x20)
          << name << " at x " << x << ": the status first, not -400";
      EXPECT_EQ(Got(4), "^cu\r") << name << ": only the status query";
    }
  }
  DORODEZIVUZ->m_nStatus = 0;
}

// Every allocation a picture makes refused in turn, each format and each road through the kernels:
// -400, nothing sent, the collected label content unchanged, and the connection still prints.
TEST_F(PrintImageTest, RefusedAllocationsGive400AndChangeNothing) {
  pictures::GifFrame interlaced;
  interlaced.width = 10;
  interlaced.height = 2;
  interlaced.interlace = true;
  for (std::uint32_t c : kPixels) interlaced.indexes.push_back(c == W ? 1 : 0);
  std::vector<std::uint16_t> grey;
  for (std::uint32_t c : kPixels) grey.push_back(c == W ? 255 : 0);
  const struct {
    const char* name;
    Bytes file;
  } files[] = {
      {"logo.bmp", pictures::Bmp24(10, 2, kPixels)},
      {"logo.png", pictures::PngRgb(10, 2, kPixels)},
      {"interlaced.png", pictures::Png(10, 2, PNG_COLOR_TYPE_GRAY, 8, grey, true)},
      {"logo.gif", GifOf(kPixels, 10, 2)},
      {"interlaced.gif", pictures::Gif(10, 2, {K, W}, interlaced)},
      {"logo.jpg", pictures::Jpeg(10, 2, kPixels)},
  };
  ASSERT_EQ(AppendCommand(*DORODEZIVUZ, "T10,10\r", 7), 0);
  for (const auto& f : files) {
    const std::string path = dir_.Write(f.name, f.file);
    for (bool dither : {false, true}) {
      for (bool compress : {false, true}) {
        const std::string note = std::string(f.name) + (dither ? " dithered" : "") + (compress ? " LCR" : " LD");
        ASSERT_EQ(Print(path, dither, compress), 0) << note;
        std::string whole = Got(13);  // the smallest command there is, and what follows
        whole += Quiet();
        fake_.ClearReceived();
        for (int allowed = 0;; ++allowed) {
          std::int32_t result = 0;
          bool refused = false;
          {
            pictures::AllocationRefusal refusal(allowed);
            result = Print(path, dither, compress);
            refused = refusal.refused();
          }
          if (!refused) {  // nothing refused: the whole picture went out
            ASSERT_EQ(result, 0) << note;
            EXPECT_GE(allowed, 3) << note << ": the file, the rows and the command at least";
            EXPECT_EQ(Hex(Got(whole.size())), Hex(whole)) << note;
            break;
          }
          EXPECT_EQ(result, KVR_E_PICTURE) << note << ", allocation " << allowed << " refused";
          ASSERT_EQ(fake_.Received(), "") << note << ", allocation " << allowed << " refused";
        }
      }
    }
  }
  ASSERT_EQ(DORODEZIVUZ->m_nCmdLength, 7) << "the collected content stays";
  EXPECT_EQ(Prints(1, 1), 0);
  EXPECT_EQ(Got(12), "T10,10\rP1,1\r");
}

// Only regular files are read: a FIFO (whose open would wait for a writer), a folder or a device
// gives -400 at once and sends nothing.
TEST_F(PrintImageTest, WhatIsNotAFileGives400AtOnce) {
  const std::string fifo = dir_.Path("pipe.png");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string fifoBmp = dir_.Path("pipe.bmp");
  ASSERT_EQ(mkfifo(fifoBmp.c_str(), 0600), 0);
  for (const std::string& path : {fifo, fifoBmp, dir_.path(), dir_.path() + "/.bmp", std::string("/dev/zero")}) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Print(path, true, true), KVR_E_PICTURE) << path;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << path;
  }
  EXPECT_EQ(Quiet(), "");
}

// Files that declare sizes far beyond their data. Those the command cannot carry, or past the
// pixel limit, are refused before any pixel memory; a GIF screen far larger than its only frame
// prints without a picture of the screen.
Bytes Rle8Bmp(std::int32_t width, std::int32_t height) {
  pictures::BmpSpec s;
  s.width = width;
  s.height = height;
  s.bpp = 8;
  s.compression = 1;  // RLE8
  s.clrUsed = 2;
  s.palette = {K, W};
  s.pixels = Bytes("\x00\x01", 2);  // end of picture at once: all white
  return pictures::MakeBmp(s);
}

// A PNG whose header says width x height, with a correct checksum and no data.
Bytes PngDeclaring(std::uint32_t width, std::uint32_t height, bool interlaced = false) {
  Bytes png = pictures::Png(1, 1, PNG_COLOR_TYPE_GRAY, 8, {0});
  const auto be = [&](std::size_t at, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) png[at + k] = static_cast<char>(v >> (24 - 8 * k));
  };
  be(16, width);
  be(20, height);
  png[28] = interlaced ? 1 : 0;
  be(29, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(png.data() + 12), 17)));
  return png;
}

// A JPEG whose frame header says width x height.
Bytes JpegDeclaring(std::uint16_t width, std::uint16_t height, bool progressive = false) {
  Bytes jpeg = pictures::Jpeg(8, 8, std::vector<std::uint32_t>(64, 0x808080), 3, 95, progressive);
  const std::size_t sof = jpeg.find(progressive ? "\xFF\xC2" : "\xFF\xC0");
  jpeg[sof + 5] = static_cast<char>(height >> 8);
  jpeg[sof + 6] = static_cast<char>(height & 0xFF);
  jpeg[sof + 7] = static_cast<char>(width >> 8);
  jpeg[sof + 8] = static_cast<char>(width & 0xFF);
  return jpeg;
}

pictures::GifFrame Dot() {
  pictures::GifFrame dot;
  dot.indexes = {0};  // black, at the top left
  return dot;
}

Bytes OnePixelOnAHugeScreen() { return pictures::Gif(16000, 16000, {K, W}, Dot()); }

Bytes HugeBmp24() {
  pictures::BmpSpec s;
  s.width = 65535;
  s.height = 65535;
  s.pixels = Bytes(16, '\0');
  return pictures::MakeBmp(s);
}

TEST_F(PrintImageTest, HugeDeclaredSizesAreRefusedOrPrintedWithoutThePicture) {
  const struct {
    const char* name;
    Bytes file;
  } refused[] = {
      {"rle-4000x70000.bmp", Rle8Bmp(4000, 70000)},
      {"rle-65535x65535.bmp", Rle8Bmp(65535, 65535)},
      {"rgb-65535x65535.bmp", HugeBmp24()},
      {"65535x65535.png", PngDeclaring(65535, 65535)},
      {"1x65536.png", PngDeclaring(1, 65536)},
      {"65535x65535.jpg", JpegDeclaring(65535, 65535)},
      {"progressive 16000x16000.jpg", JpegDeclaring(16000, 16000, true)},
      {"65535x65535.gif", pictures::Gif(65535, 65535, {K, W}, Dot())},
      {"past the pixel limit, printable rows.gif", pictures::Gif(16385, 16384, {K, W}, Dot())},
  };
  EXPECT_EQ(Rle8Bmp(4000, 70000).size(), 64u);
  for (const auto& f : refused) {
    const std::string path = dir_.Write(f.name, f.file);
    for (bool dither : {false, true}) EXPECT_EQ(Print(path, dither, true), KVR_E_PICTURE) << f.name;
  }
  EXPECT_EQ(Quiet(), "");

  // 16000 x 16000 from 35 bytes: one black pixel, then white. Dithered or not, that pixel prints.
  const Bytes gif = OnePixelOnAHugeScreen();
  EXPECT_LE(gif.size(), 36u);
  const std::string path = dir_.Write("dot.gif", gif);
  Bytes code("LCR\x00\x05\x00\x07\x00\xD0\x07\x80\x3E\x80", 13);
  const long long zeros = 2000LL * 16000 - 1;
  for (long long k = 0; k < zeros / 255; ++k) code += Bytes("\x00\xFF", 2);
  code += '\0';
  code += static_cast<char>(zeros % 255);
  code += '\r';
  for (bool dither : {false, true}) {
    EXPECT_EQ(Print(path, dither, true), 0);
    EXPECT_EQ(Got(code.size()) == code, true) << (dither ? "dithered" : "threshold");
  }
  EXPECT_EQ(Quiet(), "");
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
  for (const auto& c : cases) EXPECT_EQ(Print(c.path, false, true), KVR_E_PICTURE) << c.note;
  EXPECT_EQ(Quiet(), "");
  // The largest that fits still prints.
  const std::string edge = dir_.Write("edge.png", pictures::Png(65535 * 8, 1, PNG_COLOR_TYPE_GRAY, 1, {}));
  EXPECT_EQ(Print(edge, false, true), 0);
  const std::string got = Got(12 + 2 * 257 + 1);  // 65535 bytes of 0xFF: 257 runs of 255
  EXPECT_EQ(Hex(got.substr(0, 12)), Hex(Bytes("LCR\x00\x05\x00\x07\x00\xFF\xFF\x01\x00", 12)));
}

// A GIF frame smaller than its screen prints exactly as the whole screen would: the white rows
// above it are not computed, and below it the diffusion runs on only while errors are left.
TEST_F(PrintImageTest, AFrameOnItsScreenPrintsAsTheWholePicture) {
  constexpr int kSw = 40, kSh = 150;
  std::uint32_t seed = 11;
  const std::vector<std::uint32_t> colours = {0x101010, 0x7F7F7F, 0x808080, 0xC0C0C0,
                                              0x3050F0, 0xFFFFFF, 0x000000, 0x8A8A8A};
  for (bool interlace : {false, true}) {
    pictures::GifFrame f;
    f.left = 13;
    f.top = 9;
    f.width = 21;
    f.height = 17;
    f.interlace = interlace;
    for (int i = 0; i < f.width * f.height; ++i)
      f.indexes.push_back(static_cast<std::uint8_t>((seed = seed * 1103515245u + 12345u) >> 29));
    std::vector<std::uint32_t> screen(kSw * kSh, W);
    for (int y = 0; y < f.height; ++y)
      for (int x = 0; x < f.width; ++x) screen[(f.top + y) * kSw + f.left + x] = colours[f.indexes[y * f.width + x]];
    const std::string gif =
        dir_.Write(interlace ? "frame-interlaced.gif" : "frame.gif", pictures::Gif(kSw, kSh, colours, f));
    const std::string png = dir_.Write("screen.png", pictures::PngRgb(kSw, kSh, screen));
    for (bool dither : {false, true}) {
      for (bool compress : {false, true}) {
        ASSERT_EQ(Print(png, dither, compress), 0);
        std::string want = Got(13);
        want += Quiet();
        fake_.ClearReceived();
        ASSERT_EQ(Print(gif, dither, compress), 0);
        EXPECT_EQ(Hex(Got(want.size())), Hex(want))
            << "interlace " << interlace << " dither " << dither << " compress " << compress;
      }
    }
  }
}

// Peak resident memory, measured in a child process that connects to a fake printer of its own
// and prints one file: what one PrintImage adds, and the whole process's peak.
struct ChildMemory {
  std::int32_t result = 1;
  long addedKb = 0;
  long peakKb = 0;
  long addedAddressSpaceKb = 0;  // the peak of the mapped size over what was mapped before
};

ChildMemory PrintInChild(const std::string& path, bool dither, bool compress) {
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    ChildMemory m;
    {
      plat::test::SetVirtualClock(true);
      FakePrinter fake(FakePrinter::Kind::kTcp);
      if (ConnectPrinter(fake.Port().c_str(), 1000) == 0) {
        const std::u16string p = pictures::U16(path);
        // Start the peak afresh (Linux 4.0 on); where that is refused the old peak counts too.
        { std::ofstream("/proc/self/clear_refs") << "5"; }
        const long before = pictures::ProcStatusKb("VmRSS:");
        const long mappedBefore = pictures::ProcStatusKb("VmSize:");
        m.result = PrintImage(0, 0, p.c_str(), dither, compress);
        m.peakKb = pictures::ProcStatusKb("VmHWM:");
        m.addedKb = m.peakKb - before;
        // A fork starts its mapped-size peak afresh, at what it maps.
        m.addedAddressSpaceKb = pictures::ProcStatusKb("VmPeak:") - mappedBefore;
        DisconnectPrinter();
      }
    }
    const ssize_t n = write(fds[1], &m, sizeof m);
    _exit(n == static_cast<ssize_t>(sizeof m) ? 0 : 1);
  }
  close(fds[1]);
  ChildMemory m;
  EXPECT_EQ(read(fds[0], &m, sizeof m), static_cast<ssize_t>(sizeof m));
  close(fds[0]);
  int status = 0;
  EXPECT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  return m;
}

// A photograph-sized picture costs far less than one 32-bit surface of it: its rows go straight
// through the kernels, and only the command is built whole.
TEST(PictureMemory, OnePhotoAddsLessThanItsSurface) {
  pictures::TempDir dir;
  constexpr int kW = 832, kH = 1248;
  const std::string jpeg = dir.Write("photo.jpg", pictures::Jpeg(kW, kH, pictures::Photo(kW, kH), 3, 90));
  const std::string png = dir.Write("photo.png", pictures::PngRgb(kW, kH, pictures::Photo(kW, kH)));
  for (const std::string& path : {jpeg, png}) {
    for (bool compress : {false, true}) {
      const ChildMemory m = PrintInChild(path, true, compress);
      EXPECT_EQ(m.result, 0) << path;
      EXPECT_GT(m.peakKb, 0) << path;
      EXPECT_LE(m.addedKb * 1024, 5L * kW * kH) << path << ": 1.25 x 4 bytes a pixel at most";
      ::testing::Test::RecordProperty(path.substr(path.rfind('/') + 1) + (compress ? "/LCR" : "/LD") + "/added_kb",
                                      std::to_string(m.addedKb));
    }
  }
}

TEST(PictureMemory, HugeDeclaredSizesStayUnder300MB) {
  pictures::TempDir dir;
  const struct {
    const char* name;
    Bytes file;
    std::int32_t result, dithered;
  } files[] = {
      {"dot.gif", OnePixelOnAHugeScreen(), 0, 0},
      {"rle-4000x70000.bmp", Rle8Bmp(4000, 70000), KVR_E_PICTURE, KVR_E_PICTURE},
      {"rle-65535x65535.bmp", Rle8Bmp(65535, 65535), KVR_E_PICTURE, KVR_E_PICTURE},
      {"rgb-65535x65535.bmp", HugeBmp24(), KVR_E_PICTURE, KVR_E_PICTURE},
      {"65535x65535.png", PngDeclaring(65535, 65535), KVR_E_PICTURE, KVR_E_PICTURE},
      {"65535x65535.jpg", JpegDeclaring(65535, 65535), KVR_E_PICTURE, KVR_E_PICTURE},
      {"progressive 16000x16000.jpg", JpegDeclaring(16000, 16000, true), KVR_E_PICTURE, KVR_E_PICTURE},
      {"65535x65535.gif", pictures::Gif(65535, 65535, {K, W}, Dot()), KVR_E_PICTURE, KVR_E_PICTURE},
      // Rows out of order wait whole: packed without diffusion; with it, past 2^27 pixels refused.
      {"rle-16384x16384.bmp", Rle8Bmp(16384, 16384), 0, KVR_E_PICTURE},
      {"interlaced 16384x16384.png", PngDeclaring(16384, 16384, true), KVR_E_PICTURE, KVR_E_PICTURE},
      {"interlaced 524280x512.png", PngDeclaring(524280, 512, true), KVR_E_PICTURE, KVR_E_PICTURE},
  };
  for (const auto& f : files) {
    const std::string path = dir.Write(f.name, f.file);
    // The plain command of a printable one is its largest: 32 MB of raster.
    for (int flags = f.result == 0 || f.dithered == 0 ? 0 : 2; flags < 4; ++flags) {
      const bool dither = (flags & 1) != 0, compress = (flags & 2) != 0;
      const ChildMemory m = PrintInChild(path, dither, compress);
      EXPECT_EQ(m.result, dither ? f.dithered : f.result) << f.name << " dither " << dither << " compress " << compress;
      EXPECT_GT(m.peakKb, 0) << f.name;
      EXPECT_LT(m.peakKb, 300 * 1024) << f.name << " dither " << dither << " compress " << compress;
      ::testing::Test::RecordProperty(
          std::string(f.name) + (dither ? "/dither" : "") + (compress ? "/LCR" : "/LD") + "/peak_kb",
          std::to_string(m.peakKb));
    }
  }
}

// Rows that arrive out of order wait for the last pass; without diffusion at one bit a pixel, not
// a byte. An interlaced PNG and a run-length bitmap of 8192 x 4096 (4 MB packed, 32 MB as bytes).
TEST(PictureMemory, RowsOutOfOrderWaitPacked) {
  pictures::TempDir dir;
  constexpr int kW = 8192, kH = 4096;
  const std::string png = dir.Write("interlaced.png", pictures::PngGrey1(kW, kH, true, [](int y, std::uint8_t* row) {
                                      for (int i = 0; i < kW / 8; ++i)
                                        row[i] = static_cast<std::uint8_t>((i + y) % 3 == 0 ? 0x0F : 0xFF);
                                    }));
  Bytes code;  // per row: a black run of 255, then the end of the line; the last row ends the picture
  for (int y = 0; y < kH; ++y) code += Bytes(y + 1 < kH ? "\xFF\x00\x00\x00" : "\xFF\x00\x00\x01", 4);
  pictures::BmpSpec s;
  s.width = kW;
  s.height = kH;
  s.bpp = 8;
  s.compression = 1;
  s.clrUsed = 2;
  s.palette = {K, W};
  s.pixels = code;
  const std::string rle = dir.Write("rle.bmp", pictures::MakeBmp(s));
  for (const std::string& path : {png, rle}) {
    const ChildMemory m = PrintInChild(path, false, true);
    EXPECT_EQ(m.result, 0) << path;
    EXPECT_GT(m.peakKb, 0) << path;
    EXPECT_LT(m.addedKb, 16 * 1024) << path;
    ::testing::Test::RecordProperty(path.substr(path.rfind('/') + 1) + "/added_kb", std::to_string(m.addedKb));
  }
}

// Chunks that declare about a gigabyte, of which the file holds a few bytes: -400, without taking
// the memory or the address space they declare.
TEST(PictureMemory, ChunksDeclaringAGigabyteAreNotAllocated) {
  pictures::TempDir dir;
  const Bytes head = pictures::Png(1, 1, PNG_COLOR_TYPE_GRAY, 8, {0}).substr(0, 33);  // signature and header
  for (const char* type : {"tEXt", "zTXt", "iTXt", "pCAL", "sCAL", "sPLT", "eXIf"}) {
    const Bytes file = head + Bytes("\x3F\xFF\xFF\xFF", 4) + type + Bytes("keyword\0present.", 16);
    ASSERT_EQ(file.size(), 57u);
    const ChildMemory m = PrintInChild(dir.Write(std::string(type) + ".png", file), false, false);
    EXPECT_EQ(m.result, KVR_E_PICTURE) << type;
    EXPECT_GT(m.peakKb, 0) << type;
    EXPECT_LT(m.addedKb, 50 * 1024) << type;
    EXPECT_LT(m.addedAddressSpaceKb, 512 * 1024) << type;
    ::testing::Test::RecordProperty(std::string(type) + "/peak_kb", std::to_string(m.peakKb));
  }
}

TEST(PrintImageNoPrinter, NotConnected) { EXPECT_EQ(PrintImage(0, 0, u"a.bmp", false, false), KVR_E_NOT_CONNECTED); }

}  // namespace
