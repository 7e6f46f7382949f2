// The kernels on 256-bit vectors. Each function carries the instruction set itself, instead of the
// whole file, so that no inline function compiled here can stand in for code other machines run.
#include "image/kernels/kernels.h"

#if KVRSDK_AVX2
#include <immintrin.h>

namespace image::kernels {
namespace {

// The steps of the 128-bit set on 256-bit vectors: a chunk of 16 columns is one vector, and the
// chains of 16 rows run in one vector per column.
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
    __m256i col[kStepColumns];
    for (int h = 0; h < kStepColumns; h += 8) {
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
    for (int k = 0; k < kStepColumns; ++k) {
      const __m256i x = _mm256_add_epi16(col[k], s);
      col[k] = x;
      const __m256i old = _mm256_min_epi16(_mm256_max_epi16(x, zero), top);
      const __m256i seven = _mm256_sub_epi16(_mm256_slli_epi16(old, 3), _mm256_sub_epi16(old, eight));
      const __m256i off = _mm256_and_si256(_mm256_cmpgt_epi16(old, half), white);
      s = _mm256_srai_epi16(_mm256_sub_epi16(seven, off), 4);
    }
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), s);
    for (int j = 0; j < n; ++j) carry[j] = lanes[j];
    for (int h = 0; h < kStepColumns; h += 8) {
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
  static void BlackOrWhite(const std::int16_t* x, int width, std::uint8_t* out) { sse2::BlackOrWhite(x, width, out); }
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
    sse2::BrightGreyRow(pixels + j, width - j, v + j);
  }
};
static_assert(kStepColumns == 16, "the 256-bit kernels take a chunk as one vector");

// flatten: the steps and the 256-bit kernels they call are compiled into this one function, which
// may use the instructions.
KVRSDK_TARGET_AVX2 __attribute__((flatten)) void RunAvx2Steps(Wavefront& w, long long until) {
  RunSteps<Avx2Kernels>(w, until);
}
KVRSDK_TARGET_AVX2 void Avx2BrightGreyRow(const std::uint32_t* bgrx, int width, std::int16_t* out) {
  Avx2Kernels::BrightGreyRow(bgrx, width, out);
}

}  // namespace

// The threshold is the 128-bit one: it is bound by memory, not by the width of its vectors.
const KernelSet kAvx2Set = {Avx2Kernels::kChains, Avx2BrightGreyRow, sse2::ThresholdRow, RunAvx2Steps};

}  // namespace image::kernels
#endif
