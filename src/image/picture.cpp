/*
 * Tests the sides before multiplying them, so both are positive and the product cannot overflow.
 */
#include "image/picture.h"

bool PictureFits(long long width, long long height) {
  return width >= 1 && height >= 1 && height <= 0xFFFF &&
         RasterBytesPerRow(static_cast<std::size_t>(width)) <= 0xFFFF &&
         static_cast<unsigned long long>(width) * static_cast<unsigned long long>(height) <= kMaxPicturePixels;
}
