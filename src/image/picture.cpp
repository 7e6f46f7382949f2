/*
 * Checks picture sizes against the command's fields and the pixel limit, and manages a reusable
 * heap block that is wiped before it is freed.
 */
#include "image/picture.h"

#include <cstdlib>

#include "platform/seams.h"
#include "support/alloc.h"

bool RasterFits(long long width, long long height) {
  return width >= 1 && height >= 1 && height <= 0xFFFF && RasterBytesPerRow(static_cast<std::size_t>(width)) <= 0xFFFF;
}

bool PictureFits(long long width, long long height) {
  // RasterFits runs first: it bounds both factors, so the 64-bit product cannot overflow.
  return RasterFits(width, height) &&
         static_cast<unsigned long long>(width) * static_cast<unsigned long long>(height) <= kMaxPicturePixels;
}

std::uint8_t* PictureBuffer::Reserve(std::size_t n) {
  if (n <= size_ && data_ != nullptr) {
    // The whole block counts as written again; otherwise an earlier WrittenOnly would make Release
    // skip bytes written in this use.
    written_ = size_;
    return data_;
  }
  Release();
  if (n == 0) n = 1;
  if (plat::test::AllocationRefused(n)) return nullptr;
  data_ = static_cast<std::uint8_t*>(std::malloc(n));
  size_ = written_ = data_ != nullptr ? n : 0;
  return data_;
}

void PictureBuffer::Release() {
  if (data_ == nullptr) return;
  SecureZero(data_, written_);
  std::free(data_);
  data_ = nullptr;
  size_ = written_ = 0;
}
