#include "image/dither.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "image/kernels/kernels.h"

namespace {

using image::kernels::KernelSet;
using image::kernels::kSlots;
using image::kernels::kStepColumns;
using image::kernels::Wavefront;

#if KVRSDK_AVX2
// Whether the machine has 256-bit vectors. Asked when a picture starts, not kept: no code of the
// library runs at load.
bool MachineHasAvx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
}
#endif

// Per row: a picture resolves its set once (Ditherer, RasterPrinter), so only kFast is asked of
// the machine here, and only by callers that did not resolve it.
PictureKernels Resolve(PictureKernels kernels) {
  return kernels == PictureKernels::kFast ? ResolveKernels(kernels) : kernels;
}

// The one dispatch point: the kernels of a set (kFast resolved first).
const KernelSet& SetFor(PictureKernels kernels) {
  switch (Resolve(kernels)) {
#if KVRSDK_AVX2
    case PictureKernels::kAvx2: return image::kernels::kAvx2Set;
#endif
#if defined(__SSE2__)
    case PictureKernels::kSse2: return image::kernels::kSse2Set;
#endif
    default: return image::kernels::kPortableSet;
  }
}

// The diffusion's state sits at the front of its scratch memory, its rows after it.
constexpr std::size_t kStateBytes = (sizeof(Wavefront) + 31) & ~std::size_t{31};

}  // namespace

PictureKernels ResolveKernels(PictureKernels kernels) {
  if (kernels == PictureKernels::kFast) {
    if (KernelsRunHere(PictureKernels::kAvx2)) return PictureKernels::kAvx2;
    if (KernelsRunHere(PictureKernels::kSse2)) return PictureKernels::kSse2;
    return PictureKernels::kPortable;
  }
  return KernelsRunHere(kernels) ? kernels : PictureKernels::kPortable;
}

bool KernelsRunHere(PictureKernels kernels) {
  switch (kernels) {
    case PictureKernels::kFast:
    case PictureKernels::kPortable: return true;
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

void BrightGreyRow(const std::uint32_t* bgrx, int width, std::int16_t* out, PictureKernels kernels) {
  SetFor(kernels).brightGreyRow(bgrx, width, out);
}

void ThresholdRow(const std::uint32_t* bgrx, int width, std::uint8_t* out, PictureKernels kernels) {
  SetFor(kernels).thresholdRow(bgrx, width, out);
}

Wavefront& Ditherer::State() const { return *reinterpret_cast<Wavefront*>(scratch_.data()); }

bool Ditherer::Start(int width, int height, RowConsumer* out, const std::int16_t* above) {
  if (width < 1 || height < 1 || out == nullptr) return false;
  const long long chunks = (static_cast<long long>(width) + kStepColumns - 1) / kStepColumns;
  const std::size_t padded = static_cast<std::size_t>(chunks) * kStepColumns;
  const int chains = SetFor(kernels_).chains;
  static_assert(kSlots >= 16 + 2, "rows in flight and the two whose errors are read");
  // Per slot a row of values and a row of errors with one guard column on either side; one more
  // row of errors stands for the row above the first row; a spare chunk; the finished row.
  const std::size_t errRow = padded + 2;
  const std::size_t total = kSlots * padded + (kSlots + 1) * errRow + kStepColumns;
  std::uint8_t* memory = scratch_.Reserve(kStateBytes + total * sizeof(std::int16_t) + padded);
  if (memory == nullptr) return false;
  Wavefront& w = *new (memory) Wavefront();
  w.chunks = chunks;
  w.padded = padded;
  // Row i starts its chain in step lag * i and runs it over chunk t - lag * i in step t, turning
  // the chunk's values into errors in step t + 1: read at once, the values just stored one by one
  // could not be forwarded to the vector loads. The shares below need the errors of the row above
  // up to the next chunk (the lower-left share) and one step old for the same reason, hence a lag
  // of at least 4; with at least chunks / chains no more than `chains` rows are in flight.
  w.lag = std::max<long long>(4, (chunks + chains - 1) / chains);
  w.steps = w.lag * (height - 1) + chunks;
  auto* scratch = reinterpret_cast<std::int16_t*>(memory + kStateBytes);
  std::memset(scratch, 0, total * sizeof(std::int16_t));
  for (int s = 0; s <= kSlots; ++s) {
    if (s < kSlots) w.values[s] = scratch + static_cast<std::size_t>(s) * padded;
    w.errors[s] = scratch + kSlots * padded + static_cast<std::size_t>(s) * errRow + 1;
  }
  w.spare = scratch + kSlots * padded + (kSlots + 1) * errRow;
  w.finished = reinterpret_cast<std::uint8_t*>(scratch + total);
  if (above != nullptr) std::memcpy(w.errors[kSlots], above, static_cast<std::size_t>(width) * sizeof(std::int16_t));
  w.take = [](void* user, const std::uint8_t* row) { static_cast<RowConsumer*>(user)->TakeRow(row); };
  w.user = out;
  w.width = width;
  w.height = height;
  fed_ = 0;
  return true;
}

std::int16_t* Ditherer::NextRow() { return State().values[fed_ % kSlots]; }

void Ditherer::Push() {
  ++fed_;
  Wavefront& w = State();
  // A step may run once every row that starts in it has been given.
  SetFor(kernels_).runSteps(w, fed_ < w.height ? w.lag * fed_ - 1 : w.steps);
}

const std::int16_t* Ditherer::LastErrors() const {
  const Wavefront& w = State();
  return w.errors[(w.height - 1) % kSlots];
}

bool Ditherer::LastErrorsZero() const {
  const std::int16_t* e = LastErrors();
  return std::all_of(e, e + State().width, [](std::int16_t v) { return v == 0; });
}
