// PrintImage: a picture file to a raster command, through our bitmap reader (".bmp" paths) or the
// decoder its content names, bitmap, JPEG, PNG or GIF (all other paths).
#pragma once

#include <cstdint>

struct KVRSDK;

// 0, KVR_E_WRITE, KVR_E_PICTURE or the pending status bits. The flags count as true only when their byte is 1.
std::int32_t cPrintBitmap(KVRSDK& ctx, std::int32_t x, std::int32_t y, const char16_t* path, std::uint8_t dither,
                          std::uint8_t compress);
std::int32_t cPrintJpeg(KVRSDK& ctx, std::int32_t x, std::int32_t y, const char16_t* path, std::uint8_t dither,
                        std::uint8_t compress);

// Whether the path contains ".bmp" (case-sensitive, anywhere).
bool IsBitmapPath(const char16_t* path);
