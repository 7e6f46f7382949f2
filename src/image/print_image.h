// PrintImage: a picture file to a raster command, through the bitmap loader (".bmp" paths) or
// the imaging component (all other paths).
#pragma once

#include <cstdint>

#include "platform/gdi.h"

struct KVRSDK;

// What the bitmap loader makes of the file; NULL when it cannot be loaded. ctx is not used.
plat::HBITMAP bmLoadImageFile(KVRSDK& ctx, const char16_t* path);

// 0, -300, -400 or the pending status bits. The flags count as true only when their byte is 1.
std::int32_t cPrintBitmap(KVRSDK& ctx, std::int32_t x, std::int32_t y, const char16_t* path, std::uint8_t dither,
                          std::uint8_t compress);
std::int32_t cPrintJpeg(KVRSDK& ctx, std::int32_t x, std::int32_t y, const char16_t* path, std::uint8_t dither,
                        std::uint8_t compress);

// Whether the path contains ".bmp" (case-sensitive, anywhere).
bool IsBitmapPath(const char16_t* path);
