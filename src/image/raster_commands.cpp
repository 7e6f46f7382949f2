#include "image/raster_commands.h"

#include <cstring>

#include "kvrsdk.h"
#include "printer/transport.h"
#include "support/sdklog.h"

namespace {

// The pixel limit keeps the largest command (LCR of alternating 0x00 and 0xFF) within a Write.
static_assert(13 + 2 * (kMaxPicturePixels / 8) <= 0x7FFFFFFFu, "a command fits one Write");

void Put16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v & 0xFF);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}

}  // namespace

bool RasterCommand::Start(bool compress, std::uint16_t x, std::uint16_t y, int width, int height) {
  compress_ = compress;
  length_ = 0;
  coder_ = RunLengthCoder();
  if (!PictureFits(width, height)) return false;
  bpr_ = RasterBytesPerRow(static_cast<std::size_t>(width));
  const std::size_t raster = bpr_ * static_cast<std::size_t>(height);
  // The largest code of a raster is twice its size (alternating 0x00 and 0xFF).
  std::uint8_t* cmd = buffer_.Reserve(compress ? 13 + 2 * raster : 11 + raster);
  if (cmd == nullptr) return false;
  if (compress) {
    std::memcpy(cmd, "LCR\0", 4);
    Put16(cmd + 4, x);
    Put16(cmd + 6, y);
    Put16(cmd + 8, static_cast<std::uint16_t>(bpr_));
    Put16(cmd + 10, static_cast<std::uint16_t>(height));
    coder_ = RunLengthCoder(cmd, 12);
  } else {
    cmd[0] = 'L';
    cmd[1] = 'D';
    Put16(cmd + 2, x);
    Put16(cmd + 4, y);
    Put16(cmd + 6, static_cast<std::uint16_t>(bpr_));
    Put16(cmd + 8, static_cast<std::uint16_t>(height));
    length_ = 10;
  }
  return true;
}

void RasterCommand::PutRow(const std::uint8_t* packed) {
  if (compress_) {
    coder_.Put(packed, bpr_);
  } else {
    std::memcpy(buffer_.data() + length_, packed, bpr_);
    length_ += bpr_;
  }
}

void RasterCommand::PutWhiteRows(long long count) {
  if (count <= 0) return;
  const std::size_t bytes = bpr_ * static_cast<std::size_t>(count);
  if (compress_) {
    coder_.PutZeros(bytes);
  } else {
    // A packed bit is 0 for a white pixel, so white rows are zero bytes.
    std::memset(buffer_.data() + length_, 0, bytes);
    length_ += bytes;
  }
}

std::int32_t RasterCommand::Send(KVRSDK& ctx) {
  std::size_t length = length_;
  if (compress_) {
    coder_.Finish();
    length = coder_.length();
  }
  buffer_.data()[length++] = 0x0D;
  buffer_.WrittenOnly(length);
  const std::int32_t written = Write(ctx, buffer_.data(), static_cast<std::uint32_t>(length));
  std::int32_t result = 0;
  if (written < 0 || static_cast<std::size_t>(written) < length) {
    if (compress_) SdkLog("bmRLE : write fail. len = %d", written);
    result = KVR_E_WRITE;
  }
  buffer_.Release();
  return result;
}
