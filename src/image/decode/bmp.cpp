// Our own reader of Windows bitmap files: the core header, BITMAPINFOHEADER and the V4/V5
// headers; 1, 2, 4, 8, 16, 24 and 32 bits per pixel; BI_RGB, BI_BITFIELDS, BI_ALPHABITFIELDS,
// BI_RLE8 and BI_RLE4; bottom-up and top-down rows.
#include <cstdint>

#include "image/decode/decode.h"
#include "image/picture_buffer.h"

namespace image::decode {
namespace {

constexpr std::uint32_t BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3, BI_ALPHABITFIELDS = 6;

using u8 = std::uint8_t;

std::uint16_t U16(const u8* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t U32(const u8* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::uint32_t Bgrx(unsigned b, unsigned g, unsigned r) { return b | (g << 8) | (r << 16) | 0xFF000000u; }

// One colour channel of a BI_BITFIELDS (or 16/32-bit BI_RGB) pixel.
struct Channel {
  std::uint32_t mask = 0;
  int shift = 0;
  int bits = 0;
};

bool MakeChannel(std::uint32_t mask, Channel* c) {
  c->mask = mask;
  if (mask == 0) return true;
  int shift = 0;
  while (((mask >> shift) & 1u) == 0) ++shift;
  const std::uint32_t m = mask >> shift;
  if ((m & (m + 1)) != 0) return false;  // not one contiguous run of bits
  int bits = 0;
  while (bits < 32 && ((m >> bits) & 1u) != 0) ++bits;
  c->shift = shift;
  c->bits = bits;
  return true;
}

unsigned Scale(std::uint32_t px, const Channel& c) {
  if (c.bits == 0) return 0;
  const std::uint32_t v = (px & c.mask) >> c.shift;
  if (c.bits >= 8) return v >> (c.bits - 8);
  const std::uint32_t max = (1u << c.bits) - 1;
  return (v * 255 + max / 2) / max;
}

struct Layout {
  int width = 0;
  int height = 0;  // rows, always positive
  bool topDown = false;
  int bpp = 0;
  std::uint32_t compression = 0;
  Channel channels[3];              // red, green, blue
  std::uint32_t palette[256] = {};  // entries past the file's palette stay black
};

void DecodeRow(const u8* src, std::uint32_t* out, const Layout& l) {
  const int w = l.width;
  switch (l.bpp) {
    case 1:
      for (int x = 0; x < w; ++x) out[x] = l.palette[(src[x >> 3] >> (7 - (x & 7))) & 1];
      break;
    case 2:
      for (int x = 0; x < w; ++x) out[x] = l.palette[(src[x >> 2] >> (6 - 2 * (x & 3))) & 3];
      break;
    case 4:
      for (int x = 0; x < w; ++x) out[x] = l.palette[(src[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F];
      break;
    case 8:
      for (int x = 0; x < w; ++x) out[x] = l.palette[src[x]];
      break;
    case 16:
      for (int x = 0; x < w; ++x) {
        const std::uint32_t px = U16(src + 2 * x);
        out[x] = Bgrx(Scale(px, l.channels[2]), Scale(px, l.channels[1]), Scale(px, l.channels[0]));
      }
      break;
    case 24:
      for (int x = 0; x < w; ++x) out[x] = Bgrx(src[3 * x], src[3 * x + 1], src[3 * x + 2]);
      break;
    case 32:
      if (l.compression == BI_RGB) {
        for (int x = 0; x < w; ++x) out[x] = Bgrx(src[4 * x], src[4 * x + 1], src[4 * x + 2]);
      } else {
        for (int x = 0; x < w; ++x) {
          const std::uint32_t px = U32(src + 4 * x);
          out[x] = Bgrx(Scale(px, l.channels[2]), Scale(px, l.channels[1]), Scale(px, l.channels[0]));
        }
      }
      break;
  }
}

// RLE8 and RLE4, always bottom-up: rows arrive out of order, so pixels go to the sink one run at a
// time. Pixels the code skips (end of line, delta) stay white, like transparent ones. A run or
// position outside the picture, or data that end before the picture does, is a failure.
bool DecodeRle(const u8* p, std::size_t n, const Layout& l, PixelSink& sink) {
  const bool four = l.compression == BI_RLE4;
  const std::uint32_t w = static_cast<std::uint32_t>(l.width);
  const std::uint32_t h = static_cast<std::uint32_t>(l.height);
  std::uint32_t run[255];
  std::uint32_t x = 0, y = 0;
  std::size_t i = 0;
  auto put = [&](unsigned count) {
    sink.PutPixels(static_cast<int>(h - 1 - y), static_cast<int>(x), 1, run, static_cast<int>(count));
    x += count;
  };
  while (i + 2 <= n) {
    const unsigned count = p[i];
    const unsigned value = p[i + 1];
    i += 2;
    if (count > 0) {
      if (y >= h || count > w - x) return false;
      for (unsigned k = 0; k < count; ++k) run[k] = l.palette[four ? ((k & 1) ? (value & 0x0F) : (value >> 4)) : value];
      put(count);
      continue;
    }
    if (value == 0) {  // end of line
      x = 0;
      if (++y > h) return false;
    } else if (value == 1) {  // end of picture
      return true;
    } else if (value == 2) {  // delta
      if (i + 2 > n) return false;
      x += p[i];
      y += p[i + 1];
      i += 2;
      if (x > w || y > h) return false;
    } else {  // absolute run of `value` pixels, padded to a 16-bit boundary
      const std::size_t bytes = four ? (value + 1) / 2 : value;
      const std::size_t padded = (bytes + 1) & ~static_cast<std::size_t>(1);
      if (padded > n - i || y >= h || value > w - x) return false;
      for (unsigned k = 0; k < value; ++k)
        run[k] = l.palette[four ? ((k & 1) ? (p[i + k / 2] & 0x0F) : (p[i + k / 2] >> 4)) : p[i + k]];
      put(value);
      i += padded;
    }
  }
  // Without an end-of-picture code the data must at least have ended every row.
  return y >= h;
}

// The sizes of BITMAPINFOHEADER and of the headers that extend it (V2, V3, V4, V5).
bool IsInfoHeader(std::uint32_t size) { return size == 40 || size == 52 || size == 56 || size == 108 || size == 124; }

}  // namespace

bool LooksLikeBmp(const u8* data, std::size_t size) {
  if (data == nullptr || size < 18 || data[0] != 'B' || data[1] != 'M') return false;
  const std::uint32_t hdr = U32(data + 14);
  return hdr == 12 || IsInfoHeader(hdr);
}

bool DecodeBmp(const u8* data, std::size_t size, PixelSink& sink) {
  if (data == nullptr || size < 14 + 12 || data[0] != 'B' || data[1] != 'M') return false;
  const std::uint32_t offBits = U32(data + 10);
  const std::uint32_t hdr = U32(data + 14);
  Layout l;
  long long width = 0, height = 0;
  unsigned planes = 0;
  std::uint32_t clrUsed = 0, sizeImage = 0;
  std::size_t entry = 4;
  std::size_t paletteStart = 14 + static_cast<std::size_t>(hdr);
  std::uint32_t masks[3] = {0, 0, 0};
  bool haveMasks = false;
  if (hdr == 12) {
    width = U16(data + 18);
    height = U16(data + 20);
    planes = U16(data + 22);
    l.bpp = U16(data + 24);
    l.compression = BI_RGB;
    entry = 3;
  } else if (IsInfoHeader(hdr)) {
    if (size < paletteStart) return false;
    width = static_cast<std::int32_t>(U32(data + 18));
    height = static_cast<std::int32_t>(U32(data + 22));
    planes = U16(data + 26);
    l.bpp = U16(data + 28);
    l.compression = U32(data + 30);
    sizeImage = U32(data + 34);
    clrUsed = U32(data + 46);
    if (l.compression == BI_BITFIELDS || l.compression == BI_ALPHABITFIELDS) {
      // After a 40-byte header the masks follow it; the alpha mask, if any, is not used.
      if (hdr == 40) {
        const std::size_t masksSize = l.compression == BI_BITFIELDS ? 12 : 16;
        if (size < paletteStart + masksSize) return false;
        paletteStart += masksSize;
      }
      for (int c = 0; c < 3; ++c) masks[c] = U32(data + 54 + 4 * c);
      haveMasks = true;
    }
  } else {
    return false;
  }
  if (planes != 1 || width < 1 || height == 0) return false;
  l.topDown = height < 0;
  if (l.topDown) height = -height;
  if (width > INT32_MAX || height > INT32_MAX) return false;
  l.width = static_cast<int>(width);
  l.height = static_cast<int>(height);

  const bool rle = l.compression == BI_RLE8 || l.compression == BI_RLE4;
  switch (l.compression) {
    case BI_RGB:
      if (l.bpp != 1 && l.bpp != 2 && l.bpp != 4 && l.bpp != 8 && l.bpp != 16 && l.bpp != 24 && l.bpp != 32)
        return false;
      break;
    case BI_RLE8:
      if (l.bpp != 8 || l.topDown) return false;
      break;
    case BI_RLE4:
      if (l.bpp != 4 || l.topDown) return false;
      break;
    case BI_BITFIELDS:
    case BI_ALPHABITFIELDS:
      if (l.bpp != 16 && l.bpp != 32) return false;
      break;
    default: return false;
  }
  if (!haveMasks && l.bpp == 16) {
    masks[0] = 0x7C00;
    masks[1] = 0x03E0;
    masks[2] = 0x001F;
  } else if (!haveMasks && l.bpp == 32) {
    masks[0] = 0x00FF0000;
    masks[1] = 0x0000FF00;
    masks[2] = 0x000000FF;
  }
  if (l.bpp == 16 && ((masks[0] | masks[1] | masks[2]) >> 16) != 0) return false;
  for (int c = 0; c < 3; ++c)
    if (!MakeChannel(masks[c], &l.channels[c])) return false;

  if (offBits < paletteStart || offBits >= size) return false;
  if (l.bpp <= 8) {
    const std::uint32_t max = 1u << l.bpp;
    if (clrUsed > max) return false;
    std::size_t count = clrUsed != 0 ? clrUsed : max;
    const std::size_t room = (offBits - paletteStart) / entry;
    if (count > room) {
      if (clrUsed != 0) return false;  // the palette runs into the pixels
      count = room;                    // older writers store only the entries they use
    }
    if (count == 0) return false;
    for (std::size_t k = 0; k < count; ++k) {
      const u8* e = data + paletteStart + k * entry;
      l.palette[k] = Bgrx(e[0], e[1], e[2]);
    }
  }

  const u8* pixels = data + offBits;
  std::size_t available = size - offBits;
  if (rle) {
    if (sizeImage != 0 && sizeImage < available) available = sizeImage;
  } else {
    const unsigned long long stride =
        (static_cast<unsigned long long>(l.width) * static_cast<unsigned long long>(l.bpp) + 31) / 32 * 4;
    if (stride > available / static_cast<unsigned long long>(l.height)) return false;  // truncated
  }

  Shape shape;
  shape.width = shape.regionWidth = l.width;
  shape.height = shape.regionHeight = l.height;
  shape.inOrder = !rle;
  if (!sink.Begin(shape)) return false;
  if (rle) return DecodeRle(pixels, available, l, sink);
  PictureBuffer rowMemory;
  std::uint32_t* row = rowMemory.ReserveZeroedArray<std::uint32_t>(static_cast<std::size_t>(l.width));
  if (row == nullptr) return false;
  const std::size_t stride = (static_cast<std::size_t>(l.width) * static_cast<std::size_t>(l.bpp) + 31) / 32 * 4;
  for (std::uint32_t r = 0; r < static_cast<std::uint32_t>(l.height); ++r) {
    const std::uint32_t fileRow = l.topDown ? r : static_cast<std::uint32_t>(l.height) - 1 - r;
    DecodeRow(pixels + fileRow * stride, row, l);
    sink.PutRow(row);
  }
  return true;
}

}  // namespace image::decode
