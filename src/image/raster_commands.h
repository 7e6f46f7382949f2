// The raster commands: "LD" (the packed rows as they are) and "LCR" (run-length coded), each built
// whole in one buffer from packed rows given top row first, then written with one Write, outside
// the command buffer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "image/packing.h"
#include "image/picture.h"
#include "image/picture_buffer.h"

struct KVRSDK;

class RasterCommand {
 public:
  RasterCommand() = default;
  RasterCommand(const RasterCommand&) = delete;
  RasterCommand& operator=(const RasterCommand&) = delete;
  // Wipes only what was written: most of a compressed command's room is never touched.
  ~RasterCommand() { buffer_.WrittenOnly(compress_ ? coder_.length() : length_); }
  // For a width x height picture at (x, y). False when the size does not fit (PictureFits) or the
  // command's buffer cannot be had; nothing is sent then.
  bool Start(bool compress, std::uint16_t x, std::uint16_t y, int width, int height);
  // The next row, RasterBytesPerRow(width) packed bytes.
  void PutRow(const std::uint8_t* packed);
  // The next count rows, all white.
  void PutWhiteRows(long long count);
  // Ends and writes the command: 0, or KVR_E_WRITE when fewer bytes were written (not sent again).
  std::int32_t Send(KVRSDK& ctx);

 private:
  PictureBuffer buffer_;
  bool compress_ = false;
  std::size_t bpr_ = 0;
  std::size_t length_ = 0;  // of "LD"; "LCR" keeps its length in the coder
  RunLengthCoder coder_;
};
