// The pixel kernels behind one dispatch point (dither.cpp): brighten and grey, the threshold and
// the steps of the error diffusion, in plain code (dither_portable.cpp), on 128-bit vectors
// (dither_sse2.cpp) and on 256-bit ones (dither_avx2.cpp). Every set gives the same bytes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "image/kernels/choice.h"

// The 256-bit set is compiled for x86-64 whatever the build's flags, and runs where the machine
// has it.
#if defined(__x86_64__) && defined(__SSE2__) && (defined(__GNUC__) || defined(__clang__))
#define KVRSDK_AVX2 1
#else
#define KVRSDK_AVX2 0
#endif

namespace image::kernels {

// The error diffusion. With 16 * b a multiple of 16, floor((16 * b + k * err + 8) / 16) is b + ((k * err + 8) >> 4), so
// every share is an addition of a small number. Within a row only the right share is serial; the
// shares to the row below can be given a run of columns at a time once the row above has passed
// them. Rows therefore advance as a wavefront: each row runs a few chunks behind the row above it,
// and the serial chains of the rows in flight run side by side (interleaved in plain code, one row
// per vector lane in the fast kernels). Rows are kept as int16 values in scratch rows; the surface
// is read once (grey values) and written once (black or white) per row.

constexpr int kStepColumns = 16;  // columns a row advances per step
constexpr int kSlots = 18;        // rows in flight at most, and two more whose errors are read

// Where a diffusion stands: its rows in flight and the steps run so far. It lives at the front of
// the diffusion's scratch memory.
struct Wavefront {
  void (*take)(void* user, const std::uint8_t* row) = nullptr;  // a finished row, black or white
  void* user = nullptr;
  std::uint8_t* finished = nullptr;
  int width = 0;
  long long height = 0;
  long long chunks = 0;
  long long lag = 0;
  long long steps = 0;
  std::size_t padded = 0;
  long long t = 0;
  long long first = 0, last = -1, done = 0, doneLast = -1;
  std::int16_t* values[kSlots] = {};
  std::int16_t* errors[kSlots + 1] = {};  // the last: the row above the first row
  std::int16_t* spare = nullptr;
  int carry[kSlots] = {};
};

// One set of kernels.
struct KernelSet {
  int chains;  // rows whose right-share chains run side by side
  void (*brightGreyRow)(const std::uint32_t* bgrx, int width, std::int16_t* out);
  void (*thresholdRow)(const std::uint32_t* bgrx, int width, std::uint8_t* out);
  void (*runSteps)(Wavefront& w, long long until);  // the steps up to until (or the last)
};
extern const KernelSet kPortableSet;
#if defined(__SSE2__)
extern const KernelSet kSse2Set;
#endif
#if KVRSDK_AVX2
extern const KernelSet kAvx2Set;
#endif

// The narrower sets' row code, for the ends of rows the wider ones leave.
namespace portable {
void BrightGreyRow(const std::uint32_t* bgrx, int width, std::int16_t* out);
void ThresholdRow(const std::uint32_t* bgrx, int width, std::uint8_t* out);
// The finished row: 0 (prints) or 255 a pixel.
void BlackOrWhite(const std::int16_t* x, int width, std::uint8_t* out);
}  // namespace portable
#if defined(__SSE2__)
namespace sse2 {
void BrightGreyRow(const std::uint32_t* bgrx, int width, std::int16_t* out);
void ThresholdRow(const std::uint32_t* bgrx, int width, std::uint8_t* out);
void BlackOrWhite(const std::int16_t* x, int width, std::uint8_t* out);
}  // namespace sse2
#endif

// The steps up to until (or the last) with the kernels K.
template <class K>
void RunSteps(Wavefront& w, long long until) {
  constexpr int kChains = K::kChains;
  constexpr int slots = kSlots;
  std::int16_t* rows[static_cast<std::size_t>(kChains)];
  int chainCarry[static_cast<std::size_t>(kChains)];
  // Locals while the steps run: the stores through the row pointers could otherwise alias them.
  const long long steps = w.steps, lag = w.lag, chunks = w.chunks, height = w.height;
  const int width = w.width;
  const std::size_t padded = w.padded;
  std::int16_t* const* values = w.values;
  std::int16_t* const* errors = w.errors;
  int* carry = w.carry;
  long long t = w.t, first = w.first, last = w.last, done = w.done, doneLast = w.doneLast;
  for (; t <= until && t <= steps; ++t) {
    if (t < steps) {
      if (t - lag * first >= chunks) ++first;
      if (last + 1 < height && t >= lag * (last + 1)) {
        ++last;
        carry[last % slots] = 0;
      }
    } else {
      first = last + 1;
    }
    int n = 0;
    int slot = static_cast<int>(first % slots);
    for (long long i = first; i <= last; ++i, ++n) {
      const long long q = t - lag * i;
      std::int16_t* v = values[slot] + q * kStepColumns;
      const int above = i == 0 ? slots : (slot == 0 ? slots - 1 : slot - 1);
      K::SharesBelow(v, errors[above] + q * kStepColumns);
      rows[n] = v;
      chainCarry[n] = carry[slot];
      if (++slot == slots) slot = 0;
    }
    if (n > 0) K::Chains(n, rows, chainCarry, w.spare);
    n = 0;
    slot = static_cast<int>(first % slots);
    for (long long i = first; i <= last; ++i, ++n) {
      carry[slot] = chainCarry[n];
      if (++slot == slots) slot = 0;
    }
    slot = static_cast<int>(done % slots);
    for (long long i = done; i <= doneLast; ++i) {
      const long long q = t - 1 - lag * i;
      std::int16_t* e = errors[slot];
      K::Errors(values[slot] + q * kStepColumns, e + q * kStepColumns);
      if (q == chunks - 1) {
        // Columns past the picture give the row below nothing.
        std::fill(e + width, e + padded, static_cast<std::int16_t>(0));
        K::BlackOrWhite(values[slot], width, w.finished);
        w.take(w.user, w.finished);
      }
      if (++slot == slots) slot = 0;
    }
    done = first;
    doneLast = last;
  }
  w.t = t;
  w.first = first;
  w.last = last;
  w.done = done;
  w.doneLast = doneLast;
}

}  // namespace image::kernels
