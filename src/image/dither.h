// The pixel kernels: brighten and grey, the threshold, and Floyd-Steinberg error diffusion, each
// working on rows as they arrive.
#pragma once

#include <cstddef>
#include <cstdint>

#include "image/picture.h"

// Which code the kernels run: the machine's vector instructions where this build has them, or
// plain code that gives the same bytes everywhere (tests run both).
enum class PictureKernels { kFast, kPortable };

// Pixels are 32-bit BGRX (blue first; the fourth byte is never read).
// Brighten and grey: each of blue, green and red + 38 (at most 255), then their mean to the nearest
// integer, (b + g + r + 1) div 3.
std::uint8_t BrightGrey(std::uint32_t bgrx);
void BrightGreyRow(const std::uint32_t* bgrx, int width, std::int16_t* out,
                   PictureKernels kernels = PictureKernels::kFast);
// Threshold: 0 for a pixel that prints (blue, green and red not all 255), 255 for a white one.
std::uint8_t Threshold(std::uint32_t bgrx);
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
  explicit Ditherer(PictureKernels kernels = PictureKernels::kFast) : kernels_(kernels) {}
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
  void Run(long long until);

  PictureKernels kernels_;
  PictureBuffer scratch_;
  RowConsumer* out_ = nullptr;
  std::uint8_t* finished_ = nullptr;
  int width_ = 0;
  long long height_ = 0;
  long long chunks_ = 0;
  long long lag_ = 0;
  long long steps_ = 0;
  std::size_t padded_ = 0;
  long long fed_ = 0;
  long long t_ = 0;
  long long first_ = 0, last_ = -1, done_ = 0, doneLast_ = -1;
  static constexpr int kSlots = 18;  // rows in flight at most, and two more whose errors are read
  std::int16_t* values_[kSlots] = {};
  std::int16_t* errors_[kSlots + 1] = {};  // the last: the row above the first row
  std::int16_t* spare_ = nullptr;
  int carry_[kSlots] = {};
};
