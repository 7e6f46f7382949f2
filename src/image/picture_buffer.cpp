/*
 * Owns one heap block at a time and wipes its written part before freeing it.
 */
#include "image/picture_buffer.h"

#include <cstdlib>

#include "platform/seams.h"
#include "platform/wipe.h"

std::uint8_t* PictureBuffer::Reserve(std::size_t n) {
  if (n <= size_ && data_ != nullptr) {
    // The caller may now write the whole block, so an earlier WrittenOnly must not shorten the
    // wipe.
    written_ = size_;
    return data_;
  }
  Release();
  // malloc(0) may return null, which would look like a failure.
  if (n == 0) n = 1;
  if (plat::test::AllocationRefused(n)) return nullptr;
  data_ = static_cast<std::uint8_t*>(std::malloc(n));
  size_ = written_ = data_ != nullptr ? n : 0;
  return data_;
}

std::uint8_t* PictureBuffer::ReserveZeroed(std::size_t n) {
  Release();
  if (n == 0) n = 1;
  if (plat::test::AllocationRefused(n)) return nullptr;
  data_ = static_cast<std::uint8_t*>(std::calloc(n, 1));
  size_ = written_ = data_ != nullptr ? n : 0;
  return data_;
}

void PictureBuffer::Release() {
  if (data_ == nullptr) return;
  plat::SecureZero(data_, written_);
  std::free(data_);
  data_ = nullptr;
  size_ = written_ = 0;
}
