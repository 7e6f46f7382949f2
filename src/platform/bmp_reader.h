// The platform's bitmap-file loader: our own reader of Windows bitmap files.
#pragma once

#include "platform/gdi.h"
#include "platform/wintypes.h"

namespace plat {

// Loads a ".bmp" file as a new 32-bit bitmap (delete it with DeleteObject); NULL when the file
// cannot be opened or is not a bitmap file this reader accepts. Accepted: the core header,
// BITMAPINFOHEADER and the V4/V5 headers; 1, 4, 8, 16, 24 and 32 bits per pixel; BI_RGB,
// BI_BITFIELDS, BI_RLE8 and BI_RLE4; bottom-up and top-down rows.
HBITMAP SHLoadDIBitmap(const WCHAR* path);

}  // namespace plat
