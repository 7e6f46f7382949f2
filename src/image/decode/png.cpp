// PNG through libpng's transforms, one BGRX row at a time.
#include <png.h>

#include <csetjmp>

#include "image/decode/decode.h"
#include "image/picture_buffer.h"

namespace image::decode {
namespace {

void ReadData(png_structp png, png_bytep out, png_size_t count) {
  auto* s = static_cast<MemorySource*>(png_get_io_ptr(png));
  if (count > s->Left()) png_error(png, "truncated");
  s->Take(out, count);
}

[[noreturn]] void OnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnWarning(png_structp, png_const_charp) {}

struct Reader {
  png_structp png = nullptr;
  png_infop info = nullptr;
  MemorySource src{};
  ~Reader() { png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr); }
};

bool Open(Reader& r, const std::uint8_t* data, std::size_t size) {
  if (data == nullptr || size < 8 || png_sig_cmp(data, 0, 8) != 0) return false;
  r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
  if (r.png == nullptr) return false;
  r.info = png_create_info_struct(r.png);
  if (r.info == nullptr) return false;
  r.src = MemorySource{data, size, 0};
  png_set_read_fn(r.png, &r.src, ReadData);
  // Text and other ancillary chunks are never needed: skipped (read through, not kept), none but
  // tRNS is allocated, and none of them changes the pixels asked for here. A size cap alone would
  // not do: past it libpng only warns, then allocates and clears what the chunk declares, however
  // little of it the file holds. The cap stays for what libpng still keeps.
  png_set_chunk_malloc_max(r.png, 8u << 20);
  png_set_keep_unknown_chunks(r.png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
  return true;
}

// Alpha over white, as a screen shows a transparent picture; the fourth byte becomes 0xFF.
void OverWhite(std::uint8_t* row, int width) {
  for (int x = 0; x < width; ++x) {
    std::uint8_t* p = row + 4 * x;
    const unsigned a = p[3];
    const unsigned w = 255 * (255 - a);
    p[0] = static_cast<std::uint8_t>((p[0] * a + w + 127) / 255);
    p[1] = static_cast<std::uint8_t>((p[1] * a + w + 127) / 255);
    p[2] = static_cast<std::uint8_t>((p[2] * a + w + 127) / 255);
    p[3] = 0xFF;
  }
}

// The decoding proper; errors come back by longjmp, so the row belongs to the caller.
bool Run(Reader& r, PictureBuffer& rowMemory, PixelSink& sink) {
  if (setjmp(png_jmpbuf(r.png)) != 0) return false;
  png_read_info(r.png, r.info);
  const png_uint_32 w = png_get_image_width(r.png, r.info);
  const png_uint_32 h = png_get_image_height(r.png, r.info);
  if (w == 0 || h == 0 || w > 0x7FFFFFFFu || h > 0x7FFFFFFFu) return false;
  Shape shape;
  shape.width = shape.regionWidth = static_cast<int>(w);
  shape.height = shape.regionHeight = static_cast<int>(h);
  // Interlaced rows come pass by pass; each pass's pixels are placed where they belong.
  const bool interlaced = png_get_interlace_type(r.png, r.info) != PNG_INTERLACE_NONE;
  shape.inOrder = !interlaced;
  if (!sink.Begin(shape)) return false;
  png_set_expand(r.png);  // palette to RGB, small greys to 8 bits, tRNS to alpha
  png_set_scale_16(r.png);
  png_set_gray_to_rgb(r.png);
  png_set_bgr(r.png);
  const bool alpha = (png_get_color_type(r.png, r.info) & PNG_COLOR_MASK_ALPHA) != 0 ||
                     png_get_valid(r.png, r.info, PNG_INFO_tRNS) != 0;
  if (!alpha) png_set_filler(r.png, 0xFF, PNG_FILLER_AFTER);
  png_read_update_info(r.png, r.info);
  const std::size_t rowBytes = static_cast<std::size_t>(w) * 4;
  if (png_get_rowbytes(r.png, r.info) != rowBytes) return false;
  std::uint8_t* row = rowMemory.ReserveZeroed(rowBytes);
  if (row == nullptr) return false;
  auto* px = reinterpret_cast<const std::uint32_t*>(row);
  if (!interlaced) {
    for (png_uint_32 y = 0; y < h; ++y) {
      png_read_row(r.png, row, nullptr);
      if (alpha) OverWhite(row, static_cast<int>(w));
      sink.PutRow(px);
    }
  } else {
    for (int pass = 0; pass < 7; ++pass) {
      // libpng's pass macros mix int and unsigned arithmetic; the results are small and positive.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wsign-conversion"
      const png_uint_32 cols = PNG_PASS_COLS(w, pass), rows = PNG_PASS_ROWS(h, pass);
#pragma GCC diagnostic pop
      if (cols == 0 || rows == 0) continue;  // libpng skips empty passes too
      for (png_uint_32 k = 0; k < rows; ++k) {
        png_read_row(r.png, row, nullptr);
        if (alpha) OverWhite(row, static_cast<int>(cols));
        const int y = static_cast<int>(PNG_PASS_START_ROW(pass) + (k << PNG_PASS_ROW_SHIFT(pass)));
        sink.PutPixels(y, static_cast<int>(PNG_PASS_START_COL(pass)), 1 << PNG_PASS_COL_SHIFT(pass), px,
                       static_cast<int>(cols));
      }
    }
  }
  png_read_end(r.png, nullptr);
  return true;
}

}  // namespace

bool DecodePng(const std::uint8_t* data, std::size_t size, PixelSink& sink, bool checksums) {
  PictureBuffer row;
  Reader r;
  if (!Open(r, data, size)) return false;
  if (!checksums) png_set_crc_action(r.png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
  // Errors come back here by longjmp; nothing this frame owns is changed after it.
  return Run(r, row, sink);
}

}  // namespace image::decode
