// The one plain picture of the raster road and the limits on its size.
#pragma once

#include <cstddef>
#include <cstdint>

// Largest picture printed, in pixels (2^28: its plain command holds 32 MB of raster). Larger ones
// are refused before any pixel memory is allocated.
constexpr unsigned long long kMaxPicturePixels = 1ull << 28;
// Largest region that waits whole at one byte a pixel (rows out of order, dithered): 128 MB, so
// that it and the command stay well under 300 MB.
constexpr unsigned long long kMaxWaitingGreyPixels = 1ull << 27;

// Bytes per packed row of a picture width pixels wide.
inline std::size_t RasterBytesPerRow(std::size_t width) { return (width + 7) / 8; }
// Whether the 16-bit fields of the commands can carry the picture's rows and bytes per row, and it
// has no more than kMaxPicturePixels.
bool PictureFits(long long width, long long height);

// Rows top down, stride bytes apart. With dithering one byte a pixel, the pixel brightened and
// grey; without, packed: one bit a pixel as the raster has it (leftmost in bit 7, 1 where it
// prints). Pictures whose rows arrive in order never exist whole: each row goes on as it arrives.
struct Picture {
  int width = 0;
  int height = 0;
  bool packed = false;
  std::size_t stride = 0;
  std::uint8_t* pixels = nullptr;
  std::uint8_t* Row(int y) const { return pixels + static_cast<std::size_t>(y) * stride; }
};
