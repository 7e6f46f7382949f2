// The graphics calls that picture printing makes. Bitmaps are 32-bit BGRX memory surfaces with
// top-down rows; a device context holds one selected bitmap; the "screen" format is 32-bit.
// Pixels move only in whole rows or whole surfaces.
#pragma once

#include <cstddef>

#include "platform/wintypes.h"

namespace plat {

struct GdiObject;
using HGDIOBJ = GdiObject*;
using HBITMAP = GdiObject*;
struct DeviceContext;
using HDC = DeviceContext*;
struct WindowObject;
using HWND = WindowObject*;

struct RGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
};

struct BITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40, "BITMAPINFOHEADER must stay 40 bytes");

struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
};

struct BITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  void* bmBits;
};

constexpr DWORD BI_RGB = 0;
constexpr DWORD BI_RLE8 = 1;
constexpr DWORD BI_RLE4 = 2;
constexpr DWORD BI_BITFIELDS = 3;
constexpr UINT DIB_RGB_COLORS = 0;
constexpr DWORD SRCCOPY = 0x00CC0020u;

// GetDC(NULL) is the screen; it must be given back with ReleaseDC.
HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);
// A memory DC starts with a 1 x 1 placeholder bitmap selected, which SelectObject hands back.
HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);
// Returns the object it replaces, NULL on failure (a bitmap can be selected into one DC only).
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
// A bitmap still selected into a DC cannot be deleted (FALSE).
BOOL DeleteObject(HGDIOBJ object);
// Fills a BITMAP; returns the bytes written, 0 on failure; with out NULL, the size needed.
int GetObjectW(HGDIOBJ object, int size, void* out);
// Always 32 bits per pixel, zero-filled (black); NULL for sizes below 1 or too large for memory.
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
// Only 32-bit BI_RGB top-down headers (negative biHeight); bits receives the zero-filled pixels.
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, void* section,
                         DWORD offset);
// SRCCOPY between memory DCs, clipped to both bitmaps.
BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY, DWORD rop);
// Same size only (no stretching), 32-bit BI_RGB top-down source, SRCCOPY; returns the rows
// copied, 0 on failure.
int StretchDIBits(HDC dc, int destX, int destY, int destWidth, int destHeight, int srcX, int srcY,
                  int srcWidth, int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage,
                  DWORD rop);

// Inside the platform layer: decoders fill new bitmaps and the imaging component draws into the
// bitmap a DC holds.
namespace gdi {
// Bytes of a width x height 32-bit surface; false when either is below 1 or the surface cannot be
// addressed (or exceeds the test limit on pixels).
bool SurfaceBytes(long long width, long long height, std::size_t* bytes);
// A new bitmap whose pixels are left as allocated (zero-filled when zero is set); NULL when the
// surface cannot be allocated.
HBITMAP NewBitmap(int width, int height, bool zero);
BYTE* BitmapBits(HBITMAP bitmap);
// The pixels of the bitmap selected into a memory DC; NULL for the screen or a bad handle.
BYTE* SelectedBits(HDC dc, int* width, int* height);
}  // namespace gdi

}  // namespace plat

namespace plat::test {

// Picture calls that tests can make fail, to reach states that real systems rarely produce.
enum class PictureOp {
  kGetDC,
  kCreateCompatibleDC,
  kSelectObject,
  kGetObject,
  kCreateCompatibleBitmap,
  kCreateDIBSection,
  kBitBlt,
  kStretchDIBits,
  kCoInitializeEx,
  kCoCreateInstance,
  kRasterBuffer,  // the command and raster buffers of the raster commands
};
// Returns true to make the call fail.
using PictureFaultHook = bool (*)(PictureOp op, void* user);
void SetPictureFaultHook(PictureFaultHook hook, void* user);
bool PictureFault(PictureOp op);
// Bitmaps and device contexts alive now.
int LiveGdiObjects();
// Largest picture (in pixels) any decoder or bitmap call accepts; 0 means no limit beyond memory.
// The fuzz targets set one so that a header claiming a huge picture costs no time.
void SetPicturePixelLimit(std::size_t pixels);

}  // namespace plat::test
