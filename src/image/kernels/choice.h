// Which kernels a picture runs, and the per-pixel rules every set follows. The sets themselves
// and the diffusion's state are in kernels.h, which only the kernels and their dispatch include.
#pragma once

#include <cstdint>

// Which code the kernels run; every choice gives the same bytes. kFast: the widest vector
// instructions this machine has; kPortable: plain code; kSse2 and kAvx2: one set of vector code,
// where KernelsRunHere says the build and the machine have it (tests run each of them).
enum class PictureKernels { kFast, kPortable, kSse2, kAvx2 };
bool KernelsRunHere(PictureKernels kernels);
// The set that runs for a choice: kFast the widest this machine has, and a set the build or the
// machine lacks the portable one. A picture asks once; the row functions take a resolved set (or
// kFast) as it is.
PictureKernels ResolveKernels(PictureKernels kernels);

namespace image::kernels {
constexpr int kBrighten = 255 * 15 / 100;  // 38: 15 per cent, the fraction dropped
}  // namespace image::kernels

// Pixels are 32-bit BGRX (blue first; the fourth byte is never read).
// Brighten and grey: each of blue, green and red + 38 (at most 255), then their mean to the nearest
// integer, (b + g + r + 1) div 3.
inline std::uint8_t BrightGrey(std::uint32_t px) {
  unsigned sum = 1;
  for (int c = 0; c < 3; ++c) {
    const unsigned v = ((px >> (8 * c)) & 0xFF) + image::kernels::kBrighten;
    sum += v > 255 ? 255 : v;
  }
  return static_cast<std::uint8_t>((sum * 21846u) >> 16);  // sum div 3 for sums up to 767
}
// Threshold: 0 for a pixel that prints (blue, green and red not all 255), 255 for a white one.
inline std::uint8_t Threshold(std::uint32_t px) { return (px | 0xFF000000u) == 0xFFFFFFFFu ? 255 : 0; }
