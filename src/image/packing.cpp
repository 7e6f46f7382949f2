/*
 * Turns rows of one byte a pixel into packed bits, and raster bytes into run-length code. PackRow
 * keeps no state, while RunLengthCoder holds one open run between calls, so that a run can cross
 * from one piece to the next. Put and PutZeros may be mixed in stream order; Finish must come
 * last, or a run still open is missing from the code. bmRLEEncode does these steps for a raster
 * that is already whole.
 */
#include "image/packing.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

struct ReversedBytes {
  std::uint8_t of[256];
};
constexpr ReversedBytes MakeReversed() {
  ReversedBytes r{};
  for (int v = 0; v < 256; ++v) {
    int b = 0;
    for (int k = 0; k < 8; ++k) b |= ((v >> k) & 1) << (7 - k);
    r.of[v] = static_cast<std::uint8_t>(b);
  }
  return r;
}
// The bits of a byte in the opposite order: the leftmost pixel goes to bit 7.
constexpr ReversedBytes kReversed = MakeReversed();

}  // namespace

void PackRow(const std::uint8_t* row, int width, std::uint8_t* out, PictureKernels kernels) {
  int j = 0;
#if defined(__SSE2__)
  if (kernels != PictureKernels::kPortable) {
    for (; j + 16 <= width; j += 16) {
      // The high bit of each byte is set for a white pixel.
      const unsigned white =
          static_cast<unsigned>(_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + j))));
      // Movemask gives the leftmost pixel bit 0 and white a 1, so the bits are both inverted and
      // reversed: if only the first pixel prints, white is 0xFFFE, its low byte inverted is 0x01
      // and the table gives 0x80.
      out[j / 8] = kReversed.of[~white & 0xFF];
      out[j / 8 + 1] = kReversed.of[(~white >> 8) & 0xFF];
    }
  }
#endif
  (void)kernels;
  // Takes what the vector loop left, from a j that is a multiple of 16. With width 10 the second
  // byte gets 2 pixels and its low six bits stay 0.
  for (; j < width; j += 8) {
    const int count = std::min(8, width - j);
    unsigned byte = 0;
    for (int bit = 0; bit < count; ++bit) byte |= static_cast<unsigned>(row[j + bit] < 128) << (7 - bit);
    out[j / 8] = static_cast<std::uint8_t>(byte);
  }
}

namespace {

// Bytes from p on, up to end, before the first 0x00 or 0xFF: they are written as they are.
std::size_t PlainBytes(const std::uint8_t* p, const std::uint8_t* end) {
  const std::uint8_t* q = p;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128(), ones = _mm_set1_epi8(-1);
  for (; end - q >= 16; q += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
    const int hit = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, zero), _mm_cmpeq_epi8(v, ones)));
    if (hit != 0)
      return static_cast<std::size_t>(q - p) + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(hit)));
  }
#endif
  while (q < end && *q != 0x00 && *q != 0xFF) ++q;
  return static_cast<std::size_t>(q - p);
}

// Bytes from p on, at most max, that equal v.
std::size_t EqualBytes(const std::uint8_t* p, std::size_t max, std::uint8_t v) {
  std::size_t n = 0;
#if defined(__SSE2__)
  const __m128i want = _mm_set1_epi8(static_cast<char>(v));
  for (; max - n >= 16; n += 16) {
    const unsigned same = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + n)), want)));
    if (same != 0xFFFF) return n + static_cast<std::size_t>(__builtin_ctz(~same));
  }
#endif
  while (n < max && p[n] == v) ++n;
  return n;
}

}  // namespace

void RunLengthCoder::Put(const std::uint8_t* raster, std::size_t count) {
  const std::uint8_t* p = raster;
  const std::uint8_t* const end = raster + count;
  while (p < end) {
    if (runLength_ != 0) {
      // Capped so that the length fits its one byte; a run already at 255 gains nothing here and
      // is closed below.
      const std::size_t more =
          EqualBytes(p, std::min<std::size_t>(static_cast<std::size_t>(end - p), 255 - runLength_), run_);
      runLength_ += static_cast<unsigned>(more);
      p += more;
      if (p == end && runLength_ < 255) break;  // the run may go on in the next piece
      Close();
      continue;
    }
    const std::size_t plain = PlainBytes(p, end);
    std::memcpy(out_ + length_, p, plain);
    length_ += plain;
    p += plain;
    if (p < end) {
      // Nothing is written for this byte until its run closes, even when the piece ends here.
      run_ = *p++;
      runLength_ = 1;
    }
  }
}

void RunLengthCoder::PutZeros(std::size_t count) {
  while (count > 0) {
    // For 300 zeros with no run open, 255 are taken, the next pass writes 00 FF, and 45 stay open
    // for the next piece.
    if (runLength_ != 0 && (run_ != 0 || runLength_ == 255)) Close();
    if (runLength_ == 0) run_ = 0;
    const std::size_t take = std::min<std::size_t>(count, 255 - runLength_);
    runLength_ += static_cast<unsigned>(take);
    count -= take;
  }
}

void RunLengthCoder::Finish() {
  if (runLength_ != 0) Close();
}

void bmRLEEncode(KVRSDK&, std::uint8_t* out, std::size_t* length, const std::uint8_t* raster, std::uint32_t count) {
  RunLengthCoder coder(out, *length);
  coder.Put(raster, count);
  coder.Finish();
  *length = coder.length();
}
