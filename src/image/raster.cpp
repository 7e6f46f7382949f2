#include "image/raster.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "printer/context.h"
#include "printer/transport.h"
#include "support/alloc.h"
#include "support/sdklog.h"

using namespace plat;

namespace {

constexpr std::int32_t kPictureError = -400;
constexpr std::int32_t kWriteError = -300;
constexpr int kBrighten = 255 * 15 / 100;  // 38: 15 per cent, the fraction dropped

// The working copy: a 32-bit DIB section in its own memory DC holding a copy of the picture.
class WorkingCopy {
 public:
  ~WorkingCopy() { Release(); }
  bool Make(HDC source, const BITMAPINFO* info) {
    if (source == nullptr || info == nullptr) return false;
    const long long w = info->bmiHeader.biWidth, h = info->bmiHeader.biHeight;
    width_ = static_cast<int>(w < 0 ? -w : w);
    height_ = static_cast<int>(h < 0 ? -h : h);
    void* bits = nullptr;
    dib_ = CreateDIBSection(nullptr, info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (dib_ == nullptr || bits == nullptr) return false;
    bits_ = static_cast<std::uint8_t*>(bits);
    dc_ = CreateCompatibleDC(nullptr);
    if (dc_ == nullptr) return false;
    old_ = SelectObject(dc_, dib_);
    if (old_ == nullptr) return false;
    return BitBlt(dc_, 0, 0, width_, height_, source, 0, 0, SRCCOPY) != FALSE;
  }
  void Release() {
    if (old_ != nullptr) SelectObject(dc_, old_);
    if (dc_ != nullptr) DeleteDC(dc_);
    if (dib_ != nullptr) DeleteObject(dib_);
    old_ = nullptr;
    dc_ = nullptr;
    dib_ = nullptr;
    bits_ = nullptr;
  }
  std::uint8_t* bits() const { return bits_; }
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  HBITMAP dib_ = nullptr;
  HDC dc_ = nullptr;
  HGDIOBJ old_ = nullptr;
  std::uint8_t* bits_ = nullptr;
  int width_ = 0;
  int height_ = 0;
};

// Zero-filled command buffers; wiped before release like other printer data.
std::uint8_t* NewBuffer(std::size_t n) {
  if (test::PictureFault(test::PictureOp::kRasterBuffer)) return nullptr;
  return static_cast<std::uint8_t*>(std::calloc(n, 1));
}
void FreeBuffer(std::uint8_t* p, std::size_t n) {
  if (p == nullptr) return;
  SecureZero(p, n);
  std::free(p);
}

// Remainder then quotient of a division by 256 that truncates toward zero, each cut to 8 bits.
void Put16(std::uint8_t* p, std::int32_t v) {
  p[0] = static_cast<std::uint8_t>(v % 256);
  p[1] = static_cast<std::uint8_t>(v / 256);
}

}  // namespace

bool RasterFits(long long width, long long height) {
  return width >= 1 && height >= 1 && height <= 0xFFFF && RasterBytesPerRow(static_cast<std::size_t>(width)) <= 0xFFFF;
}

// Whole-vector loops over the surface; the compiler maps these types onto its SIMD registers.
typedef std::uint8_t Bytes16 __attribute__((vector_size(16)));
typedef std::uint32_t Words4 __attribute__((vector_size(16)));

void BrightenPixels(std::uint8_t* bits, std::size_t pixels) {
  // All four bytes: the fourth is never read, and whole pixels let the loop run on vectors.
  const std::size_t n = pixels * 4;
  std::size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    Bytes16 v;
    std::memcpy(&v, bits + i, 16);
    const Bytes16 sum = v + static_cast<std::uint8_t>(kBrighten);
    v = sum | static_cast<Bytes16>(sum < v);  // a wrapped byte becomes 255
    std::memcpy(bits + i, &v, 16);
  }
  for (; i < n; ++i) {
    const unsigned v = bits[i] + static_cast<unsigned>(kBrighten);
    bits[i] = static_cast<std::uint8_t>(v > 255 ? 255 : v);
  }
}

namespace {
// (b + g + r + 1) div 3 into b, g and r; the multiply-shift is exact for sums up to 767.
inline std::uint32_t GreyWord(std::uint32_t px) {
  const std::uint32_t s = (px & 0xFF) + ((px >> 8) & 0xFF) + ((px >> 16) & 0xFF) + 1;
  const std::uint32_t q = (s * 21846u) >> 16;
  return (px & 0xFF000000u) | q | (q << 8) | (q << 16);
}
}  // namespace

void GreyPixels(std::uint8_t* bits, std::size_t pixels) {
  std::size_t i = 0;
  for (; i + 4 <= pixels; i += 4) {
    Words4 px;
    std::memcpy(&px, bits + 4 * i, 16);
    const Words4 s = (px & 0xFF) + ((px >> 8) & 0xFF) + ((px >> 16) & 0xFF) + 1;
    const Words4 q = (s * 21846u) >> 16;
    px = (px & 0xFF000000u) | q | (q << 8) | (q << 16);
    std::memcpy(bits + 4 * i, &px, 16);
  }
  for (; i < pixels; ++i) {
    std::uint32_t px;
    std::memcpy(&px, bits + 4 * i, 4);
    px = GreyWord(px);
    std::memcpy(bits + 4 * i, &px, 4);
  }
}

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
constexpr int kMaxChains = 16;        // rows in flight at most (the kernels choose up to this)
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

inline int BrightGrey(const std::uint8_t* p) {
  int sum = 1;
  for (int c = 0; c < 3; ++c) sum += p[c] + kBrighten > 255 ? 255 : p[c] + kBrighten;
  return static_cast<int>((static_cast<unsigned>(sum) * 21846u) >> 16);  // sum div 3 for sums to 767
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
  // The finished row into the surface: 0 or 255 in all four bytes (the fourth is never read).
  static void BlackOrWhite(const std::int16_t* x, int width, std::uint8_t* px) {
    for (int j = 0; j < width; ++j) {
      const std::uint32_t v = x[j] >= 128 ? 0xFFFFFFFFu : 0u;
      std::memcpy(px + 4 * j, &v, 4);
    }
  }
  static void BrightGreyRow(const std::uint8_t* px, int width, std::int16_t* v) {
    for (int j = 0; j < width; ++j) v[j] = static_cast<std::int16_t>(BrightGrey(px + 4 * j));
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
  static void BlackOrWhite(const std::int16_t* x, int width, std::uint8_t* px) {
    const __m128i half = _mm_set1_epi16(127);
    int j = 0;
    for (; j + 8 <= width; j += 8) {
      const __m128i white = _mm_cmpgt_epi16(Load(x + j), half);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(px + 4 * j), _mm_unpacklo_epi16(white, white));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(px + 4 * j + 16), _mm_unpackhi_epi16(white, white));
    }
    PortableKernels::BlackOrWhite(x + j, width - j, px + 4 * j);
  }
  static void BrightGreyRow(const std::uint8_t* px, int width, std::int16_t* v) {
    const __m128i bright = _mm_set1_epi8(static_cast<char>(kBrighten));
    const __m128i low = _mm_set1_epi32(0xFF);
    const __m128i one = _mm_set1_epi16(1);
    const __m128i third = _mm_set1_epi16(21846);
    auto sums = [&](const std::uint8_t* p) {
      const __m128i c = _mm_adds_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), bright);
      const __m128i b = _mm_and_si128(c, low);
      const __m128i g = _mm_and_si128(_mm_srli_epi32(c, 8), low);
      const __m128i r = _mm_and_si128(_mm_srli_epi32(c, 16), low);
      return _mm_add_epi32(_mm_add_epi32(b, g), r);
    };
    int j = 0;
    for (; j + 8 <= width; j += 8) {
      const __m128i s = _mm_add_epi16(_mm_packs_epi32(sums(px + 4 * j), sums(px + 4 * j + 16)), one);
      Store(v + j, _mm_mulhi_epu16(s, third));
    }
    PortableKernels::BrightGreyRow(px + 4 * j, width - j, v + j);
  }
};
static_assert(kChunk % 8 == 0, "the vector kernels take 8 columns at a time");
#endif

void BlueRow(const std::uint8_t* px, int width, std::int16_t* v) {
  for (int j = 0; j < width; ++j) v[j] = px[4 * j];
}

enum class RowSource { kBlue, kColour };

template <class K, RowSource kSource>
bool Diffuse(std::uint8_t* bits, int width, int height) {
  if (bits == nullptr || width < 1 || height < 1) return true;
  const long long chunks = (static_cast<long long>(width) + kChunk - 1) / kChunk;
  const std::size_t padded = static_cast<std::size_t>(chunks) * kChunk;
  constexpr int kChains = K::kChains;
  constexpr int kSlots = kChains + 2;  // a row's errors are read until the row below is done
  static_assert(kChains <= kMaxChains, "rows in flight");
  const long long lag = std::max<long long>(4, (chunks + kChains - 1) / kChains);
  // Per slot a row of values and a row of errors with one guard column on either side; one more
  // row of zero errors stands for the row above the top row.
  const std::size_t errRow = padded + 2;
  const std::size_t total = kSlots * padded + (kSlots + 1) * errRow + kChunk;
  if (test::PictureFault(test::PictureOp::kRasterBuffer)) return false;
  auto* scratch = static_cast<std::int16_t*>(std::calloc(total, sizeof(std::int16_t)));
  if (scratch == nullptr) return false;
  std::int16_t* values[kSlots];
  std::int16_t* errors[kSlots + 1];  // the last: zeros, the row above the top row
  for (int s = 0; s <= kSlots; ++s) {
    if (s < kSlots) values[s] = scratch + static_cast<std::size_t>(s) * padded;
    errors[s] = scratch + kSlots * padded + static_cast<std::size_t>(s) * errRow + 1;
  }
  std::int16_t* spare = scratch + kSlots * padded + (kSlots + 1) * errRow;
  const std::size_t stride = static_cast<std::size_t>(width) * 4;
  int carry[kSlots] = {};
  std::int16_t* rows[kChains];
  int chainCarry[kChains];
  // Row i runs its chain over chunk t - lag * i in step t, and turns the chunk's values into
  // errors in step t + 1: read at once, the values just stored one by one could not be forwarded
  // to the vector loads. The shares below need the errors of the row above up to the next chunk
  // (the lower-left share) and one step old for the same reason, hence a lag of at least 4; with
  // at least chunks / kChains no more than kChains rows are in flight.
  const long long steps = lag * (height - 1) + chunks;
  long long first = 0, last = -1;  // the rows in flight in this step
  long long done = 0, doneLast = -1;  // the rows in flight in the step before
  for (long long t = 0; t <= steps; ++t) {
    if (t < steps) {
      if (t - lag * first >= chunks) ++first;
      if (last + 1 < height && t >= lag * (last + 1)) ++last;
    } else {
      first = last + 1;
    }
    int n = 0;
    int slot = static_cast<int>(first % kSlots);
    for (long long i = first; i <= last; ++i, ++n) {
      const long long q = t - lag * i;
      std::int16_t* v = values[slot];
      if (q == 0) {
        if (kSource == RowSource::kColour) K::BrightGreyRow(bits + static_cast<std::size_t>(i) * stride, width, v);
        else BlueRow(bits + static_cast<std::size_t>(i) * stride, width, v);
        carry[slot] = 0;
      }
      v += q * kChunk;
      const int above = i == 0 ? kSlots : (slot == 0 ? kSlots - 1 : slot - 1);
      K::SharesBelow(v, errors[above] + q * kChunk);
      rows[n] = v;
      chainCarry[n] = carry[slot];
      if (++slot == kSlots) slot = 0;
    }
    if (n > 0) K::Chains(n, rows, chainCarry, spare);
    n = 0;
    slot = static_cast<int>(first % kSlots);
    for (long long i = first; i <= last; ++i, ++n) {
      carry[slot] = chainCarry[n];
      if (++slot == kSlots) slot = 0;
    }
    slot = static_cast<int>(done % kSlots);
    for (long long i = done; i <= doneLast; ++i) {
      const long long q = t - 1 - lag * i;
      std::int16_t* e = errors[slot];
      K::Errors(values[slot] + q * kChunk, e + q * kChunk);
      if (q == chunks - 1) {
        // Columns past the picture give the row below nothing.
        std::fill(e + width, e + padded, static_cast<std::int16_t>(0));
        K::BlackOrWhite(values[slot], width, bits + static_cast<std::size_t>(i) * stride);
      }
      if (++slot == kSlots) slot = 0;
    }
    done = first;
    doneLast = last;
  }
  std::free(scratch);
  return true;
}

template <RowSource kSource>
bool Diffuse(std::uint8_t* bits, int width, int height, PictureKernels kernels) {
#if defined(__SSE2__)
  if (kernels == PictureKernels::kFast) return Diffuse<Sse2Kernels, kSource>(bits, width, height);
#endif
  (void)kernels;
  return Diffuse<PortableKernels, kSource>(bits, width, height);
}

}  // namespace

bool DiffuseErrors(std::uint8_t* bits, int width, int height, PictureKernels kernels) {
  return Diffuse<RowSource::kBlue>(bits, width, height, kernels);
}

bool DitherPixels(std::uint8_t* bits, int width, int height, PictureKernels kernels) {
  return Diffuse<RowSource::kColour>(bits, width, height, kernels);
}

namespace {
// Bits of count pixels from p, leftmost in bit 7; a pixel prints unless blue, green and red are 255.
inline unsigned PackBits(const std::uint8_t* p, int count) {
  unsigned byte = 0;
  for (int bit = 0; bit < count; ++bit) {
    std::uint32_t px;
    std::memcpy(&px, p + 4 * bit, 4);
    byte |= static_cast<unsigned>((px | 0xFF000000u) != 0xFFFFFFFFu) << (7 - bit);
  }
  return byte;
}

#if defined(__SSE2__)
// 16 pixels to two bytes. Each group of four is reversed before the narrowing so that movemask
// puts the leftmost pixel of each eight into bit 7.
inline unsigned PackBits16Sse2(const std::uint8_t* p) {
  const __m128i fourth = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  const __m128i white = _mm_set1_epi32(-1);
  auto isWhite = [&](int k) {
    const __m128i px = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k)), fourth);
    return _mm_shuffle_epi32(_mm_cmpeq_epi32(px, white), _MM_SHUFFLE(0, 1, 2, 3));
  };
  const __m128i lo = _mm_packs_epi32(isWhite(1), isWhite(0));
  const __m128i hi = _mm_packs_epi32(isWhite(3), isWhite(2));
  return ~static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(lo, hi))) & 0xFFFFu;
}
#endif
}  // namespace

void PackRaster(const std::uint8_t* bits, int width, int height, std::uint8_t* out, PictureKernels kernels) {
  if (bits == nullptr || out == nullptr || width < 1 || height < 1) return;
  const std::size_t bpr = RasterBytesPerRow(static_cast<std::size_t>(width));
  const std::size_t stride = static_cast<std::size_t>(width) * 4;
  for (int i = 0; i < height; ++i) {
    const std::uint8_t* p = bits + static_cast<std::size_t>(i) * stride;
    std::uint8_t* o = out + static_cast<std::size_t>(i) * bpr;
    int j = 0;
#if defined(__SSE2__)
    if (kernels == PictureKernels::kFast) {
      for (; j + 16 <= width; j += 16) {
        const unsigned two = PackBits16Sse2(p + 4 * j);
        o[j / 8] = static_cast<std::uint8_t>(two);
        o[j / 8 + 1] = static_cast<std::uint8_t>(two >> 8);
      }
    }
#endif
    (void)kernels;
    for (; j < width; j += 8) o[j / 8] = static_cast<std::uint8_t>(PackBits(p + 4 * j, std::min(8, width - j)));
  }
}

void bmRLEEncode(KVRSDK&, std::uint8_t* out, std::size_t* length, const std::uint8_t* raster, std::uint32_t count) {
  std::size_t o = *length;
  std::uint32_t p = 0;
  while (p < count) {
    const std::uint8_t v = raster[p];
    if (v != 0x00 && v != 0xFF) {
      out[o++] = v;
      ++p;
      continue;
    }
    std::uint32_t run = 1;
    while (run < 255 && p + run < count && raster[p + run] == v) ++run;
    out[o++] = v;
    out[o++] = static_cast<std::uint8_t>(run);
    p += run;
  }
  *length = o;
}

std::int32_t bmImageProcessing(KVRSDK&, HDC dc, const BITMAPINFO* info) {
  SdkLog("bmImageProcessing Start.");
  WorkingCopy copy;
  if (!copy.Make(dc, info)) return kPictureError;
  const int w = copy.width(), h = copy.height();
  if (!DitherPixels(copy.bits(), w, h)) return kPictureError;
  const int rows = StretchDIBits(dc, 0, 0, w, h, 0, 0, w, h, copy.bits(), info, DIB_RGB_COLORS, SRCCOPY);
  return rows == h ? 0 : kPictureError;
}

std::int32_t bmRaster(KVRSDK& ctx, HDC dc, const BITMAPINFO* info, std::int32_t x, std::int32_t y) {
  WorkingCopy copy;
  if (!copy.Make(dc, info) || !RasterFits(copy.width(), copy.height())) return kPictureError;
  const std::size_t bpr = RasterBytesPerRow(static_cast<std::size_t>(copy.width()));
  const std::size_t raster = bpr * static_cast<std::size_t>(copy.height());
  const std::size_t total = 11 + raster;  // at most 11 + 65535 * 65535, within 32 bits
  std::uint8_t* cmd = NewBuffer(total);
  if (cmd == nullptr) return kPictureError;
  cmd[0] = 'L';
  cmd[1] = 'D';
  Put16(cmd + 2, x);
  Put16(cmd + 4, y);
  Put16(cmd + 6, static_cast<std::int32_t>(bpr));
  Put16(cmd + 8, copy.height());
  PackRaster(copy.bits(), copy.width(), copy.height(), cmd + 10);
  cmd[10 + raster] = 0x0D;
  copy.Release();
  const std::int32_t written = Write(ctx, cmd, static_cast<std::uint32_t>(total));
  FreeBuffer(cmd, total);
  return written < 0 || static_cast<std::size_t>(written) < total ? kWriteError : 0;
}

std::int32_t bmRLE(KVRSDK& ctx, HDC dc, const BITMAPINFO* info, std::int32_t x, std::int32_t y) {
  WorkingCopy copy;
  if (!copy.Make(dc, info) || !RasterFits(copy.width(), copy.height())) return kPictureError;
  const std::size_t bpr = RasterBytesPerRow(static_cast<std::size_t>(copy.width()));
  const std::size_t raster = bpr * static_cast<std::size_t>(copy.height());
  std::uint8_t* packed = NewBuffer(raster);
  if (packed == nullptr) return kPictureError;
  PackRaster(copy.bits(), copy.width(), copy.height(), packed);
  const std::size_t capacity = 13 + 2 * raster;
  std::uint8_t* cmd = NewBuffer(capacity);
  if (cmd == nullptr) {
    FreeBuffer(packed, raster);
    return kPictureError;
  }
  cmd[0] = 'L';
  cmd[1] = 'C';
  cmd[2] = 'R';
  cmd[3] = 0x00;
  Put16(cmd + 4, x);
  Put16(cmd + 6, y);
  Put16(cmd + 8, static_cast<std::int32_t>(bpr));
  Put16(cmd + 10, copy.height());
  std::size_t length = 12;
  bmRLEEncode(ctx, cmd, &length, packed, static_cast<std::uint32_t>(raster));
  cmd[length++] = 0x0D;
  FreeBuffer(packed, raster);
  copy.Release();
  if (length > 0xFFFFFFFFu) {  // more than one write can carry
    FreeBuffer(cmd, length);
    return kPictureError;
  }
  const std::int32_t written = Write(ctx, cmd, static_cast<std::uint32_t>(length));
  std::int32_t result = 0;
  if (written < 0 || static_cast<std::size_t>(written) < length) {
    SdkLog("bmRLE : write fail. len = %d", written);
    result = kWriteError;
  }
  FreeBuffer(cmd, length);  // bytes past length were never written
  return result;
}
