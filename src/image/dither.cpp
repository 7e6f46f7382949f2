#include "image/dither.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
// 256-bit kernels are compiled for x86-64 whatever the build's flags, and run where the machine
// has them.
#if defined(__x86_64__) && defined(__SSE2__) && (defined(__GNUC__) || defined(__clang__))
#define KVRSDK_AVX2 1
#include <immintrin.h>
#else
#define KVRSDK_AVX2 0
#endif

namespace {
constexpr int kBrighten = 255 * 15 / 100;  // 38: 15 per cent, the fraction dropped
}  // namespace

std::uint8_t BrightGrey(std::uint32_t px) {
  unsigned sum = 1;
  for (int c = 0; c < 3; ++c) {
    const unsigned v = ((px >> (8 * c)) & 0xFF) + kBrighten;
    sum += v > 255 ? 255 : v;
  }
  return static_cast<std::uint8_t>((sum * 21846u) >> 16);  // sum div 3 for sums up to 767
}

std::uint8_t Threshold(std::uint32_t px) { return (px | 0xFF000000u) == 0xFFFFFFFFu ? 255 : 0; }

// ---- Error diffusion ----------------------------------------------------------------------------
//
// With 16 * b a multiple of 16, floor((16 * b + k * err + 8) / 16) is b + ((k * err + 8) >> 4), so
// every share is an addition of a small number. Within a row only the right share is serial; the
// shares to the row below can be given a run of columns at a time once the row above has passed
// them. Rows therefore advance as a wavefront: each row runs a few chunks behind the row above it,
// and the serial chains of the rows in flight run side by side (interleaved in plain code, one row
// per vector lane in the fast kernels). Rows are kept as int16 values in scratch rows; the surface
// is read once (grey values) and written once (black or white) per row.
namespace {

constexpr int kChunk = 16;            // columns a row advances per step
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
  std::int16_t* r[N];
  std::intptr_t s[N];  // pointer-sized, so that x indexes the table without a sign extension
  for (int j = 0; j < N; ++j) {
    r[j] = rows[j];
    s[j] = carry[j];
  }
  const std::int8_t* share = kRightShares.share - kXMin;
  for (int k = 0; k < kChunk; ++k) {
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

// The per-chunk work around the chains, on kChunk columns at a time.
struct PortableKernels {
  static constexpr int kChains = kScalarChains;
  static void Chains(int n, std::int16_t* const* rows, int* carry, std::int16_t*) { RunChains(n, rows, carry); }
  // The shares of the row above, in the order its pixels give them: lower right from column
  // m - 1, below from m, lower left from m + 1, each clamped. above[-1] and above[kChunk] are read.
  static void SharesBelow(std::int16_t* v, const std::int16_t* above) {
    for (int m = 0; m < kChunk; ++m) {
      int b = v[m];
      b = Clamp255(b + Share(1, above[m - 1]));
      b = Clamp255(b + Share(5, above[m]));
      b = Clamp255(b + Share(3, above[m + 1]));
      v[m] = static_cast<std::int16_t>(b);
    }
  }
  static void Errors(const std::int16_t* x, std::int16_t* err) {
    for (int m = 0; m < kChunk; ++m) err[m] = static_cast<std::int16_t>(ErrorOf(x[m]));
  }
  // The finished row: 0 (prints) or 255 a pixel.
  static void BlackOrWhite(const std::int16_t* x, int width, std::uint8_t* out) {
    for (int j = 0; j < width; ++j) out[j] = x[j] >= 128 ? 255 : 0;
  }
  static void BrightGreyRow(const std::uint32_t* px, int width, std::int16_t* v) {
    for (int j = 0; j < width; ++j) v[j] = static_cast<std::int16_t>(BrightGrey(px[j]));
  }
  static void ThresholdRow(const std::uint32_t* px, int width, std::uint8_t* out) {
    for (int j = 0; j < width; ++j) out[j] = Threshold(px[j]);
  }
};

#if defined(__SSE2__)
struct Sse2Kernels {
  static constexpr int kChains = 16;
  static __m128i Load(const std::int16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
  static void Store(std::int16_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
  // 8 x 8 values: the rows of m become its columns.
  static void Transpose(__m128i* m) {
    const __m128i t0 = _mm_unpacklo_epi16(m[0], m[1]), t1 = _mm_unpackhi_epi16(m[0], m[1]);
    const __m128i t2 = _mm_unpacklo_epi16(m[2], m[3]), t3 = _mm_unpackhi_epi16(m[2], m[3]);
    const __m128i t4 = _mm_unpacklo_epi16(m[4], m[5]), t5 = _mm_unpackhi_epi16(m[4], m[5]);
    const __m128i t6 = _mm_unpacklo_epi16(m[6], m[7]), t7 = _mm_unpackhi_epi16(m[6], m[7]);
    const __m128i u0 = _mm_unpacklo_epi32(t0, t2), u1 = _mm_unpackhi_epi32(t0, t2);
    const __m128i u2 = _mm_unpacklo_epi32(t1, t3), u3 = _mm_unpackhi_epi32(t1, t3);
    const __m128i u4 = _mm_unpacklo_epi32(t4, t6), u5 = _mm_unpackhi_epi32(t4, t6);
    const __m128i u6 = _mm_unpacklo_epi32(t5, t7), u7 = _mm_unpackhi_epi32(t5, t7);
    m[0] = _mm_unpacklo_epi64(u0, u4);
    m[1] = _mm_unpackhi_epi64(u0, u4);
    m[2] = _mm_unpacklo_epi64(u1, u5);
    m[3] = _mm_unpackhi_epi64(u1, u5);
    m[4] = _mm_unpacklo_epi64(u2, u6);
    m[5] = _mm_unpackhi_epi64(u2, u6);
    m[6] = _mm_unpacklo_epi64(u3, u7);
    m[7] = _mm_unpackhi_epi64(u3, u7);
  }
  // The chains of up to 16 rows side by side, one row per lane of two vectors: the chunks are
  // transposed so that a vector holds one column of every row, and each column is one step:
  // x = v + s, old = clamp(x), s = (7 * (old - 255 if old >= 128) + 8) >> 4. Lanes past n run on
  // spare, a chunk of scratch.
  static void Chains(int n, std::int16_t* const* rows, int* carry, std::int16_t* spare) {
    std::int16_t* r[16];
    for (int j = 0; j < 16; ++j) r[j] = j < n ? rows[j] : spare;
    alignas(16) __m128i col[2][kChunk];
    for (int g = 0; g < 2; ++g)
      for (int h = 0; h < kChunk; h += 8) {
        __m128i* m = &col[g][h];
        for (int i = 0; i < 8; ++i) m[i] = Load(r[8 * g + i] + h);
        Transpose(m);
      }
    alignas(16) std::int16_t lanes[16] = {};
    for (int j = 0; j < n; ++j) lanes[j] = static_cast<std::int16_t>(carry[j]);
    __m128i s0 = _mm_load_si128(reinterpret_cast<const __m128i*>(lanes));
    __m128i s1 = _mm_load_si128(reinterpret_cast<const __m128i*>(lanes + 8));
    const __m128i zero = _mm_setzero_si128(), top = _mm_set1_epi16(255), half = _mm_set1_epi16(127);
    const __m128i white = _mm_set1_epi16(7 * 255), eight = _mm_set1_epi16(8);
    auto step = [&](__m128i& v, __m128i& s) {
      const __m128i x = _mm_add_epi16(v, s);
      v = x;
      const __m128i old = _mm_min_epi16(_mm_max_epi16(x, zero), top);
      const __m128i seven = _mm_sub_epi16(_mm_slli_epi16(old, 3), _mm_sub_epi16(old, eight));  // 7 * old + 8
      const __m128i off = _mm_and_si128(_mm_cmpgt_epi16(old, half), white);
      s = _mm_srai_epi16(_mm_sub_epi16(seven, off), 4);
    };
    for (int k = 0; k < kChunk; ++k) {
      step(col[0][k], s0);
      step(col[1][k], s1);
    }
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), s0);
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes + 8), s1);
    for (int j = 0; j < n; ++j) carry[j] = lanes[j];
    for (int g = 0; g < 2; ++g)
      for (int h = 0; h < kChunk; h += 8) {
        __m128i* m = &col[g][h];
        Transpose(m);
        for (int i = 0; i < 8; ++i) Store(r[8 * g + i] + h, m[i]);
      }
  }
  static void SharesBelow(std::int16_t* v, const std::int16_t* above) {
    const __m128i eight = _mm_set1_epi16(8), zero = _mm_setzero_si128(), top = _mm_set1_epi16(255);
    for (int m = 0; m < kChunk; m += 8) {
      const __m128i left = Load(above + m - 1), mid = Load(above + m), right = Load(above + m + 1);
      const __m128i s1 = _mm_srai_epi16(_mm_add_epi16(left, eight), 4);
      const __m128i s5 = _mm_srai_epi16(_mm_add_epi16(_mm_add_epi16(_mm_slli_epi16(mid, 2), mid), eight), 4);
      const __m128i s3 = _mm_srai_epi16(_mm_add_epi16(_mm_add_epi16(_mm_add_epi16(right, right), right), eight), 4);
      __m128i b = Load(v + m);
      b = _mm_min_epi16(_mm_max_epi16(_mm_add_epi16(b, s1), zero), top);
      b = _mm_min_epi16(_mm_max_epi16(_mm_add_epi16(b, s5), zero), top);
      b = _mm_min_epi16(_mm_max_epi16(_mm_add_epi16(b, s3), zero), top);
      Store(v + m, b);
    }
  }
  static void Errors(const std::int16_t* x, std::int16_t* err) {
    const __m128i zero = _mm_setzero_si128(), top = _mm_set1_epi16(255), half = _mm_set1_epi16(127);
    for (int m = 0; m < kChunk; m += 8) {
      const __m128i old = _mm_min_epi16(_mm_max_epi16(Load(x + m), zero), top);
      Store(err + m, _mm_sub_epi16(old, _mm_and_si128(_mm_cmpgt_epi16(old, half), top)));
    }
  }
  static void BlackOrWhite(const std::int16_t* x, int width, std::uint8_t* out) {
    const __m128i half = _mm_set1_epi16(127);
    int j = 0;
    for (; j + 16 <= width; j += 16) {
      const __m128i lo = _mm_cmpgt_epi16(Load(x + j), half), hi = _mm_cmpgt_epi16(Load(x + j + 8), half);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j), _mm_packs_epi16(lo, hi));
    }
    PortableKernels::BlackOrWhite(x + j, width - j, out + j);
  }
  static void ThresholdRow(const std::uint32_t* px, int width, std::uint8_t* out) {
    const __m128i fourth = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    const __m128i white = _mm_set1_epi32(-1);
    auto isWhite = [&](const std::uint32_t* p) {
      const __m128i v = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), fourth);
      return _mm_cmpeq_epi32(v, white);
    };
    int j = 0;
    for (; j + 16 <= width; j += 16) {
      const __m128i lo = _mm_packs_epi32(isWhite(px + j), isWhite(px + j + 4));
      const __m128i hi = _mm_packs_epi32(isWhite(px + j + 8), isWhite(px + j + 12));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j), _mm_packs_epi16(lo, hi));
    }
    PortableKernels::ThresholdRow(px + j, width - j, out + j);
  }
  static void BrightGreyRow(const std::uint32_t* pixels, int width, std::int16_t* v) {
    const auto* px = reinterpret_cast<const std::uint8_t*>(pixels);
    const __m128i bright = _mm_set1_epi8(static_cast<char>(kBrighten));
    const __m128i blueRed = _mm_set1_epi32(0x00FF00FF), green = _mm_set1_epi32(0x0000FF00);
    const __m128i one = _mm_set1_epi16(1);
    const __m128i third = _mm_set1_epi16(21846);
    // In 16-bit lanes a pixel is (blue, red) under one mask and (green, 0) under another after a
    // shift; one multiply-add then sums the two lanes of their sum: blue + green + red.
    auto sums = [&](const std::uint8_t* p) {
      const __m128i c = _mm_adds_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), bright);
      const __m128i t = _mm_add_epi16(_mm_and_si128(c, blueRed), _mm_srli_epi16(_mm_and_si128(c, green), 8));
      return _mm_madd_epi16(t, one);
    };
    int j = 0;
    for (; j + 8 <= width; j += 8) {
      const __m128i s = _mm_add_epi16(_mm_packs_epi32(sums(px + 4 * j), sums(px + 4 * j + 16)), one);
      Store(v + j, _mm_mulhi_epu16(s, third));
    }
    PortableKernels::BrightGreyRow(pixels + j, width - j, v + j);
  }
};
static_assert(kChunk % 8 == 0, "the vector kernels take 8 columns at a time");
#endif

#if KVRSDK_AVX2
// The same steps on 256-bit vectors, for machines that have them: a chunk of 16 columns is one
// vector, and the chains of 16 rows run in one vector per column.
#define KVRSDK_TARGET_AVX2 __attribute__((target("avx2")))
struct Avx2Kernels {
  static constexpr int kChains = 16;
  KVRSDK_TARGET_AVX2 static __m256i Load(const std::int16_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  }
  KVRSDK_TARGET_AVX2 static void Store(std::int16_t* p, __m256i v) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
  }
  // 8 x 8 values in either half of m: the rows of each become its columns. The unpacks of
  // Sse2Kernels::Transpose, as loops.
  KVRSDK_TARGET_AVX2 static void Transpose(__m256i* m) {
    __m256i t[8], u[8];
    for (int i = 0; i < 8; i += 2) {
      t[i] = _mm256_unpacklo_epi16(m[i], m[i + 1]);
      t[i + 1] = _mm256_unpackhi_epi16(m[i], m[i + 1]);
    }
    for (int i = 0; i < 8; i += 4)
      for (int k = 0; k < 2; ++k) {
        u[i + 2 * k] = _mm256_unpacklo_epi32(t[i + k], t[i + k + 2]);
        u[i + 2 * k + 1] = _mm256_unpackhi_epi32(t[i + k], t[i + k + 2]);
      }
    for (int k = 0; k < 4; ++k) {
      m[2 * k] = _mm256_unpacklo_epi64(u[k], u[k + 4]);
      m[2 * k + 1] = _mm256_unpackhi_epi64(u[k], u[k + 4]);
    }
  }
  // As Sse2Kernels::Chains, with row j of the 16 in lane j of one vector: rows 0..7 and 8..15 go
  // to the two halves, which the unpacks keep apart, so two 8 x 8 transposes make the columns.
  KVRSDK_TARGET_AVX2 static void Chains(int n, std::int16_t* const* rows, int* carry, std::int16_t* spare) {
    std::int16_t* r[16];
    for (int j = 0; j < 16; ++j) r[j] = j < n ? rows[j] : spare;
    __m256i col[kChunk];
    for (int h = 0; h < kChunk; h += 8) {
      for (int i = 0; i < 8; ++i) {
        const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r[i] + h));
        const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r[i + 8] + h));
        col[h + i] = _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1);
      }
      Transpose(&col[h]);
    }
    alignas(32) std::int16_t lanes[16] = {};
    for (int j = 0; j < n; ++j) lanes[j] = static_cast<std::int16_t>(carry[j]);
    __m256i s = _mm256_load_si256(reinterpret_cast<const __m256i*>(lanes));
    const __m256i zero = _mm256_setzero_si256(), top = _mm256_set1_epi16(255), half = _mm256_set1_epi16(127);
    const __m256i white = _mm256_set1_epi16(7 * 255), eight = _mm256_set1_epi16(8);
    for (int k = 0; k < kChunk; ++k) {
      const __m256i x = _mm256_add_epi16(col[k], s);
      col[k] = x;
      const __m256i old = _mm256_min_epi16(_mm256_max_epi16(x, zero), top);
      const __m256i seven = _mm256_sub_epi16(_mm256_slli_epi16(old, 3), _mm256_sub_epi16(old, eight));
      const __m256i off = _mm256_and_si256(_mm256_cmpgt_epi16(old, half), white);
      s = _mm256_srai_epi16(_mm256_sub_epi16(seven, off), 4);
    }
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), s);
    for (int j = 0; j < n; ++j) carry[j] = lanes[j];
    for (int h = 0; h < kChunk; h += 8) {
      Transpose(&col[h]);
      for (int i = 0; i < 8; ++i) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(r[i] + h), _mm256_castsi256_si128(col[h + i]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(r[i + 8] + h), _mm256_extracti128_si256(col[h + i], 1));
      }
    }
  }
  KVRSDK_TARGET_AVX2 static void SharesBelow(std::int16_t* v, const std::int16_t* above) {
    const __m256i eight = _mm256_set1_epi16(8), zero = _mm256_setzero_si256(), top = _mm256_set1_epi16(255);
    const __m256i left = Load(above - 1), mid = Load(above), right = Load(above + 1);
    const __m256i s1 = _mm256_srai_epi16(_mm256_add_epi16(left, eight), 4);
    const __m256i s5 = _mm256_srai_epi16(_mm256_add_epi16(_mm256_add_epi16(_mm256_slli_epi16(mid, 2), mid), eight), 4);
    const __m256i s3 =
        _mm256_srai_epi16(_mm256_add_epi16(_mm256_add_epi16(_mm256_add_epi16(right, right), right), eight), 4);
    __m256i b = Load(v);
    b = _mm256_min_epi16(_mm256_max_epi16(_mm256_add_epi16(b, s1), zero), top);
    b = _mm256_min_epi16(_mm256_max_epi16(_mm256_add_epi16(b, s5), zero), top);
    b = _mm256_min_epi16(_mm256_max_epi16(_mm256_add_epi16(b, s3), zero), top);
    Store(v, b);
  }
  KVRSDK_TARGET_AVX2 static void Errors(const std::int16_t* x, std::int16_t* err) {
    const __m256i zero = _mm256_setzero_si256(), top = _mm256_set1_epi16(255), half = _mm256_set1_epi16(127);
    const __m256i old = _mm256_min_epi16(_mm256_max_epi16(Load(x), zero), top);
    Store(err, _mm256_sub_epi16(old, _mm256_and_si256(_mm256_cmpgt_epi16(old, half), top)));
  }
  KVRSDK_TARGET_AVX2 static void BlackOrWhite(const std::int16_t* x, int width, std::uint8_t* out) {
    Sse2Kernels::BlackOrWhite(x, width, out);
  }
  // As in Sse2Kernels::BrightGreyRow: blue + green + red of 8 pixels, brightened, in 32-bit lanes.
  KVRSDK_TARGET_AVX2 static __m256i Sums(const std::uint8_t* p) {
    const __m256i c = _mm256_adds_epu8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)),
                                       _mm256_set1_epi8(static_cast<char>(kBrighten)));
    const __m256i blueRed = _mm256_and_si256(c, _mm256_set1_epi32(0x00FF00FF));
    const __m256i green = _mm256_srli_epi16(_mm256_and_si256(c, _mm256_set1_epi32(0x0000FF00)), 8);
    return _mm256_madd_epi16(_mm256_add_epi16(blueRed, green), _mm256_set1_epi16(1));
  }
  KVRSDK_TARGET_AVX2 static void BrightGreyRow(const std::uint32_t* pixels, int width, std::int16_t* v) {
    const auto* px = reinterpret_cast<const std::uint8_t*>(pixels);
    const __m256i one = _mm256_set1_epi16(1), third = _mm256_set1_epi16(21846);
    int j = 0;
    for (; j + 16 <= width; j += 16) {
      // The pack works within halves; the permute puts the 16 pixels back in order.
      const __m256i packed = _mm256_packs_epi32(Sums(px + 4 * j), Sums(px + 4 * j + 32));
      const __m256i s = _mm256_add_epi16(_mm256_permute4x64_epi64(packed, 0xD8), one);
      Store(v + j, _mm256_mulhi_epu16(s, third));
    }
    Sse2Kernels::BrightGreyRow(pixels + j, width - j, v + j);
  }
};
static_assert(kChunk == 16, "the 256-bit kernels take a chunk as one vector");
#endif

}  // namespace

namespace {

#if KVRSDK_AVX2
// Whether the machine has 256-bit vectors. Asked when a picture starts, not kept: no code of the
// library runs at load.
bool MachineHasAvx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
}
#endif

}  // namespace

PictureKernels ResolveKernels(PictureKernels kernels) {
  if (kernels == PictureKernels::kFast) {
    if (KernelsRunHere(PictureKernels::kAvx2)) return PictureKernels::kAvx2;
    if (KernelsRunHere(PictureKernels::kSse2)) return PictureKernels::kSse2;
    return PictureKernels::kPortable;
  }
  return KernelsRunHere(kernels) ? kernels : PictureKernels::kPortable;
}

namespace {
// Per row: a picture resolves its set once (Ditherer, RasterPrinter), so only kFast is asked of
// the machine here, and only by callers that did not resolve it.
PictureKernels Resolve(PictureKernels kernels) {
  return kernels == PictureKernels::kFast ? ResolveKernels(kernels) : kernels;
}
}  // namespace

bool KernelsRunHere(PictureKernels kernels) {
  switch (kernels) {
    case PictureKernels::kFast:
    case PictureKernels::kPortable:
      return true;
    case PictureKernels::kSse2:
#if defined(__SSE2__)
      return true;
#else
      return false;
#endif
    case PictureKernels::kAvx2:
#if KVRSDK_AVX2
      return MachineHasAvx2();
#else
      return false;
#endif
  }
  return false;
}

#if KVRSDK_AVX2
namespace {
KVRSDK_TARGET_AVX2 void Avx2BrightGreyRow(const std::uint32_t* bgrx, int width, std::int16_t* out) {
  Avx2Kernels::BrightGreyRow(bgrx, width, out);
}
}  // namespace
#endif

void BrightGreyRow(const std::uint32_t* bgrx, int width, std::int16_t* out, PictureKernels kernels) {
  switch (Resolve(kernels)) {
#if KVRSDK_AVX2
    case PictureKernels::kAvx2: return Avx2BrightGreyRow(bgrx, width, out);
#endif
#if defined(__SSE2__)
    case PictureKernels::kSse2: return Sse2Kernels::BrightGreyRow(bgrx, width, out);
#endif
    default: return PortableKernels::BrightGreyRow(bgrx, width, out);
  }
}

void ThresholdRow(const std::uint32_t* bgrx, int width, std::uint8_t* out, PictureKernels kernels) {
#if defined(__SSE2__)
  if (Resolve(kernels) != PictureKernels::kPortable) return Sse2Kernels::ThresholdRow(bgrx, width, out);
#endif
  (void)kernels;
  PortableKernels::ThresholdRow(bgrx, width, out);
}

bool Ditherer::Start(int width, int height, RowConsumer* out, const std::int16_t* above) {
  if (width < 1 || height < 1 || out == nullptr) return false;
  constexpr int kSlots = DitherWavefront::kSlots;
  DitherWavefront& w = w_;
  w.chunks = (static_cast<long long>(width) + kChunk - 1) / kChunk;
  w.padded = static_cast<std::size_t>(w.chunks) * kChunk;
  // Both vector sets run the chains of 16 rows side by side.
  const int chains = Resolve(kernels_) == PictureKernels::kPortable ? PortableKernels::kChains : 16;
  static_assert(kSlots >= 16 + 2, "rows in flight and the two whose errors are read");
  // Row i starts its chain in step lag * i and runs it over chunk t - lag * i in step t, turning
  // the chunk's values into errors in step t + 1: read at once, the values just stored one by one
  // could not be forwarded to the vector loads. The shares below need the errors of the row above
  // up to the next chunk (the lower-left share) and one step old for the same reason, hence a lag
  // of at least 4; with at least chunks / chains no more than `chains` rows are in flight.
  w.lag = std::max<long long>(4, (w.chunks + chains - 1) / chains);
  w.steps = w.lag * (height - 1) + w.chunks;
  // Per slot a row of values and a row of errors with one guard column on either side; one more
  // row of errors stands for the row above the first row; a spare chunk; the finished row.
  const std::size_t errRow = w.padded + 2;
  const std::size_t total = kSlots * w.padded + (kSlots + 1) * errRow + kChunk;
  std::uint8_t* memory = scratch_.Reserve(total * sizeof(std::int16_t) + w.padded);
  if (memory == nullptr) return false;
  std::memset(memory, 0, total * sizeof(std::int16_t));
  auto* scratch = reinterpret_cast<std::int16_t*>(memory);
  for (int s = 0; s <= kSlots; ++s) {
    if (s < kSlots) w.values[s] = scratch + static_cast<std::size_t>(s) * w.padded;
    w.errors[s] = scratch + kSlots * w.padded + static_cast<std::size_t>(s) * errRow + 1;
  }
  w.spare = scratch + kSlots * w.padded + (kSlots + 1) * errRow;
  w.finished = memory + total * sizeof(std::int16_t);
  if (above != nullptr) std::memcpy(w.errors[kSlots], above, static_cast<std::size_t>(width) * sizeof(std::int16_t));
  std::fill(std::begin(w.carry), std::end(w.carry), 0);
  w.out = out;
  w.width = width;
  w.height = height;
  w.t = 0;
  w.first = 0;
  w.last = -1;
  w.done = 0;
  w.doneLast = -1;
  fed_ = 0;
  return true;
}

std::int16_t* Ditherer::NextRow() { return w_.values[fed_ % DitherWavefront::kSlots]; }

void Ditherer::Push() {
  ++fed_;
  // A step may run once every row that starts in it has been given.
  Run(fed_ < w_.height ? w_.lag * fed_ - 1 : w_.steps);
}

const std::int16_t* Ditherer::LastErrors() const { return w_.errors[(w_.height - 1) % DitherWavefront::kSlots]; }

bool Ditherer::LastErrorsZero() const {
  const std::int16_t* e = LastErrors();
  return std::all_of(e, e + w_.width, [](std::int16_t v) { return v == 0; });
}

namespace {

// The steps up to until (or the last) with the kernels K.
template <class K>
void RunSteps(DitherWavefront& w, long long until) {
  constexpr int kChains = K::kChains;
  constexpr int slots = DitherWavefront::kSlots;
  std::int16_t* rows[kChains];
  int chainCarry[kChains];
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
      std::int16_t* v = values[slot] + q * kChunk;
      const int above = i == 0 ? slots : (slot == 0 ? slots - 1 : slot - 1);
      K::SharesBelow(v, errors[above] + q * kChunk);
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
      K::Errors(values[slot] + q * kChunk, e + q * kChunk);
      if (q == chunks - 1) {
        // Columns past the picture give the row below nothing.
        std::fill(e + width, e + padded, static_cast<std::int16_t>(0));
        K::BlackOrWhite(values[slot], width, w.finished);
        w.out->TakeRow(w.finished);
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

#if KVRSDK_AVX2
// flatten: the steps and the 256-bit kernels they call are compiled into this one function, which
// may use the instructions.
KVRSDK_TARGET_AVX2 __attribute__((flatten)) void RunStepsAvx2(DitherWavefront& w, long long until) {
  RunSteps<Avx2Kernels>(w, until);
}
#endif

}  // namespace

void Ditherer::Run(long long until) {
  switch (Resolve(kernels_)) {
#if KVRSDK_AVX2
    case PictureKernels::kAvx2: return RunStepsAvx2(w_, until);
#endif
#if defined(__SSE2__)
    case PictureKernels::kSse2: return RunSteps<Sse2Kernels>(w_, until);
#endif
    default: return RunSteps<PortableKernels>(w_, until);
  }
}
