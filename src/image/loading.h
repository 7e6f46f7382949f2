// Loading: a picture file read whole, decoded by the reader its format needs, and every decoded
// row turned at once into what the raster stages take (brightened grey for the diffusion, black
// or white for the threshold), diffused, packed and added to the raster command.
#pragma once

#include <cstdint>

#include "image/dither.h"
#include "image/picture.h"
#include "image/raster_commands.h"
#include "platform/picture_codecs.h"

struct KVRSDK;

// The sink the decoders fill: rows that arrive in order go straight on, so no picture is kept;
// rows that arrive out of order (interlaced files, run-length bitmaps) wait in one Picture of the
// filled region.
class RasterPrinter final : public plat::codec::PixelSink, private RowConsumer {
 public:
  RasterPrinter(std::int32_t x, std::int32_t y, bool dither, bool compress, const char* logName = nullptr,
                PictureKernels kernels = PictureKernels::kFast)
      : x_(x), y_(y), dither_(dither), compress_(compress), logName_(logName), kernels_(ResolveKernels(kernels)), ditherer_(kernels_) {}

  // Refuses a picture the command cannot carry or past kMaxPicturePixels, before any pixel memory.
  bool Begin(const plat::codec::Shape& shape) override;
  void PutRow(const std::uint32_t* bgrx) override;
  void PutPixels(int y, int x, int step, const std::uint32_t* bgrx, int count) override;
  // After the decoder succeeded: 0, KVR_E_WRITE after a short write, KVR_E_PICTURE when the picture was incomplete.
  std::int32_t Send(KVRSDK& ctx);

 private:
  void TakeRow(const std::uint8_t* row) override;
  void RegionRow(const std::uint8_t* picture, const std::uint32_t* bgrx);
  void WhiteRowsBelow(long long count);

  std::int32_t x_, y_;
  bool dither_, compress_;
  const char* logName_;
  PictureKernels kernels_;
  plat::codec::Shape shape_;
  bool begun_ = false;
  int rowsGiven_ = 0;
  RasterCommand command_;
  Ditherer ditherer_;
  Picture region_;          // out of order only
  PictureBuffer regionMemory_;
  PictureBuffer rowMemory_;  // a row of bytes, a packed row, the errors carried over
  std::uint8_t* row_ = nullptr;
  std::uint8_t* packed_ = nullptr;
  std::int16_t* above_ = nullptr;
};

// The picture file into the sink: false when it cannot be read or decoded (or is refused).
bool LoadPicture(const char16_t* path, bool bitmapFile, plat::codec::PixelSink& sink);
