// The picture decoders behind the bitmap loader and the imaging component. Every input is
// untrusted: sizes are checked before any allocation, and a broken, truncated or hostile file is
// a clean failure. Decoders write 32-bit BGRX pixels, top row first; transparent pixels become
// white, as on a screen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/gdi.h"
#include "platform/wintypes.h"

namespace plat::codec {

enum class Format { kUnknown, kJpeg, kPng, kGif };

// By content, not by name.
Format Sniff(const std::uint8_t* data, std::size_t size);

// The whole of a regular file; false when it cannot be opened or read, or is not a regular file.
bool ReadFileBytes(const WCHAR* path, std::vector<std::uint8_t>& out);

// Reads the picture's size from its header without decoding the pixels.
bool ReadSize(Format format, const std::uint8_t* data, std::size_t size, int* width, int* height);
// Decodes the whole picture into a surface of at least width x height pixels (stride bytes per
// row). The picture must have exactly that size. False on any decoding error.
bool Decode(Format format, const std::uint8_t* data, std::size_t size, std::uint8_t* bits, std::size_t stride,
            int width, int height);

bool JpegSize(const std::uint8_t* data, std::size_t size, int* width, int* height);
bool JpegDecode(const std::uint8_t* data, std::size_t size, std::uint8_t* bits, std::size_t stride, int width,
                int height);
bool PngSize(const std::uint8_t* data, std::size_t size, int* width, int* height);
bool PngDecode(const std::uint8_t* data, std::size_t size, std::uint8_t* bits, std::size_t stride, int width,
               int height);
bool GifSize(const std::uint8_t* data, std::size_t size, int* width, int* height);
bool GifDecode(const std::uint8_t* data, std::size_t size, std::uint8_t* bits, std::size_t stride, int width,
               int height);

// A Windows bitmap file in memory as a new 32-bit bitmap; NULL when it cannot be read.
HBITMAP DecodeBmp(const std::uint8_t* data, std::size_t size);

}  // namespace plat::codec
