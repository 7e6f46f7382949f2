// The sink of the picture fuzz targets: the size limits of PrintImage without dithering, and a
// check of everything a decoder hands over (region inside the picture, pixels inside the region,
// rows in order no more than promised).
#pragma once

#include <cstdlib>

#include "image/picture.h"
#include "image/decode/decode.h"

class CheckingSink final : public image::decode::PixelSink {
 public:
  bool Begin(const image::decode::Shape& s) override {
    if (begun_) std::abort();
    begun_ = true;
    shape_ = s;
    if (!s.RegionInside()) std::abort();
    return PictureFits(s.width, s.height) && s.decoded <= kMaxPicturePixels;
  }
  void PutRow(const std::uint32_t* bgrx) override {
    if (!begun_ || !shape_.inOrder || rows_ >= shape_.regionHeight) std::abort();
    volatile std::uint32_t sum = 0;
    for (int x = 0; x < shape_.regionWidth; ++x) sum = sum + bgrx[x];
    ++rows_;
  }
  void PutPixels(int y, int x, int step, const std::uint32_t* bgrx, int count) override {
    if (!begun_ || shape_.inOrder || y < 0 || y >= shape_.regionHeight || x < 0 || step < 1 || count < 1 ||
        static_cast<long long>(x) + static_cast<long long>(count - 1) * step >= shape_.regionWidth)
      std::abort();
    volatile std::uint32_t sum = 0;
    for (int k = 0; k < count; ++k) sum = sum + bgrx[k];
  }
  // After a successful decode every promised row came.
  void CheckComplete() const {
    if (!begun_ || (shape_.inOrder && rows_ != shape_.regionHeight)) std::abort();
  }

 private:
  bool begun_ = false;
  image::decode::Shape shape_;
  int rows_ = 0;
};
