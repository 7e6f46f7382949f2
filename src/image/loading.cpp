#include "image/loading.h"

#include <algorithm>
#include <cstring>

#include "kvrsdk.h"
#include "platform/regular_file.h"
#include "support/sdklog.h"

namespace {
// White rows below a region are diffused this many at a time until no error is left.
constexpr long long kTailRows = 64;
}  // namespace

bool RasterPrinter::Begin(const image::decode::Shape& s) {
  if (begun_ || !PictureFits(s.width, s.height) || s.decoded > kMaxPicturePixels) return false;
  if (!s.RegionInside()) return false;
  shape_ = s;
  if (shape_.regionWidth == 0 || shape_.regionHeight == 0) shape_.regionWidth = shape_.regionHeight = 0;
  const unsigned long long waiting = shape_.inOrder ? 0
                                                    : static_cast<unsigned long long>(shape_.regionWidth) *
                                                          static_cast<unsigned long long>(shape_.regionHeight);
  if (dither_ && waiting > kMaxWaitingGreyPixels) return false;
  const std::size_t width = static_cast<std::size_t>(s.width);
  const std::size_t bpr = RasterBytesPerRow(width);
  // A row of bytes, a packed row and a row of carried errors (with its two guards), aligned.
  const std::size_t rowBytes = (width + 15) & ~std::size_t{15};
  const std::size_t packedBytes = (bpr + 15) & ~std::size_t{15};
  std::uint8_t* rows = rowMemory_.Reserve(rowBytes + packedBytes + (width + 2) * sizeof(std::int16_t));
  if (rows == nullptr) return false;
  row_ = rows;
  packed_ = rows + rowBytes;
  above_ = reinterpret_cast<std::int16_t*>(rows + rowBytes + packedBytes);
  if (!shape_.inOrder && shape_.regionHeight > 0) {
    region_.width = shape_.regionWidth;
    region_.height = shape_.regionHeight;
    // Without diffusion a pixel needs only its bit: white is zeros, whose pages cost nothing
    // until a pixel that prints is written.
    region_.packed = !dither_;
    const std::size_t w = static_cast<std::size_t>(shape_.regionWidth);
    region_.stride = region_.packed ? RasterBytesPerRow(w) : w;
    const std::size_t bytes = region_.stride * static_cast<std::size_t>(region_.height);
    region_.pixels = region_.packed ? regionMemory_.ReserveZeroed(bytes) : regionMemory_.Reserve(bytes);
    if (region_.pixels == nullptr) return false;
    if (!region_.packed) std::memset(region_.pixels, 255, bytes);
  }
  if (!command_.Start(compress_, x_, y_, s.width, s.height)) return false;
  if (dither_) {
    if (logName_ != nullptr) SdkLog("%s : using error diffusion.", logName_);
    SdkLog("bmImageProcessing Start.");
    if (shape_.regionHeight > 0 && !ditherer_.Start(s.width, shape_.regionHeight, this)) return false;
  }
  // Rows above the region are white and, having no error above them, stay so when diffused.
  command_.PutWhiteRows(shape_.top);
  begun_ = true;
  return true;
}

// One region row to the next stage: the decoder's pixels, or with diffusion the waiting grey row.
void RasterPrinter::RegionRow(const std::uint8_t* picture, const std::uint32_t* bgrx) {
  const int width = shape_.width, left = shape_.left, w = shape_.regionWidth;
  if (dither_) {
    std::int16_t* v = ditherer_.NextRow();
    if (w != width) {
      std::fill(v, v + left, static_cast<std::int16_t>(255));
      std::fill(v + left + w, v + width, static_cast<std::int16_t>(255));
    }
    if (bgrx != nullptr)
      BrightGreyRow(bgrx, w, v + left, kernels_);
    else
      std::copy(picture, picture + w, v + left);
    ditherer_.Push();
    return;
  }
  if (w != width) {
    std::memset(row_, 255, static_cast<std::size_t>(left));
    std::memset(row_ + left + w, 255, static_cast<std::size_t>(width - left - w));
  }
  ThresholdRow(bgrx, w, row_ + left, kernels_);
  TakeRow(row_);
}

void RasterPrinter::PutRow(const std::uint32_t* bgrx) {
  if (!begun_ || !shape_.inOrder || rowsGiven_ >= shape_.regionHeight) return;
  ++rowsGiven_;
  RegionRow(nullptr, bgrx);
}

void RasterPrinter::PutPixels(int y, int x, int step, const std::uint32_t* bgrx, int count) {
  if (!begun_ || shape_.inOrder || count <= 0) return;
  if (y < 0 || y >= region_.height || x < 0 || step < 1 || x >= region_.width ||
      (count - 1) > (region_.width - 1 - x) / step)
    return;
  std::uint8_t* row = region_.Row(y);
  if (region_.packed) {
    for (int k = 0, j = x; k < count; ++k, j += step) {
      const auto bit = static_cast<std::uint8_t>(0x80u >> (j & 7));
      std::uint8_t& b = row[j >> 3];
      b = Threshold(bgrx[k]) == 0 ? static_cast<std::uint8_t>(b | bit) : static_cast<std::uint8_t>(b & ~bit);
    }
  } else {
    for (int k = 0; k < count; ++k)
      row[static_cast<std::size_t>(x) + static_cast<std::size_t>(k) * static_cast<std::size_t>(step)] =
          BrightGrey(bgrx[k]);
  }
}

// A packed region row on to the command: as it is where the region spans the picture, else
// unpacked into a row of the picture's width.
void RasterPrinter::PackedRegionRow(const std::uint8_t* bits) {
  const int width = shape_.width, left = shape_.left, w = shape_.regionWidth;
  if (w == width) {
    command_.PutRow(bits);
    return;
  }
  std::memset(row_, 255, static_cast<std::size_t>(width));
  for (int j = 0; j < w; ++j)
    if (((bits[j >> 3] >> (7 - (j & 7))) & 1) != 0) row_[left + j] = 0;
  TakeRow(row_);
}

void RasterPrinter::TakeRow(const std::uint8_t* row) {
  PackRow(row, shape_.width, packed_, kernels_);
  command_.PutRow(packed_);
}

// Below the region every pixel starts white. Without diffusion they stay so; with it, the errors
// of the last rows run on until a row gives none, and from there on everything is white.
void RasterPrinter::WhiteRowsBelow(long long count) {
  while (dither_ && count > 0 && shape_.regionHeight > 0 && !ditherer_.LastErrorsZero()) {
    const int width = shape_.width;
    std::copy(ditherer_.LastErrors() - 1, ditherer_.LastErrors() + width + 1, above_);
    const long long band = std::min(count, kTailRows);
    if (!ditherer_.Start(width, static_cast<int>(band), this, above_ + 1)) {
      begun_ = false;  // no scratch: the picture cannot be finished
      return;
    }
    for (long long r = 0; r < band; ++r) {
      std::int16_t* v = ditherer_.NextRow();
      std::fill(v, v + width, static_cast<std::int16_t>(255));
      ditherer_.Push();
    }
    count -= band;
  }
  command_.PutWhiteRows(count);
}

std::int32_t RasterPrinter::Send(KVRSDK& ctx) {
  if (!begun_) return KVR_E_PICTURE;
  if (shape_.inOrder) {
    if (rowsGiven_ != shape_.regionHeight) return KVR_E_PICTURE;
  } else {
    for (int r = 0; r < region_.height; ++r) {
      if (region_.packed)
        PackedRegionRow(region_.Row(r));
      else
        RegionRow(region_.Row(r), nullptr);
    }
    regionMemory_.Release();
  }
  WhiteRowsBelow(static_cast<long long>(shape_.height) - shape_.top - shape_.regionHeight);
  if (!begun_) return KVR_E_PICTURE;
  return command_.Send(ctx);
}

bool ReadPictureFile(const char16_t* path, PictureBuffer& out, std::size_t* size) {
  *size = 0;
  out.Release();
  plat::RegularFile file(path);
  if (!file.IsOpen()) return false;
  std::uint8_t* data = out.Reserve(file.Size());
  if (data == nullptr || !file.ReadAll(data)) {
    out.Release();
    return false;
  }
  *size = file.Size();
  return true;
}

bool LoadPicture(const char16_t* path, bool bitmapFile, image::decode::PixelSink& sink) {
  PictureBuffer file;  // wiped when it goes, however the decoder ends
  std::size_t size = 0;
  if (!ReadPictureFile(path, file, &size)) return false;
  const image::decode::Format format =
      bitmapFile ? image::decode::Format::kBmp : image::decode::Sniff(file.data(), size);
  return image::decode::Decode(format, file.data(), size, sink);
}
