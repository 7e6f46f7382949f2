// The pixel kernels: brighten and grey, the threshold, and Floyd-Steinberg error diffusion, each
// working on rows as they arrive.
#pragma once

#include <cstddef>
#include <cstdint>

#include "image/picture.h"

// Which code the kernels run; every choice gives the same bytes. kFast: the widest vector
// instructions this machine has; kPortable: plain code; kSse2 and kAvx2: one set of vector code,
// where KernelsRunHere says the build and the machine have it (tests run each of them).
enum class PictureKernels { kFast, kPortable, kSse2, kAvx2 };
bool KernelsRunHere(PictureKernels kernels);
// The set that runs for a choice: kFast the widest this machine has, and a set the build or the
// machine lacks the portable one. A picture asks once; the row functions take a resolved set (or
// kFast) as it is.
PictureKernels ResolveKernels(PictureKernels kernels);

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

// Where a diffusion stands: its rows in flight and the steps run so far (the state of Ditherer).
struct DitherWavefront {
  static constexpr int kSlots = 18;  // rows in flight at most, and two more whose errors are read
  RowConsumer* out = nullptr;
  std::uint8_t* finished = nullptr;
  int width = 0;
  long long height = 0;
  long long chunks = 0;
  long long lag = 0;
  long long steps = 0;
  std::size_t padded = 0;
  long long t = 0;
  long long first = 0, last = -1, done = 0, doneLast = -1;
  std::int16_t* values[kSlots] = {};
  std::int16_t* errors[kSlots + 1] = {};  // the last: the row above the first row
  std::int16_t* spare = nullptr;
  int carry[kSlots] = {};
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
  void Run(long long until);

  PictureKernels kernels_;
  PictureBuffer scratch_;
  DitherWavefront w_;
  long long fed_ = 0;
};
