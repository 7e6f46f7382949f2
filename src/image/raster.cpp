#include "image/raster.h"

#include <cstdlib>
#include <cstring>

#include "printer/context.h"
#include "printer/transport.h"
#include "support/alloc.h"
#include "support/sdklog.h"

using namespace plat;

namespace {

constexpr std::int32_t kPictureError = -400;
constexpr std::int32_t kWriteError = -300;
constexpr int kBrighten = 255 * 15 / 100;  // 38: 15 per cent, the fraction dropped

// The working copy: a 32-bit DIB section in its own memory DC holding a copy of the picture.
class WorkingCopy {
 public:
  ~WorkingCopy() { Release(); }
  bool Make(HDC source, const BITMAPINFO* info) {
    if (source == nullptr || info == nullptr) return false;
    const long long w = info->bmiHeader.biWidth, h = info->bmiHeader.biHeight;
    width_ = static_cast<int>(w < 0 ? -w : w);
    height_ = static_cast<int>(h < 0 ? -h : h);
    void* bits = nullptr;
    dib_ = CreateDIBSection(nullptr, info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (dib_ == nullptr || bits == nullptr) return false;
    bits_ = static_cast<std::uint8_t*>(bits);
    dc_ = CreateCompatibleDC(nullptr);
    if (dc_ == nullptr) return false;
    old_ = SelectObject(dc_, dib_);
    if (old_ == nullptr) return false;
    return BitBlt(dc_, 0, 0, width_, height_, source, 0, 0, SRCCOPY) != FALSE;
  }
  void Release() {
    if (old_ != nullptr) SelectObject(dc_, old_);
    if (dc_ != nullptr) DeleteDC(dc_);
    if (dib_ != nullptr) DeleteObject(dib_);
    old_ = nullptr;
    dc_ = nullptr;
    dib_ = nullptr;
    bits_ = nullptr;
  }
  std::uint8_t* bits() const { return bits_; }
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  HBITMAP dib_ = nullptr;
  HDC dc_ = nullptr;
  HGDIOBJ old_ = nullptr;
  std::uint8_t* bits_ = nullptr;
  int width_ = 0;
  int height_ = 0;
};

// Zero-filled command buffers; wiped before release like other printer data.
std::uint8_t* NewBuffer(std::size_t n) {
  if (test::PictureFault(test::PictureOp::kRasterBuffer)) return nullptr;
  return static_cast<std::uint8_t*>(std::calloc(n, 1));
}
void FreeBuffer(std::uint8_t* p, std::size_t n) {
  if (p == nullptr) return;
  SecureZero(p, n);
  std::free(p);
}

// Remainder then quotient of a division by 256 that truncates toward zero, each cut to 8 bits.
void Put16(std::uint8_t* p, std::int32_t v) {
  p[0] = static_cast<std::uint8_t>(v % 256);
  p[1] = static_cast<std::uint8_t>(v / 256);
}

int Clamp255(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }
// share k/16 of err, rounded with halves up: floor((k * err + 8) / 16)
int Share(int k, int err) { return (k * err + 8) >> 4; }
// Error diffusion of one row that has a row below. a and b hold the pending blue values of the
// pixels below-left and below, cur the pixel's own value with the shares it has received.
struct DiffusionRow {
  std::uint8_t* row;
  std::uint8_t* below;
  int cur, a, b;
};

inline void WriteBlackOrWhite(std::uint8_t* p, int value) {
  // The fourth byte is never read; one word store beats three byte stores.
  const std::uint32_t v = static_cast<std::uint32_t>(value) * 0x01010101u;
  std::memcpy(p, &v, 4);
}

template <bool kLeft, bool kRight>
inline void DiffuseStep(DiffusionRow& r, int j) {
  const int nw = -(r.cur >> 7) & 255;
  const int err = r.cur - nw;
  int next = 0, c = 0;
  if (kRight) next = Clamp255(r.row[4 * (j + 1)] + Share(7, err));
  if (kLeft) r.below[4 * (j - 1)] = static_cast<std::uint8_t>(Clamp255(r.a + Share(3, err)));
  r.b = Clamp255(r.b + Share(5, err));
  if (kRight) c = Clamp255(r.below[4 * (j + 1)] + Share(1, err));
  else r.below[4 * j] = static_cast<std::uint8_t>(r.b);  // the last column below has all its shares
  WriteBlackOrWhite(r.row + 4 * j, nw);
  r.a = r.b;
  r.b = c;
  r.cur = next;
}

// One row that has a row below, left to right.
void DiffuseRow(std::uint8_t* row, std::uint8_t* below, int width) {
  DiffusionRow r{row, below, row[0], 0, below[0]};
  if (width == 1) {
    DiffuseStep<false, false>(r, 0);
    return;
  }
  DiffuseStep<false, true>(r, 0);
  for (int j = 1; j < width - 1; ++j) DiffuseStep<true, true>(r, j);
  DiffuseStep<true, false>(r, width - 1);
}

}  // namespace

bool RasterFits(long long width, long long height) {
  return width >= 1 && height >= 1 && height <= 0xFFFF && RasterBytesPerRow(static_cast<std::size_t>(width)) <= 0xFFFF;
}

// Whole-vector loops over the surface; the compiler maps these types onto its SIMD registers.
typedef std::uint8_t Bytes16 __attribute__((vector_size(16)));
typedef std::uint32_t Words4 __attribute__((vector_size(16)));

void BrightenPixels(std::uint8_t* bits, std::size_t pixels) {
  // All four bytes: the fourth is never read, and whole pixels let the loop run on vectors.
  const std::size_t n = pixels * 4;
  std::size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    Bytes16 v;
    std::memcpy(&v, bits + i, 16);
    const Bytes16 sum = v + static_cast<std::uint8_t>(kBrighten);
    v = sum | static_cast<Bytes16>(sum < v);  // a wrapped byte becomes 255
    std::memcpy(bits + i, &v, 16);
  }
  for (; i < n; ++i) {
    const unsigned v = bits[i] + static_cast<unsigned>(kBrighten);
    bits[i] = static_cast<std::uint8_t>(v > 255 ? 255 : v);
  }
}

namespace {
// (b + g + r + 1) div 3 into b, g and r; the multiply-shift is exact for sums up to 767.
inline std::uint32_t GreyWord(std::uint32_t px) {
  const std::uint32_t s = (px & 0xFF) + ((px >> 8) & 0xFF) + ((px >> 16) & 0xFF) + 1;
  const std::uint32_t q = (s * 21846u) >> 16;
  return (px & 0xFF000000u) | q | (q << 8) | (q << 16);
}
}  // namespace

void GreyPixels(std::uint8_t* bits, std::size_t pixels) {
  std::size_t i = 0;
  for (; i + 4 <= pixels; i += 4) {
    Words4 px;
    std::memcpy(&px, bits + 4 * i, 16);
    const Words4 s = (px & 0xFF) + ((px >> 8) & 0xFF) + ((px >> 16) & 0xFF) + 1;
    const Words4 q = (s * 21846u) >> 16;
    px = (px & 0xFF000000u) | q | (q << 8) | (q << 16);
    std::memcpy(bits + 4 * i, &px, 16);
  }
  for (; i < pixels; ++i) {
    std::uint32_t px;
    std::memcpy(&px, bits + 4 * i, 4);
    px = GreyWord(px);
    std::memcpy(bits + 4 * i, &px, 4);
  }
}

void DiffuseErrors(std::uint8_t* bits, int width, int height) {
  if (bits == nullptr || width < 1 || height < 1) return;
  const std::size_t stride = static_cast<std::size_t>(width) * 4;
  for (int i = 0; i + 1 < height; ++i) {
    std::uint8_t* row = bits + static_cast<std::size_t>(i) * stride;
    DiffuseRow(row, row + stride, width);
  }
  // The last row gives only the right share.
  std::uint8_t* row = bits + static_cast<std::size_t>(height - 1) * stride;
  int cur = row[0];
  for (int j = 0; j < width; ++j) {
    const int nw = -(cur >> 7) & 255;
    const int err = cur - nw;
    WriteBlackOrWhite(row + 4 * j, nw);
    if (j + 1 < width) cur = Clamp255(row[4 * (j + 1)] + Share(7, err));
  }
}

void PackRaster(const std::uint8_t* bits, int width, int height, std::uint8_t* out) {
  const std::size_t bpr = RasterBytesPerRow(static_cast<std::size_t>(width));
  const std::size_t full = static_cast<std::size_t>(width) / 8;
  const int rest = width % 8;
  for (int i = 0; i < height; ++i) {
    const std::uint8_t* p = bits + static_cast<std::size_t>(i) * static_cast<std::size_t>(width) * 4;
    std::uint8_t* o = out + static_cast<std::size_t>(i) * bpr;
    for (std::size_t k = 0; k < full; ++k) {
      unsigned byte = 0;
      for (int bit = 0; bit < 8; ++bit) {
        std::uint32_t px;
        std::memcpy(&px, p + 32 * k + 4 * bit, 4);
        byte |= static_cast<unsigned>((px | 0xFF000000u) != 0xFFFFFFFFu) << (7 - bit);
      }
      o[k] = static_cast<std::uint8_t>(byte);
    }
    if (rest != 0) {
      unsigned byte = 0;
      for (int bit = 0; bit < rest; ++bit) {
        std::uint32_t px;
        std::memcpy(&px, p + 32 * full + 4 * bit, 4);
        byte |= static_cast<unsigned>((px | 0xFF000000u) != 0xFFFFFFFFu) << (7 - bit);
      }
      o[full] = static_cast<std::uint8_t>(byte);
    }
  }
}

void bmRLEEncode(KVRSDK&, std::uint8_t* out, std::size_t* length, const std::uint8_t* raster, std::uint32_t count) {
  std::size_t o = *length;
  std::uint32_t p = 0;
  while (p < count) {
    const std::uint8_t v = raster[p];
    if (v != 0x00 && v != 0xFF) {
      out[o++] = v;
      ++p;
      continue;
    }
    std::uint32_t run = 1;
    while (run < 255 && p + run < count && raster[p + run] == v) ++run;
    out[o++] = v;
    out[o++] = static_cast<std::uint8_t>(run);
    p += run;
  }
  *length = o;
}

std::int32_t bmImageProcessing(KVRSDK&, HDC dc, const BITMAPINFO* info) {
  SdkLog("bmImageProcessing Start.");
  WorkingCopy copy;
  if (!copy.Make(dc, info)) return kPictureError;
  const int w = copy.width(), h = copy.height();
  const std::size_t pixels = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
  BrightenPixels(copy.bits(), pixels);
  GreyPixels(copy.bits(), pixels);
  DiffuseErrors(copy.bits(), w, h);
  const int rows = StretchDIBits(dc, 0, 0, w, h, 0, 0, w, h, copy.bits(), info, DIB_RGB_COLORS, SRCCOPY);
  return rows == h ? 0 : kPictureError;
}

std::int32_t bmRaster(KVRSDK& ctx, HDC dc, const BITMAPINFO* info, std::int32_t x, std::int32_t y) {
  WorkingCopy copy;
  if (!copy.Make(dc, info) || !RasterFits(copy.width(), copy.height())) return kPictureError;
  const std::size_t bpr = RasterBytesPerRow(static_cast<std::size_t>(copy.width()));
  const std::size_t raster = bpr * static_cast<std::size_t>(copy.height());
  const std::size_t total = 11 + raster;  // at most 11 + 65535 * 65535, within 32 bits
  std::uint8_t* cmd = NewBuffer(total);
  if (cmd == nullptr) return kPictureError;
  cmd[0] = 'L';
  cmd[1] = 'D';
  Put16(cmd + 2, x);
  Put16(cmd + 4, y);
  Put16(cmd + 6, static_cast<std::int32_t>(bpr));
  Put16(cmd + 8, copy.height());
  PackRaster(copy.bits(), copy.width(), copy.height(), cmd + 10);
  cmd[10 + raster] = 0x0D;
  copy.Release();
  const std::int32_t written = Write(ctx, cmd, static_cast<std::uint32_t>(total));
  FreeBuffer(cmd, total);
  return written < 0 || static_cast<std::size_t>(written) < total ? kWriteError : 0;
}

std::int32_t bmRLE(KVRSDK& ctx, HDC dc, const BITMAPINFO* info, std::int32_t x, std::int32_t y) {
  WorkingCopy copy;
  if (!copy.Make(dc, info) || !RasterFits(copy.width(), copy.height())) return kPictureError;
  const std::size_t bpr = RasterBytesPerRow(static_cast<std::size_t>(copy.width()));
  const std::size_t raster = bpr * static_cast<std::size_t>(copy.height());
  std::uint8_t* packed = NewBuffer(raster);
  if (packed == nullptr) return kPictureError;
  PackRaster(copy.bits(), copy.width(), copy.height(), packed);
  const std::size_t capacity = 13 + 2 * raster;
  std::uint8_t* cmd = NewBuffer(capacity);
  if (cmd == nullptr) {
    FreeBuffer(packed, raster);
    return kPictureError;
  }
  cmd[0] = 'L';
  cmd[1] = 'C';
  cmd[2] = 'R';
  cmd[3] = 0x00;
  Put16(cmd + 4, x);
  Put16(cmd + 6, y);
  Put16(cmd + 8, static_cast<std::int32_t>(bpr));
  Put16(cmd + 10, copy.height());
  std::size_t length = 12;
  bmRLEEncode(ctx, cmd, &length, packed, static_cast<std::uint32_t>(raster));
  cmd[length++] = 0x0D;
  FreeBuffer(packed, raster);
  copy.Release();
  if (length > 0xFFFFFFFFu) {  // more than one write can carry
    FreeBuffer(cmd, length);
    return kPictureError;
  }
  const std::int32_t written = Write(ctx, cmd, static_cast<std::uint32_t>(length));
  std::int32_t result = 0;
  if (written < 0 || static_cast<std::size_t>(written) < length) {
    SdkLog("bmRLE : write fail. len = %d", written);
    result = kWriteError;
  }
  FreeBuffer(cmd, length);  // bytes past length were never written
  return result;
}
