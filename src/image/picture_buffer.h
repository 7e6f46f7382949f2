// The memory of a picture call: the file's bytes, the decoders' rows, the waiting region, the
// diffusion's scratch and the command.
#pragma once

#include <cstddef>
#include <cstdint>

// Asked through the allocation seam (its size comes from the file) and wiped before it is
// released, like other printer data, whichever way the call ends.
class PictureBuffer {
 public:
  PictureBuffer() = default;
  ~PictureBuffer() { Release(); }
  PictureBuffer(const PictureBuffer&) = delete;
  PictureBuffer& operator=(const PictureBuffer&) = delete;
  // At least n bytes (contents undefined), the block kept when it is large enough; NULL when
  // they cannot be had.
  std::uint8_t* Reserve(std::size_t n);
  // n bytes of zeros, the pages untouched until written; NULL when they cannot be had.
  std::uint8_t* ReserveZeroed(std::size_t n);
  // count zeroed elements of T.
  template <class T>
  T* ReserveZeroedArray(std::size_t count) {
    if (count > SIZE_MAX / sizeof(T)) return nullptr;
    return reinterpret_cast<T*>(ReserveZeroed(count * sizeof(T)));
  }
  void Release();
  // Only the first n bytes were written since Reserve: the rest need no wiping (and stay
  // untouched).
  void WrittenOnly(std::size_t n) { written_ = n < written_ ? n : written_; }
  std::uint8_t* data() const { return data_; }

 private:
  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t written_ = 0;
};
