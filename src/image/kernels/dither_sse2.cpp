// The kernels on 128-bit vectors, which every x86-64 machine has.
#include "image/kernels/kernels.h"

#if defined(__SSE2__)
#include <emmintrin.h>

namespace image::kernels {
namespace {

// Works on eight 16-bit values per vector and gives the same results as the plain code. RunSteps
// drives the diffusion: SharesBelow adds the errors of the row above to a chunk, Chains then runs
// the right shares along up to 16 rows and leaves the unclamped sums in place, and one step later
// Errors turns those sums into what the next row reads. BlackOrWhite follows once a row's last
// chunk is through. Nothing is kept here between calls; carries and rows belong to the caller. The
// row functions leave pixels that do not fill a vector to the portable code.
struct Sse2Kernels {
  static constexpr int kChains = 16;
  // Unaligned on purpose: SharesBelow loads from one column before and one after a chunk, which
  // cannot all be 16-byte boundaries.
  static __m128i Load(const std::int16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
  static void Store(std::int16_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
  // 8 x 8 values: the rows of m become its columns.
  static void Transpose(__m128i* m) {
    // Pairs, then fours, then eights are interleaved: t0 starts a0 b0 a1 b1, u0 is a0 b0 c0 d0 a1
    // b1 c1 d1, and m[0] ends as a0 to h0.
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
    // Several lanes may share spare: it is read and overwritten like a row, but its values and
    // carries are never used.
    for (int j = 0; j < 16; ++j) r[j] = j < n ? rows[j] : spare;
    alignas(16) __m128i col[2][kStepColumns];
    for (int g = 0; g < 2; ++g)
      for (int h = 0; h < kStepColumns; h += 8) {
        __m128i* m = &col[g][h];
        for (int i = 0; i < 8; ++i) m[i] = Load(r[8 * g + i] + h);
        Transpose(m);
      }
    alignas(16) std::int16_t lanes[16] = {};
    // A carry is a right share, -56 to 56, so the narrowing loses nothing.
    for (int j = 0; j < n; ++j) lanes[j] = static_cast<std::int16_t>(carry[j]);
    __m128i s0 = _mm_load_si128(reinterpret_cast<const __m128i*>(lanes));
    __m128i s1 = _mm_load_si128(reinterpret_cast<const __m128i*>(lanes + 8));
    const __m128i zero = _mm_setzero_si128(), top = _mm_set1_epi16(255), half = _mm_set1_epi16(127);
    const __m128i white = _mm_set1_epi16(7 * 255), eight = _mm_set1_epi16(8);
    auto step = [&](__m128i& v, __m128i& s) {
      const __m128i x = _mm_add_epi16(v, s);
      // Stored before the clamp; Errors clamps again, and BlackOrWhite only compares with 127,
      // which the clamp does not affect.
      v = x;
      const __m128i old = _mm_min_epi16(_mm_max_epi16(x, zero), top);
      const __m128i seven = _mm_sub_epi16(_mm_slli_epi16(old, 3), _mm_sub_epi16(old, eight));  // 7 * old + 8
      // The compare is signed and strict, so > 127 means >= 128. For x = 200: 1408 - 1785 = -377,
      // and the arithmetic shift rounds down to -24, as Share(7, -55) does.
      const __m128i off = _mm_and_si128(_mm_cmpgt_epi16(old, half), white);
      s = _mm_srai_epi16(_mm_sub_epi16(seven, off), 4);
    };
    for (int k = 0; k < kStepColumns; ++k) {
      // The two groups of eight rows do not depend on each other; each waits only for its own
      // previous column.
      step(col[0][k], s0);
      step(col[1][k], s1);
    }
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), s0);
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes + 8), s1);
    for (int j = 0; j < n; ++j) carry[j] = lanes[j];
    // Transposing again undoes the first transpose, so each row gets its own 16 sums back.
    for (int g = 0; g < 2; ++g)
      for (int h = 0; h < kStepColumns; h += 8) {
        __m128i* m = &col[g][h];
        Transpose(m);
        for (int i = 0; i < 8; ++i) Store(r[8 * g + i] + h, m[i]);
      }
  }
  // Reads above[-1] and above[kStepColumns], so the row above must have its errors written one
  // column past this chunk. The clamp after each share matters: 255 with shares 8 and -40 gives
  // 255, then 215, where a single clamp at the end would give 223.
  static void SharesBelow(std::int16_t* v, const std::int16_t* above) {
    const __m128i eight = _mm_set1_epi16(8), zero = _mm_setzero_si128(), top = _mm_set1_epi16(255);
    for (int m = 0; m < kStepColumns; m += 8) {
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
  // The sum is clamped first, so 300 counts as 255 and leaves error 0; 127 keeps 127, while 128
  // becomes -127.
  static void Errors(const std::int16_t* x, std::int16_t* err) {
    const __m128i zero = _mm_setzero_si128(), top = _mm_set1_epi16(255), half = _mm_set1_epi16(127);
    for (int m = 0; m < kStepColumns; m += 8) {
      const __m128i old = _mm_min_epi16(_mm_max_epi16(Load(x + m), zero), top);
      Store(err + m, _mm_sub_epi16(old, _mm_and_si128(_mm_cmpgt_epi16(old, half), top)));
    }
  }
  static void BlackOrWhite(const std::int16_t* x, int width, std::uint8_t* out) {
    const __m128i half = _mm_set1_epi16(127);
    int j = 0;
    for (; j + 16 <= width; j += 16) {
      const __m128i lo = _mm_cmpgt_epi16(Load(x + j), half), hi = _mm_cmpgt_epi16(Load(x + j + 8), half);
      // Signed saturation keeps -1 as the byte 255 and 0 as 0, so the compare masks are already
      // the output.
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j), _mm_packs_epi16(lo, hi));
    }
    portable::BlackOrWhite(x + j, width - j, out + j);
  }
  static void ThresholdRow(const std::uint32_t* px, int width, std::uint8_t* out) {
    // Setting the unused byte lets one 32-bit compare test the three colours: 0x00FFFFFF is white,
    // 0x00FFFFFE prints.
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
    portable::ThresholdRow(px + j, width - j, out + j);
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
      // The add saturates per byte, so 230 + 38 stays 255. The fourth byte is brightened too, but
      // both masks drop it.
      const __m128i c = _mm_adds_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), bright);
      const __m128i t = _mm_add_epi16(_mm_and_si128(c, blueRed), _mm_srli_epi16(_mm_and_si128(c, green), 8));
      return _mm_madd_epi16(t, one);
    };
    int j = 0;
    for (; j + 8 <= width; j += 8) {
      // A sum is at most 765, so the pack to 16 bits never saturates. Colours 10, 20, 30 become
      // 48, 58, 68: 174 + 1 = 175, and the high half of 175 * 21846 is 58.
      const __m128i s = _mm_add_epi16(_mm_packs_epi32(sums(px + 4 * j), sums(px + 4 * j + 16)), one);
      Store(v + j, _mm_mulhi_epu16(s, third));
    }
    portable::BrightGreyRow(pixels + j, width - j, v + j);
  }
};
// Chains, SharesBelow and Errors have no loop for leftover columns; another chunk width would make
// them run past its end.
static_assert(kStepColumns % 8 == 0, "the vector kernels take 8 columns at a time");

void RunSse2Steps(Wavefront& w, long long until) { RunSteps<Sse2Kernels>(w, until); }

}  // namespace

namespace sse2 {
// These wrappers make the file-local struct reachable for the 256-bit set, which passes its row
// ends here, and whole rows for the threshold and the black or white step.
void BrightGreyRow(const std::uint32_t* bgrx, int width, std::int16_t* out) {
  Sse2Kernels::BrightGreyRow(bgrx, width, out);
}
void ThresholdRow(const std::uint32_t* bgrx, int width, std::uint8_t* out) {
  Sse2Kernels::ThresholdRow(bgrx, width, out);
}
void BlackOrWhite(const std::int16_t* x, int width, std::uint8_t* out) { Sse2Kernels::BlackOrWhite(x, width, out); }
}  // namespace sse2

const KernelSet kSse2Set = {Sse2Kernels::kChains, sse2::BrightGreyRow, sse2::ThresholdRow, RunSse2Steps};

}  // namespace image::kernels
#endif
