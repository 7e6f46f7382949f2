// Loading: a picture file read whole, decoded by the reader its format needs, and every decoded
// row turned at once into what the raster stages take (brightened grey for the diffusion, black
// or white for the threshold), diffused, packed and added to the raster command.
#pragma once

#include <cstdint>

#include "image/decode/decode.h"
#include "image/dither.h"
#include "image/picture.h"
#include "image/picture_buffer.h"
#include "image/raster_commands.h"

struct KVRSDK;

// The sink the decoders fill: rows that arrive in order go straight on, so no picture is kept;
// rows that arrive out of order (interlaced files, run-length bitmaps) wait in one Picture of the
// filled region.
class RasterPrinter final : public image::decode::PixelSink, private RowConsumer {
 public:
  RasterPrinter(std::uint16_t x, std::uint16_t y, bool dither, bool compress, const char* logName = nullptr,
                PictureKernels kernels = PictureKernels::kFast)
      : x_(x),
        y_(y),
        dither_(dither),
        compress_(compress),
        logName_(logName),
        kernels_(ResolveKernels(kernels)),
        ditherer_(kernels_) {}

  // Refuses a picture the command cannot carry or past kMaxPicturePixels, and a dithered one whose
  // waiting region is past kMaxWaitingGreyPixels, before any pixel memory.
  bool Begin(const image::decode::Shape& shape) override;
  void PutRow(const std::uint32_t* bgrx) override;
  void PutPixels(int y, int x, int step, const std::uint32_t* bgrx, int count) override;
  // After the decoder succeeded: 0, KVR_E_WRITE after a short write, KVR_E_PICTURE when the picture was incomplete.
  std::int32_t Send(KVRSDK& ctx);

 private:
  void TakeRow(const std::uint8_t* row) override;
  void RegionRow(const std::uint8_t* picture, const std::uint32_t* bgrx);
  void PackedRegionRow(const std::uint8_t* bits);
  void WhiteRowsBelow(long long count);

  std::uint16_t x_, y_;
  bool dither_, compress_;
  const char* logName_;
  PictureKernels kernels_;
  image::decode::Shape shape_;
  bool begun_ = false;
  int rowsGiven_ = 0;
  RasterCommand command_;
  Ditherer ditherer_;
  Picture region_;  // out of order only
  PictureBuffer regionMemory_;
  PictureBuffer rowMemory_;  // a row of bytes, a packed row, the errors carried over
  std::uint8_t* row_ = nullptr;
  std::uint8_t* packed_ = nullptr;
  std::int16_t* above_ = nullptr;
};

// The whole of a regular file into out (*size bytes): false when it cannot be opened or read, is
// not a regular file, or its memory cannot be had.
bool ReadPictureFile(const char16_t* path, PictureBuffer& out, std::size_t* size);

// The picture file into the sink: false when it cannot be read or decoded (or is refused).
bool LoadPicture(const char16_t* path, bool bitmapFile, image::decode::PixelSink& sink);
