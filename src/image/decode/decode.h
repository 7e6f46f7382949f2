// The picture decoders: our own Windows-bitmap reader, and JPEG, PNG and GIF through libjpeg-turbo,
// libpng and giflib. Each reads a file already in memory and hands its pixels to a sink as they
// are decoded; none keeps a picture of its own. Every input is untrusted: the sink sees the size
// before any pixel memory is allocated and may refuse it, and a broken, truncated or hostile file
// is a clean failure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace image::decode {

enum class Format { kUnknown, kBmp, kJpeg, kPng, kGif };

// The format by content, not by name: a bitmap by "BM" and an info header the reader knows.
Format Sniff(const std::uint8_t* data, std::size_t size);
bool LooksLikeBmp(const std::uint8_t* data, std::size_t size);

// Where a picture goes. Pixels are 32-bit BGRX words (blue in the low byte; the fourth byte means
// nothing); transparent pixels arrive white, as a screen shows them, and pixels the file does not
// give are white.
struct Shape {
  int width = 0;  // the whole picture
  int height = 0;
  // The rectangle the decoder fills, inside the picture; everything else is white.
  int left = 0, top = 0, regionWidth = 0, regionHeight = 0;
  // True: PutRow gives each region row once, top row first. False: PutPixels, in any order.
  bool inOrder = true;
  // Pixels the decoder works through: more than the region where a GIF frame reaches past its
  // screen, and the sink bounds that work too.
  unsigned long long decoded = 0;
  // The region lies inside the picture (an empty one anywhere).
  bool RegionInside() const {
    return left >= 0 && top >= 0 && regionWidth >= 0 && regionHeight >= 0 && left <= width - regionWidth &&
           top <= height - regionHeight;
  }
};

class PixelSink {
 public:
  // Called once, before any pixel memory is allocated. False refuses the picture; the decoder
  // then stops and fails.
  virtual bool Begin(const Shape& shape) = 0;
  // The next row of the region: regionWidth pixels.
  virtual void PutRow(const std::uint32_t* bgrx) = 0;
  // count pixels of region row y, from region column x, step columns apart. Never outside the
  // region.
  virtual void PutPixels(int y, int x, int step, const std::uint32_t* bgrx, int count) = 0;

 protected:
  ~PixelSink() = default;
};

// Each decodes the whole picture into the sink: false on any decoding error or a refusal.
bool DecodeBmp(const std::uint8_t* data, std::size_t size, PixelSink& sink);
bool DecodeJpeg(const std::uint8_t* data, std::size_t size, PixelSink& sink);
// checksums false: libpng's CRC checks off, so that mutated files reach the decoder (fuzzing).
bool DecodePng(const std::uint8_t* data, std::size_t size, PixelSink& sink, bool checksums = true);
bool DecodeGif(const std::uint8_t* data, std::size_t size, PixelSink& sink);
bool Decode(Format format, const std::uint8_t* data, std::size_t size, PixelSink& sink);

// Inside the decoders: the file's bytes, read from the front by the libraries' read callbacks.
struct MemorySource {
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
  std::size_t pos = 0;
  // Copies up to count bytes to out and returns how many there were.
  std::size_t Take(void* out, std::size_t count) {
    if (count > size - pos) count = size - pos;
    if (count > 0) std::memcpy(out, data + pos, count);
    pos += count;
    return count;
  }
  std::size_t Left() const { return size - pos; }
};

}  // namespace image::decode
