/*
 * Names a picture's format from its leading bytes and, as a separate step, runs the decoder for a
 * given format; Decode never sniffs for itself.
 */
#include "image/decode/decode.h"

namespace image::decode {

Format Sniff(const std::uint8_t* data, std::size_t size) {
  static const std::uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (data == nullptr) return Format::kUnknown;
  // Size is tested before any byte is read, so a short buffer falls through: the five bytes
  // "GIF89" go on to the bitmap test.
  if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) return Format::kJpeg;
  if (size >= 8 && std::memcmp(data, kPng, 8) == 0) return Format::kPng;
  if (size >= 6 && (std::memcmp(data, "GIF87a", 6) == 0 || std::memcmp(data, "GIF89a", 6) == 0)) return Format::kGif;
  if (LooksLikeBmp(data, size)) return Format::kBmp;
  return Format::kUnknown;
}

bool Decode(Format format, const std::uint8_t* data, std::size_t size, PixelSink& sink) {
  switch (format) {
    case Format::kBmp: return DecodeBmp(data, size, sink);
    case Format::kJpeg: return DecodeJpeg(data, size, sink);
    case Format::kPng: return DecodePng(data, size, sink);
    case Format::kGif: return DecodeGif(data, size, sink);
    case Format::kUnknown: break;
  }
  // Reached for kUnknown, with the sink untouched: its Begin was never called.
  return false;
}

}  // namespace image::decode
