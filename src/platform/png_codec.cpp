// PNG through libpng's transforms, straight into the BGRX surface.
#include <png.h>

#include <csetjmp>
#include <cstring>

#include "platform/picture_codecs.h"

namespace plat::codec {
namespace {

struct Source {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t pos;
};

void ReadData(png_structp png, png_bytep out, png_size_t count) {
  auto* s = static_cast<Source*>(png_get_io_ptr(png));
  // pos never passes size, so this subtraction cannot wrap, while pos + count could overflow.
  if (count > s->size - s->pos) png_error(png, "truncated");
  std::memcpy(out, s->data + s->pos, count);
  s->pos += count;
}

// Must not return, since libpng cannot go on after an error: it jumps to the setjmp in PngSize or
// PngDecode.
[[noreturn]] void OnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnWarning(png_structp, png_const_charp) {}

// The destructor frees whatever Open managed to create. libpng keeps the address of src, so a
// Reader must not move once opened.
struct Reader {
  png_structp png = nullptr;
  png_infop info = nullptr;
  Source src{};
  ~Reader() { png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr); }
};

bool Open(Reader& r, const std::uint8_t* data, std::size_t size) {
  if (data == nullptr || size < 8 || png_sig_cmp(data, 0, 8) != 0) return false;
  r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
  if (r.png == nullptr) return false;
  r.info = png_create_info_struct(r.png);
  if (r.info == nullptr) return false;
  r.src = Source{data, size, 0};
  png_set_read_fn(r.png, &r.src, ReadData);
  // Text and other ancillary chunks are never needed; their size is capped.
  png_set_chunk_malloc_max(r.png, 8u << 20);
  return true;
}

// Alpha over white, as a screen shows a transparent picture; the fourth byte becomes 0xFF.
void OverWhite(std::uint8_t* row, int width) {
  for (int x = 0; x < width; ++x) {
    std::uint8_t* p = row + 4 * x;
    const unsigned a = p[3];
    const unsigned w = 255 * (255 - a);
    // Adding 127 rounds the division by 255 to nearest. A channel of 100 at alpha 128 gives w =
    // 32385 and (12800 + 32385 + 127) / 255 = 177; alpha 0 gives 255 and alpha 255 keeps the
    // colour.
    p[0] = static_cast<std::uint8_t>((p[0] * a + w + 127) / 255);
    p[1] = static_cast<std::uint8_t>((p[1] * a + w + 127) / 255);
    p[2] = static_cast<std::uint8_t>((p[2] * a + w + 127) / 255);
    p[3] = 0xFF;
  }
}

}  // namespace

bool PngSize(const std::uint8_t* data, std::size_t size, int* width, int* height) {
  Reader r;
  if (!Open(r, data, size)) return false;
  if (setjmp(png_jmpbuf(r.png)) != 0) return false;
  png_read_info(r.png, r.info);
  const png_uint_32 w = png_get_image_width(r.png, r.info);
  const png_uint_32 h = png_get_image_height(r.png, r.info);
  if (w == 0 || h == 0 || w > 0x7FFFFFFFu || h > 0x7FFFFFFFu) return false;
  *width = static_cast<int>(w);
  *height = static_cast<int>(h);
  return true;
}

bool PngDecode(const std::uint8_t* data, std::size_t size, std::uint8_t* bits, std::size_t stride, int width,
               int height) {
  if (bits == nullptr) return false;
  Reader r;
  if (!Open(r, data, size)) return false;
  // The jump target has to be set in this function, not in Open, because its frame must still be
  // live when an error jumps back. r is built before it, so its destructor runs on that return.
  if (setjmp(png_jmpbuf(r.png)) != 0) return false;
  png_read_info(r.png, r.info);
  if (png_get_image_width(r.png, r.info) != static_cast<png_uint_32>(width) ||
      png_get_image_height(r.png, r.info) != static_cast<png_uint_32>(height))
    return false;
  png_set_expand(r.png);  // palette to RGB, small greys to 8 bits, tRNS to alpha
  png_set_scale_16(r.png);
  png_set_gray_to_rgb(r.png);
  png_set_bgr(r.png);
  const bool alpha = (png_get_color_type(r.png, r.info) & PNG_COLOR_MASK_ALPHA) != 0 ||
                     png_get_valid(r.png, r.info, PNG_INFO_tRNS) != 0;
  // Expansion already gives a fourth byte when there is alpha or tRNS; other pictures need the
  // filler to reach 4 bytes per pixel.
  if (!alpha) png_set_filler(r.png, 0xFF, PNG_FILLER_AFTER);
  const int passes = png_set_interlace_handling(r.png);
  png_read_update_info(r.png, r.info);
  // png_read_row writes this many bytes without knowing the surface, so anything but 4 bytes per
  // pixel must stop here.
  if (png_get_rowbytes(r.png, r.info) != static_cast<std::size_t>(width) * 4) return false;
  // An interlaced picture takes 7 passes, each filling in more pixels of the same rows, so the
  // rows must keep their contents in between.
  for (int pass = 0; pass < passes; ++pass)
    for (int y = 0; y < height; ++y) png_read_row(r.png, bits + static_cast<std::size_t>(y) * stride, nullptr);
  png_read_end(r.png, nullptr);
  if (alpha)
    for (int y = 0; y < height; ++y) OverWhite(bits + static_cast<std::size_t>(y) * stride, width);
  return true;
}

}  // namespace plat::codec
