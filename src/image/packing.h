// Packing rows into one bit a pixel, and the run-length code of the compressed raster command.
#pragma once

#include <cstddef>
#include <cstdint>

#include "image/kernels/choice.h"

struct KVRSDK;

// Packs width bytes of 0 (prints) or 255 (white) into RasterBytesPerRow(width) bytes: the leftmost
// pixel in bit 7, a bit 1 where the pixel prints, the bits after the last pixel 0.
void PackRow(const std::uint8_t* row, int width, std::uint8_t* out, PictureKernels kernels = PictureKernels::kFast);

// The run-length code over a raster given in pieces, as if it were one stream (runs go on across
// row ends): a 0x00 or 0xFF starts a run of that byte of at most 255, written as the byte and the
// run's length; any other byte is written as itself. out must have room for twice the bytes given.
class RunLengthCoder {
 public:
  RunLengthCoder() = default;
  RunLengthCoder(std::uint8_t* out, std::size_t length) : out_(out), length_(length) {}
  void Put(const std::uint8_t* raster, std::size_t count);
  void PutZeros(std::size_t count);
  // Writes the run still open; the code then ends at length().
  void Finish();
  std::size_t length() const { return length_; }

 private:
  void Close() {
    out_[length_++] = run_;
    out_[length_++] = static_cast<std::uint8_t>(runLength_);
    runLength_ = 0;
  }
  std::uint8_t* out_ = nullptr;
  std::size_t length_ = 0;
  std::uint8_t run_ = 0;
  unsigned runLength_ = 0;  // 0: no run open
};

// Appends the code of the raster to out at *length and advances *length; out must have room for
// 2 * count more bytes. ctx is not used.
void bmRLEEncode(KVRSDK& ctx, std::uint8_t* out, std::size_t* length, const std::uint8_t* raster, std::uint32_t count);
