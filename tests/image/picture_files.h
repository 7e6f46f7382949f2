// Small picture files made by the tests themselves: Windows bitmaps assembled byte by byte, and
// PNG, JPEG and GIF files written with libpng, libjpeg and giflib.
#pragma once

#include <gif_lib.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "fixtures/temp_dir.h"
#include "platform/picture_codecs.h"
#include "platform/seams.h"

namespace pictures {

using Bytes = std::string;

inline void Put16(Bytes& b, std::size_t at, std::uint32_t v) {
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
inline void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
  Put16(b, at, v & 0xFFFF);
  Put16(b, at + 2, v >> 16);
}

// Packs one value per pixel into bitmap rows (padded to 4 bytes), in the given row order.
// bpp 1/4/8: palette indexes, first pixel in the high bits; 16: words; 24: 0xRRGGBB; 32: dwords.
inline Bytes BmpRows(int bpp, int width, const std::vector<std::vector<std::uint32_t>>& rows) {
  const std::size_t stride = (static_cast<std::size_t>(width) * bpp + 31) / 32 * 4;
  Bytes out;
  for (const auto& row : rows) {
    Bytes r(stride, '\0');
    for (int x = 0; x < width; ++x) {
      const std::uint32_t v = row[static_cast<std::size_t>(x)];
      switch (bpp) {
        case 1: r[x / 8] = static_cast<char>(r[x / 8] | ((v & 1) << (7 - x % 8))); break;
        case 4: r[x / 2] = static_cast<char>(r[x / 2] | ((v & 15) << (x % 2 ? 0 : 4))); break;
        case 8: r[x] = static_cast<char>(v); break;
        case 16: Put16(r, 2 * x, v); break;
        case 24:
          r[3 * x] = static_cast<char>(v & 0xFF);
          r[3 * x + 1] = static_cast<char>((v >> 8) & 0xFF);
          r[3 * x + 2] = static_cast<char>((v >> 16) & 0xFF);
          break;
        case 32: Put32(r, 4 * x, v); break;
      }
    }
    out += r;
  }
  return out;
}

struct BmpSpec {
  std::uint32_t headerSize = 40;  // 12, 40, 108 or 124
  std::int32_t width = 1;
  std::int32_t height = 1;  // negative: top-down
  int bpp = 24;
  std::uint32_t compression = 0;
  std::uint32_t clrUsed = 0;
  std::vector<std::uint32_t> palette;  // 0xRRGGBB
  std::vector<std::uint32_t> masks;    // red, green, blue
  Bytes pixels;
};

// A complete file: file header, info header, masks (after a 40-byte header), palette, pixels.
inline Bytes MakeBmp(const BmpSpec& s) {
  Bytes h(14 + s.headerSize, '\0');
  h[0] = 'B';
  h[1] = 'M';
  Put32(h, 14, s.headerSize);
  if (s.headerSize == 12) {
    Put16(h, 18, static_cast<std::uint32_t>(s.width));
    Put16(h, 20, static_cast<std::uint32_t>(s.height));
    Put16(h, 22, 1);
    Put16(h, 24, static_cast<std::uint32_t>(s.bpp));
  } else {
    Put32(h, 18, static_cast<std::uint32_t>(s.width));
    Put32(h, 22, static_cast<std::uint32_t>(s.height));
    Put16(h, 26, 1);
    Put16(h, 28, static_cast<std::uint32_t>(s.bpp));
    Put32(h, 30, s.compression);
    Put32(h, 34, static_cast<std::uint32_t>(s.pixels.size()));
    Put32(h, 46, s.clrUsed);
    if (s.headerSize >= 52)
      for (std::size_t i = 0; i < s.masks.size() && i < 3; ++i) Put32(h, 54 + 4 * i, s.masks[i]);
  }
  if (s.headerSize == 40 && !s.masks.empty()) {
    Bytes m(12, '\0');
    for (std::size_t i = 0; i < 3; ++i) Put32(m, 4 * i, s.masks[i]);
    h += m;
  }
  for (std::uint32_t c : s.palette) {
    h += static_cast<char>(c & 0xFF);
    h += static_cast<char>((c >> 8) & 0xFF);
    h += static_cast<char>((c >> 16) & 0xFF);
    if (s.headerSize != 12) h += '\0';
  }
  Put32(h, 10, static_cast<std::uint32_t>(h.size()));
  Put32(h, 2, static_cast<std::uint32_t>(h.size() + s.pixels.size()));
  return h + s.pixels;
}

// A 24-bit bottom-up bitmap of the given top-down 0xRRGGBB pixels.
inline Bytes Bmp24(int width, int height, const std::vector<std::uint32_t>& rgb) {
  std::vector<std::vector<std::uint32_t>> rows;
  for (int y = height - 1; y >= 0; --y)
    rows.emplace_back(rgb.begin() + static_cast<long>(y) * width, rgb.begin() + static_cast<long>(y + 1) * width);
  BmpSpec s;
  s.width = width;
  s.height = height;
  s.pixels = BmpRows(24, width, rows);
  return MakeBmp(s);
}

// PNG of 8- or 16-bit samples: channels per pixel as the colour type says, top row first.
inline Bytes Png(int width, int height, int colorType, int depth, const std::vector<std::uint16_t>& samples,
                 bool interlace = false, const std::vector<png_color>& palette = {},
                 const std::vector<png_byte>& trns = {}) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_write_struct(&png, &info);
    return Bytes();
  }
  png_set_write_fn(
      png, &out, [](png_structp p, png_bytep d, png_size_t n) {
        static_cast<Bytes*>(png_get_io_ptr(p))->append(reinterpret_cast<const char*>(d), n);
      },
      nullptr);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), depth, colorType,
               interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
  if (!trns.empty()) png_set_tRNS(png, info, trns.data(), static_cast<int>(trns.size()), nullptr);
  png_write_info(png, info);
  if (depth == 16) png_set_swap(png);  // samples are given in host order
  if (depth < 8) png_set_packing(png);
  const int channels = colorType == PNG_COLOR_TYPE_RGB ? 3 : colorType == PNG_COLOR_TYPE_RGBA ? 4
                       : colorType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2 : 1;
  const std::size_t perRow = static_cast<std::size_t>(width) * channels;
  std::vector<png_byte> rows(perRow * height * (depth == 16 ? 2 : 1));
  for (std::size_t i = 0; i < samples.size() && i < perRow * height; ++i) {
    if (depth == 16) {
      rows[2 * i] = static_cast<png_byte>(samples[i] & 0xFF);
      rows[2 * i + 1] = static_cast<png_byte>(samples[i] >> 8);
    } else {
      rows[i] = static_cast<png_byte>(samples[i]);
    }
  }
  std::vector<png_bytep> ptrs(height);
  for (int y = 0; y < height; ++y) ptrs[y] = rows.data() + static_cast<std::size_t>(y) * perRow * (depth == 16 ? 2 : 1);
  png_write_image(png, ptrs.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// An 8-bit RGB PNG of top-down 0xRRGGBB pixels.
inline Bytes PngRgb(int width, int height, const std::vector<std::uint32_t>& rgb) {
  std::vector<std::uint16_t> s;
  for (std::uint32_t c : rgb) {
    s.push_back((c >> 16) & 0xFF);
    s.push_back((c >> 8) & 0xFF);
    s.push_back(c & 0xFF);
  }
  return Png(width, height, PNG_COLOR_TYPE_RGB, 8, s);
}

// A JPEG of top-down 0xRRGGBB pixels (components 1: grey from the blue byte).
inline Bytes Jpeg(int width, int height, const std::vector<std::uint32_t>& rgb, int components = 3,
                  int quality = 95, bool progressive = false) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* mem = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &mem, &size);
  c.image_width = static_cast<JDIMENSION>(width);
  c.image_height = static_cast<JDIMENSION>(height);
  c.input_components = components;
  c.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, quality, TRUE);
  if (progressive) jpeg_simple_progression(&c);
  jpeg_start_compress(&c, TRUE);
  std::vector<JSAMPLE> row(static_cast<std::size_t>(width) * components);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::uint32_t v = rgb[static_cast<std::size_t>(y) * width + x];
      if (components == 1) {
        row[x] = static_cast<JSAMPLE>(v & 0xFF);
      } else {
        row[3 * x] = static_cast<JSAMPLE>((v >> 16) & 0xFF);
        row[3 * x + 1] = static_cast<JSAMPLE>((v >> 8) & 0xFF);
        row[3 * x + 2] = static_cast<JSAMPLE>(v & 0xFF);
      }
    }
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  Bytes out(reinterpret_cast<const char*>(mem), size);
  std::free(mem);
  return out;
}

struct GifFrame {
  int left = 0, top = 0, width = 1, height = 1;
  bool interlace = false;
  int transparent = -1;
  std::vector<std::uint8_t> indexes;  // top-down, in display order
};

// A GIF with a global colour map (0xRRGGBB, padded to a power of two) and one frame.
inline Bytes Gif(int screenW, int screenH, const std::vector<std::uint32_t>& colours, const GifFrame& f) {
  Bytes out;
  int err = 0;
  GifFileType* gif = EGifOpen(&out, [](GifFileType* g, const GifByteType* d, int n) {
    static_cast<Bytes*>(g->UserData)->append(reinterpret_cast<const char*>(d), static_cast<std::size_t>(n));
    return n;
  }, &err);
  int count = 2;
  while (count < static_cast<int>(colours.size())) count *= 2;
  std::vector<GifColorType> cols(static_cast<std::size_t>(count));
  for (std::size_t i = 0; i < colours.size(); ++i)
    cols[i] = GifColorType{static_cast<GifByteType>(colours[i] >> 16), static_cast<GifByteType>(colours[i] >> 8),
                           static_cast<GifByteType>(colours[i])};
  ColorMapObject* map = GifMakeMapObject(count, cols.data());
  EGifSetGifVersion(gif, true);
  EGifPutScreenDesc(gif, screenW, screenH, 8, 0, map);
  if (f.transparent >= 0) {
    GraphicsControlBlock gcb{};
    gcb.TransparentColor = f.transparent;
    GifByteType ext[4];
    const std::size_t n = EGifGCBToExtension(&gcb, ext);
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(n), ext);
  }
  EGifPutImageDesc(gif, f.left, f.top, f.width, f.height, f.interlace, nullptr);
  static const int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
  std::vector<GifPixelType> line(static_cast<std::size_t>(f.width));
  for (int pass = 0; pass < (f.interlace ? 4 : 1); ++pass)
    for (int y = f.interlace ? kStart[pass] : 0; y < f.height; y += f.interlace ? kStep[pass] : 1) {
      for (int x = 0; x < f.width; ++x) line[x] = f.indexes[static_cast<std::size_t>(y) * f.width + x];
      EGifPutLine(gif, line.data(), f.width);
    }
  EGifCloseFile(gif, &err);
  GifFreeMapObject(map);
  return out;
}

// While it lives, refuses the allocation numbered `allowed` (from 0) of those that ask the seam.
class AllocationRefusal {
 public:
  explicit AllocationRefusal(int allowed) : allowed_(allowed) { plat::test::SetFaultHook(&Hook, this); }
  ~AllocationRefusal() { plat::test::SetFaultHook(nullptr, nullptr); }
  AllocationRefusal(const AllocationRefusal&) = delete;
  AllocationRefusal& operator=(const AllocationRefusal&) = delete;
  // Whether that allocation was asked for (and so refused).
  bool refused() const { return seen_ > allowed_; }

 private:
  static plat::test::Fault Hook(plat::test::Op op, std::size_t, void* user) {
    auto* self = static_cast<AllocationRefusal*>(user);
    if (op != plat::test::Op::kAllocate) return plat::test::kPass;
    return self->seen_++ == self->allowed_ ? plat::test::kFail : plat::test::kPass;
  }
  int allowed_;
  int seen_ = 0;
};

// A field of /proc/self/status in kB ("VmRSS:", "VmHWM:"); -1 when it cannot be read.
inline long ProcStatusKb(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const std::string f(field);
  while (std::getline(in, line))
    if (line.rfind(f, 0) == 0) return std::stol(line.substr(f.size()));
  return -1;
}

// A photograph-like picture of 0xRRGGBB pixels: smooth gradients, a few hard shapes, a little
// noise.
inline std::vector<std::uint32_t> Photo(int w, int h) {
  std::vector<std::uint32_t> v(static_cast<std::size_t>(w) * h);
  std::uint32_t seed = 1;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      seed = seed * 1103515245u + 12345u;
      const int n = static_cast<int>((seed >> 16) & 15) - 8;
      int r = x * 255 / w, g = y * 255 / h, b = (x + y) * 255 / (w + h);
      const int dx = x - w / 2, dy = y - h / 3;
      if (dx * dx + dy * dy < 200 * 200) r = g = b = 30;
      if (y > h * 2 / 3 && (x / 64) % 2 == 0) r = g = b = 250;
      auto c = [n](int v) { return static_cast<std::uint32_t>(std::min(255, std::max(0, v + n))); };
      v[static_cast<std::size_t>(y) * w + x] = (c(r) << 16) | (c(g) << 8) | c(b);
    }
  return v;
}

// A private folder for picture files, removed with its files afterwards.
class TempDir {
 public:
  // Writes the bytes as name inside the folder; returns the full path.
  std::string Write(const std::string& name, const Bytes& bytes) {
    const std::string p = Path(name);
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }
  std::string Path(const std::string& name) const { return dir_.File(name); }
  const std::string& path() const { return dir_.path(); }

 private:
  testing_support::TempDir dir_{"kvrsdk-pictures"};
};

inline std::u16string U16(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// A decoder's output collected into a whole picture of 0xRRGGBB values, top row first, white
// where the decoder gives nothing.
struct Collected final : plat::codec::PixelSink {
  bool begun = false;
  plat::codec::Shape shape;
  int given = 0;  // rows of PutRow
  std::vector<std::uint32_t> rgb;
  bool Begin(const plat::codec::Shape& s) override {
    begun = true;
    shape = s;
    rgb.assign(static_cast<std::size_t>(s.width) * static_cast<std::size_t>(s.height), 0xFFFFFF);
    return true;
  }
  void Put(int y, int x, std::uint32_t px) {
    rgb.at(static_cast<std::size_t>(shape.top + y) * shape.width + static_cast<std::size_t>(shape.left + x)) =
        px & 0xFFFFFF;
  }
  void PutRow(const std::uint32_t* bgrx) override {
    for (int x = 0; x < shape.regionWidth; ++x) Put(given, x, bgrx[x]);
    ++given;
  }
  void PutPixels(int y, int x, int step, const std::uint32_t* bgrx, int count) override {
    for (int k = 0; k < count; ++k) Put(y, x + k * step, bgrx[k]);
  }
};

// Decodes with the reader of the format (kUnknown: by content); rgb is empty when it failed.
inline Collected DecodeBytes(const Bytes& file, plat::codec::Format format = plat::codec::Format::kUnknown) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(file.data());
  if (format == plat::codec::Format::kUnknown) format = plat::codec::Sniff(data, file.size());
  Collected c;
  if (!plat::codec::Decode(format, data, file.size(), c)) c.rgb.clear();
  return c;
}

}  // namespace pictures
