// Brighten and grey, the threshold, and Floyd-Steinberg error diffusion, each working on rows as
// they arrive, through the kernels this machine runs (image/kernels/).
#pragma once

#include <cstddef>
#include <cstdint>

#include "image/kernels/choice.h"
#include "image/picture_buffer.h"

namespace image::kernels {
struct Wavefront;
}  // namespace image::kernels

// The rows of brighten and grey (into the diffusion's int16 values) and of the threshold, with
// the kernels given (a resolved set, or kFast).
void BrightGreyRow(const std::uint32_t* bgrx, int width, std::int16_t* out,
                   PictureKernels kernels = PictureKernels::kFast);
void ThresholdRow(const std::uint32_t* bgrx, int width, std::uint8_t* out,
                  PictureKernels kernels = PictureKernels::kFast);

// Takes the finished rows of the diffusion, top row first: width bytes of 0 (prints) or 255.
class RowConsumer {
 public:
  virtual void TakeRow(const std::uint8_t* row) = 0;

 protected:
  ~RowConsumer() = default;
};

// Error diffusion of a picture of grey values fed one row at a time, top row first. The rows run
// as a wavefront, each a few chunks of columns behind the row above, so a finished row comes out
// some rows after it went in; nothing of the picture is kept beyond the rows in flight.
class Ditherer {
 public:
  explicit Ditherer(PictureKernels kernels = PictureKernels::kFast) : kernels_(ResolveKernels(kernels)) {}
  Ditherer(const Ditherer&) = delete;
  Ditherer& operator=(const Ditherer&) = delete;
  // For a picture of width x height; above: the errors left by a row above it (LastErrors of an
  // earlier run), else the picture's top. False when the scratch rows cannot be allocated.
  bool Start(int width, int height, RowConsumer* out, const std::int16_t* above = nullptr);
  // Where the next row's grey values (0..255, width of them) go before Push.
  std::int16_t* NextRow();
  // Takes the row written at NextRow and runs what it allows; after the last row everything
  // left, so that every row has reached the consumer.
  void Push();
  // After the last row: the errors it gives the row below (width values, one zero guard on
  // either side), and whether all of them are zero.
  const std::int16_t* LastErrors() const;
  bool LastErrorsZero() const;

 private:
  image::kernels::Wavefront& State() const;

  PictureKernels kernels_;
  PictureBuffer scratch_;  // the diffusion's state, then its rows
  long long fed_ = 0;
};
