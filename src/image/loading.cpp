#include "image/loading.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "kvrsdk.h"
#include "support/alloc.h"
#include "support/sdklog.h"

namespace {
// White rows below a region are diffused this many at a time until no error is left.
constexpr long long kTailRows = 64;
}  // namespace

bool RasterPrinter::Begin(const plat::codec::Shape& s) {
  if (begun_ || !PictureFits(s.width, s.height) || s.decoded > kMaxPicturePixels) return false;
  if (!s.RegionInside()) return false;
  shape_ = s;
  if (shape_.regionWidth == 0 || shape_.regionHeight == 0) shape_.regionWidth = shape_.regionHeight = 0;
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
    region_.stride = static_cast<std::size_t>(shape_.regionWidth);
    const std::size_t bytes = region_.stride * static_cast<std::size_t>(region_.height);
    region_.pixels = regionMemory_.Reserve(bytes);
    if (region_.pixels == nullptr) return false;
    std::memset(region_.pixels, 255, bytes);  // white, with and without diffusion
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

// One region row (from the decoder's pixels, or from the waiting picture) to the next stage.
void RasterPrinter::RegionRow(const std::uint8_t* picture, const std::uint32_t* bgrx) {
  const int width = shape_.width, left = shape_.left, w = shape_.regionWidth;
  if (dither_) {
    std::int16_t* v = ditherer_.NextRow();
    if (w != width) {
      std::fill(v, v + left, static_cast<std::int16_t>(255));
      std::fill(v + left + w, v + width, static_cast<std::int16_t>(255));
    }
    if (bgrx != nullptr) BrightGreyRow(bgrx, w, v + left, kernels_);
    else std::copy(picture, picture + w, v + left);
    ditherer_.Push();
    return;
  }
  if (w != width) {
    std::memset(row_, 255, static_cast<std::size_t>(left));
    std::memset(row_ + left + w, 255, static_cast<std::size_t>(width - left - w));
  }
  if (bgrx != nullptr) ThresholdRow(bgrx, w, row_ + left, kernels_);
  else std::memcpy(row_ + left, picture, static_cast<std::size_t>(w));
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
  std::uint8_t* out = region_.Row(y) + x;
  if (dither_) {
    for (int k = 0; k < count; ++k) out[static_cast<std::size_t>(k) * step] = BrightGrey(bgrx[k]);
  } else {
    for (int k = 0; k < count; ++k) out[static_cast<std::size_t>(k) * step] = Threshold(bgrx[k]);
  }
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
    for (int r = 0; r < region_.height; ++r) RegionRow(region_.Row(r), nullptr);
    regionMemory_.Release();
  }
  WhiteRowsBelow(static_cast<long long>(shape_.height) - shape_.top - shape_.regionHeight);
  if (!begun_) return KVR_E_PICTURE;
  return command_.Send(ctx);
}

bool LoadPicture(const char16_t* path, bool bitmapFile, plat::codec::PixelSink& sink) {
  plat::codec::PictureBytes<std::uint8_t> file;  // wiped when it goes, however the decoder ends
  if (!plat::codec::ReadPictureFile(path, file)) return false;
  const plat::codec::Format format = bitmapFile ? plat::codec::Format::kBmp : plat::codec::Sniff(file.data(), file.size());
  return plat::codec::Decode(format, file.data(), file.size(), sink);
}
