// The one plain picture of the raster road, its memory and the limits on its size.
#pragma once

#include <cstddef>
#include <cstdint>

// Largest picture printed, in pixels (2^28: a picture of one byte a pixel stays within 256 MB).
// Larger ones are refused before any pixel memory is allocated.
constexpr unsigned long long kMaxPicturePixels = 1ull << 28;

// Bytes per packed row of a picture width pixels wide.
inline std::size_t RasterBytesPerRow(std::size_t width) { return (width + 7) / 8; }
// Whether the 16-bit fields of the commands can carry the picture's rows and bytes per row.
bool RasterFits(long long width, long long height);
// RasterFits, and no more than kMaxPicturePixels.
bool PictureFits(long long width, long long height);

// Memory for one picture call (pixels, scratch, commands): asked through the allocation seam and
// wiped before it is released, like other printer data.
class PictureBuffer {
 public:
  PictureBuffer() = default;
  ~PictureBuffer() { Release(); }
  PictureBuffer(const PictureBuffer&) = delete;
  PictureBuffer& operator=(const PictureBuffer&) = delete;
  // At least n bytes (contents undefined); NULL when they cannot be had.
  std::uint8_t* Reserve(std::size_t n);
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

// One byte a pixel, rows top down, stride bytes apart. With dithering a byte holds the pixel
// brightened and grey; without, 0 for a pixel that prints and 255 for a white one. Pictures whose
// rows arrive in order never exist whole: each row goes on as it arrives.
struct Picture {
  int width = 0;
  int height = 0;
  std::size_t stride = 0;
  std::uint8_t* pixels = nullptr;
  std::uint8_t* Row(int y) const { return pixels + static_cast<std::size_t>(y) * stride; }
};
