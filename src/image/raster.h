// From a picture in a memory DC to the raster commands "LD" (plain) and "LCR" (run-length coded):
// the optional brighten, grey and error-diffusion pass, the packing into one bit per pixel and
// the run-length code. The stages work on whole 32-bit BGRX surfaces.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/gdi.h"

struct KVRSDK;

// 0, or -400 when the working copy or its scratch rows cannot be made (the caller's picture is
// then unchanged).
std::int32_t bmImageProcessing(KVRSDK& ctx, plat::HDC dc, const plat::BITMAPINFO* info);
// 0, -300 after a short write, -400 when the picture cannot be turned into a command (working
// copy or buffer not available, more than 65535 rows or bytes per row). Nothing is sent then.
std::int32_t bmRaster(KVRSDK& ctx, plat::HDC dc, const plat::BITMAPINFO* info, std::int32_t x, std::int32_t y);
std::int32_t bmRLE(KVRSDK& ctx, plat::HDC dc, const plat::BITMAPINFO* info, std::int32_t x, std::int32_t y);
// Appends the code of the raster to out at *length and advances *length; out must have room for
// 2 * count more bytes.
void bmRLEEncode(KVRSDK& ctx, std::uint8_t* out, std::size_t* length, const std::uint8_t* raster, std::uint32_t count);

// Bytes per packed row of a picture width pixels wide.
inline std::size_t RasterBytesPerRow(std::size_t width) { return (width + 7) / 8; }
// Whether the 16-bit fields of the commands can carry the picture's rows and bytes per row.
bool RasterFits(long long width, long long height);

// Which code the stages run: the machine's vector instructions where this build has them, or plain
// code that gives the same bytes everywhere (tests run both).
enum class PictureKernels { kFast, kPortable };

// The stages on a surface of `pixels` BGRX pixels (rows top-down, width * 4 bytes each).
void BrightenPixels(std::uint8_t* bits, std::size_t pixels);
void GreyPixels(std::uint8_t* bits, std::size_t pixels);
// Error diffusion of the grey values in the blue bytes; every pixel ends 0 or 255 in all four
// bytes. False, with the surface unchanged, when its scratch rows cannot be allocated.
bool DiffuseErrors(std::uint8_t* bits, int width, int height, PictureKernels kernels = PictureKernels::kFast);
// Brighten, grey and error diffusion in one pass over the surface: the same bytes as the three
// stages in turn. False, with the surface unchanged, when its scratch rows cannot be allocated.
bool DitherPixels(std::uint8_t* bits, int width, int height, PictureKernels kernels = PictureKernels::kFast);
// Writes height rows of RasterBytesPerRow(width) bytes; a bit is 1 unless the pixel is pure white.
void PackRaster(const std::uint8_t* bits, int width, int height, std::uint8_t* out,
                PictureKernels kernels = PictureKernels::kFast);
