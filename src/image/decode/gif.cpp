// GIF through giflib: the first frame, placed on its logical screen; the rest of the screen and
// transparent pixels are white.
#include <gif_lib.h>

#include <algorithm>

#include "image/decode/decode.h"
#include "image/picture_buffer.h"

namespace image::decode {
namespace {

int ReadData(GifFileType* gif, GifByteType* out, int count) {
  if (count <= 0) return 0;
  return static_cast<int>(static_cast<MemorySource*>(gif->UserData)->Take(out, static_cast<std::size_t>(count)));
}

struct Reader {
  MemorySource src{};
  GifFileType* gif = nullptr;
  int transparent = -1;  // from the graphic control block before the first frame
  ~Reader() {
    int err = 0;
    if (gif != nullptr) DGifCloseFile(gif, &err);
  }
};

// Opens the file and reads up to the first frame's descriptor.
bool FirstFrame(Reader& r, const std::uint8_t* data, std::size_t size) {
  if (data == nullptr || size < 6) return false;
  r.src = MemorySource{data, size, 0};
  int err = 0;
  r.gif = DGifOpen(&r.src, ReadData, &err);
  if (r.gif == nullptr) return false;
  for (;;) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(r.gif, &type) != GIF_OK) return false;
    if (type == IMAGE_DESC_RECORD_TYPE) {
      if (DGifGetImageDesc(r.gif) != GIF_OK) return false;
      return r.gif->Image.Width > 0 && r.gif->Image.Height > 0;
    }
    if (type != EXTENSION_RECORD_TYPE) return false;  // the file ends before any frame
    int code = 0;
    GifByteType* ext = nullptr;
    if (DGifGetExtension(r.gif, &code, &ext) != GIF_OK) return false;
    if (code == GRAPHICS_EXT_FUNC_CODE && ext != nullptr && ext[0] >= 4) {
      GraphicsControlBlock gcb;
      if (DGifExtensionToGCB(ext[0], ext + 1, &gcb) == GIF_OK) r.transparent = gcb.TransparentColor;
    }
    while (ext != nullptr)
      if (DGifGetExtensionNext(r.gif, &ext) != GIF_OK) return false;
  }
}

void ScreenSize(const GifFileType* gif, long long* w, long long* h) {
  *w = gif->SWidth;
  *h = gif->SHeight;
  // Some writers leave the screen empty; the frame then defines the picture.
  if (*w <= 0 || *h <= 0) {
    *w = static_cast<long long>(gif->Image.Left) + gif->Image.Width;
    *h = static_cast<long long>(gif->Image.Top) + gif->Image.Height;
  }
}

}  // namespace

bool DecodeGif(const std::uint8_t* data, std::size_t size, PixelSink& sink) {
  Reader r;
  if (!FirstFrame(r, data, size)) return false;
  long long sw = 0, sh = 0;
  ScreenSize(r.gif, &sw, &sh);
  if (sw <= 0 || sh <= 0 || sw > 0x7FFFFFFF || sh > 0x7FFFFFFF) return false;
  const GifImageDesc& frame = r.gif->Image;
  // Only the part of the frame on the screen is given; the rest of the screen stays white.
  Shape shape;
  shape.width = static_cast<int>(sw);
  shape.height = static_cast<int>(sh);
  shape.left = static_cast<int>(std::min<long long>(frame.Left, sw));
  shape.top = static_cast<int>(std::min<long long>(frame.Top, sh));
  shape.regionWidth = static_cast<int>(std::min<long long>(frame.Width, sw - shape.left));
  shape.regionHeight = static_cast<int>(std::min<long long>(frame.Height, sh - shape.top));
  if (shape.regionWidth <= 0 || shape.regionHeight <= 0) shape.regionWidth = shape.regionHeight = 0;  // all off screen
  shape.inOrder = !frame.Interlace;
  // Every line of the frame is decoded, on the screen or not, so that a frame cut short fails.
  shape.decoded = static_cast<unsigned long long>(frame.Width > 0 ? frame.Width : 0) *
                  static_cast<unsigned long long>(frame.Height > 0 ? frame.Height : 0);
  const ColorMapObject* map = frame.ColorMap != nullptr ? frame.ColorMap : r.gif->SColorMap;
  if (map == nullptr || map->Colors == nullptr || map->ColorCount <= 0) return false;
  if (!sink.Begin(shape)) return false;
  // Indexes past the colour map are black.
  std::uint32_t palette[256] = {};
  const int colours = map->ColorCount < 256 ? map->ColorCount : 256;
  for (int i = 0; i < colours; ++i)
    palette[i] = std::uint32_t{map->Colors[i].Blue} | (std::uint32_t{map->Colors[i].Green} << 8) |
                 (std::uint32_t{map->Colors[i].Red} << 16) | 0xFF000000u;
  if (r.transparent >= 0 && r.transparent < 256) palette[r.transparent] = 0xFFFFFFFFu;

  PictureBuffer lineMemory, rowMemory;
  GifByteType* line = lineMemory.ReserveZeroedArray<GifByteType>(static_cast<std::size_t>(frame.Width));
  if (line == nullptr) return false;
  std::uint32_t* row =
      rowMemory.ReserveZeroedArray<std::uint32_t>(static_cast<std::size_t>(std::max(shape.regionWidth, 1)));
  if (row == nullptr) return false;
  static const int kStart[4] = {0, 4, 2, 1};
  static const int kStep[4] = {8, 8, 4, 2};
  const int passes = frame.Interlace ? 4 : 1;
  for (int pass = 0; pass < passes; ++pass) {
    const int start = frame.Interlace ? kStart[pass] : 0;
    const int step = frame.Interlace ? kStep[pass] : 1;
    // Every line is read, those off the screen too: a frame cut short fails wherever it is cut.
    for (int y = start; y < frame.Height; y += step) {
      if (DGifGetLine(r.gif, line, frame.Width) != GIF_OK) return false;
      if (y >= shape.regionHeight || shape.regionWidth <= 0) continue;
      for (int x = 0; x < shape.regionWidth; ++x)
        row[static_cast<std::size_t>(x)] = palette[line[static_cast<std::size_t>(x)]];
      if (shape.inOrder)
        sink.PutRow(row);
      else
        sink.PutPixels(y, 0, 1, row, shape.regionWidth);
    }
  }
  return true;
}

}  // namespace image::decode
