// The plain kernels: every machine runs them, and the vector sets are checked against them.
#include "image/kernels/kernels.h"

namespace image::kernels {

namespace portable {

void BlackOrWhite(const std::int16_t* x, int width, std::uint8_t* out) {
  for (int j = 0; j < width; ++j) out[j] = x[j] >= 128 ? 255 : 0;
}
void BrightGreyRow(const std::uint32_t* px, int width, std::int16_t* v) {
  for (int j = 0; j < width; ++j) v[j] = static_cast<std::int16_t>(BrightGrey(px[j]));
}
void ThresholdRow(const std::uint32_t* px, int width, std::uint8_t* out) {
  for (int j = 0; j < width; ++j) out[j] = Threshold(px[j]);
}

}  // namespace portable

namespace {

constexpr int kXMin = -56, kXMax = 311;  // a pixel before its clamp: 0..255 plus a right share

// The pixel's error given x, its value with every share added and before the last clamp.
constexpr int ErrorOf(int x) {
  const int old = x < 0 ? 0 : (x > 255 ? 255 : x);
  return old >= 128 ? old - 255 : old;
}
constexpr int Share(int k, int err) { return (k * err + 8) >> 4; }

// The right share a pixel gives, by its x: the only step the chain along a row has to wait for.
struct RightShareTable {
  std::int8_t share[kXMax - kXMin + 1];
};
constexpr RightShareTable MakeRightShares() {
  RightShareTable t{};
  for (int x = kXMin; x <= kXMax; ++x) t.share[x - kXMin] = static_cast<std::int8_t>(Share(7, ErrorOf(x)));
  return t;
}
constexpr RightShareTable kRightShares = MakeRightShares();
static_assert(Share(7, -127) >= kXMin && 255 + Share(7, 127) <= kXMax, "table covers every x");

inline int Clamp255(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

constexpr int kScalarChains = 8;

// The right-share chains of n rows, interleaved; x replaces v in place.
template <int N>
void RunChains(std::int16_t* const* rows, int* carry) {
  std::int16_t* r[static_cast<std::size_t>(N)];
  std::intptr_t s[static_cast<std::size_t>(N)];  // pointer-sized, so that x indexes the table without a sign extension
  for (int j = 0; j < N; ++j) {
    r[j] = rows[j];
    s[j] = carry[j];
  }
  const std::int8_t* share = kRightShares.share - kXMin;
  for (int k = 0; k < kStepColumns; ++k) {
    for (int j = 0; j < N; ++j) {
      const std::intptr_t x = r[j][k] + s[j];
      r[j][k] = static_cast<std::int16_t>(x);
      s[j] = share[x];
    }
  }
  for (int j = 0; j < N; ++j) carry[j] = static_cast<int>(s[j]);
}

void RunChains(int n, std::int16_t* const* rows, int* carry) {
  switch (n) {
    case 1: RunChains<1>(rows, carry); break;
    case 2: RunChains<2>(rows, carry); break;
    case 3: RunChains<3>(rows, carry); break;
    case 4: RunChains<4>(rows, carry); break;
    case 5: RunChains<5>(rows, carry); break;
    case 6: RunChains<6>(rows, carry); break;
    case 7: RunChains<7>(rows, carry); break;
    default: RunChains<kScalarChains>(rows, carry); break;
  }
}

// The per-chunk work around the chains, on kStepColumns columns at a time.
struct PortableKernels {
  static constexpr int kChains = kScalarChains;
  static void Chains(int n, std::int16_t* const* rows, int* carry, std::int16_t*) { RunChains(n, rows, carry); }
  // The shares of the row above, in the order its pixels give them: lower right from column
  // m - 1, below from m, lower left from m + 1, each clamped. above[-1] and above[kStepColumns] are read.
  static void SharesBelow(std::int16_t* v, const std::int16_t* above) {
    for (int m = 0; m < kStepColumns; ++m) {
      int b = v[m];
      b = Clamp255(b + Share(1, above[m - 1]));
      b = Clamp255(b + Share(5, above[m]));
      b = Clamp255(b + Share(3, above[m + 1]));
      v[m] = static_cast<std::int16_t>(b);
    }
  }
  static void Errors(const std::int16_t* x, std::int16_t* err) {
    for (int m = 0; m < kStepColumns; ++m) err[m] = static_cast<std::int16_t>(ErrorOf(x[m]));
  }
  static void BlackOrWhite(const std::int16_t* x, int width, std::uint8_t* out) {
    portable::BlackOrWhite(x, width, out);
  }
};

void RunPortableSteps(Wavefront& w, long long until) { RunSteps<PortableKernels>(w, until); }

}  // namespace

const KernelSet kPortableSet = {PortableKernels::kChains, portable::BrightGreyRow, portable::ThresholdRow,
                                RunPortableSteps};

}  // namespace image::kernels
