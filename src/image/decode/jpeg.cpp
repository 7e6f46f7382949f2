// JPEG through libjpeg-turbo: rows decoded a few at a time into a strip and handed to the sink.
#include <csetjmp>
#include <cstdio>

#include <jerror.h>
#include <jpeglib.h>

#include "image/decode/decode.h"
#include "image/picture_buffer.h"

namespace image::decode {
namespace {

// More scans than any real progressive file has; a hostile file could otherwise demand
// unbounded work.
constexpr int kMaxScans = 500;
// Rows decoded per call into the strip: enough for the decoder's widest row group.
constexpr int kStripRows = 16;
// The decoder's own memory for one file. A progressive file keeps every coefficient, zeroed at the
// start (about 3 to 6 bytes a pixel): past this such a file fails instead of taking the memory
// its header asks for.
constexpr long kMaxDecoderMemory = 256L << 20;

struct ErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};

[[noreturn]] void OnError(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1); }

// Corrupt data are reported as warnings and decoded as grey; here they make the file fail.
// Stray bytes before a marker are common in camera files and harmless.
void OnMessage(j_common_ptr cinfo, int level) {
  if (level < 0 && cinfo->err->msg_code != JWRN_EXTRANEOUS_DATA) OnError(cinfo);
}

void OnOutput(j_common_ptr) {}

void OnProgress(j_common_ptr cinfo) {
  if (cinfo->is_decompressor && reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxScans)
    OnError(cinfo);
}

// A memory source whose end is an error: a truncated file fails instead of decoding as grey.
void InitSource(j_decompress_ptr) {}
boolean FillInput(j_decompress_ptr cinfo) {
  ERREXIT(cinfo, JERR_INPUT_EOF);
  return FALSE;
}
void SkipInput(j_decompress_ptr cinfo, long count) {
  if (count <= 0) return;
  jpeg_source_mgr* src = cinfo->src;
  if (static_cast<unsigned long>(count) > src->bytes_in_buffer) ERREXIT(cinfo, JERR_INPUT_EOF);
  src->next_input_byte += count;
  src->bytes_in_buffer -= static_cast<std::size_t>(count);
}
void TermSource(j_decompress_ptr) {}

// Released by its destructor, so that a sink that throws part way leaks nothing.
struct Decoder {
  Decoder() = default;
  Decoder(const Decoder&) = delete;
  Decoder& operator=(const Decoder&) = delete;
  ~Decoder() {
    if (created) jpeg_destroy_decompress(&cinfo);
  }
  jpeg_decompress_struct cinfo{};
  ErrorManager err{};
  jpeg_source_mgr src{};
  jpeg_progress_mgr progress{};
  bool created = false;
};

void Setup(Decoder& d, const std::uint8_t* data, std::size_t size) {
  d.cinfo.err = jpeg_std_error(&d.err.pub);
  d.err.pub.error_exit = OnError;
  d.err.pub.emit_message = OnMessage;
  d.err.pub.output_message = OnOutput;
  jpeg_create_decompress(&d.cinfo);
  d.created = true;
  d.src.init_source = InitSource;
  d.src.fill_input_buffer = FillInput;
  d.src.skip_input_data = SkipInput;
  d.src.resync_to_restart = jpeg_resync_to_restart;
  d.src.term_source = TermSource;
  d.src.next_input_byte = data;
  d.src.bytes_in_buffer = size;
  d.cinfo.src = &d.src;
  d.progress.progress_monitor = OnProgress;
  d.cinfo.progress = &d.progress;
}

// Adobe CMYK files store the inks inverted; turn them into BGRX in place.
void CmykRowToBgrx(std::uint8_t* row, int width) {
  for (int x = 0; x < width; ++x) {
    std::uint8_t* p = row + 4 * x;
    const unsigned c = p[0], m = p[1], y = p[2], k = p[3];
    p[0] = static_cast<std::uint8_t>((y * k + 127) / 255);
    p[1] = static_cast<std::uint8_t>((m * k + 127) / 255);
    p[2] = static_cast<std::uint8_t>((c * k + 127) / 255);
    p[3] = 0xFF;
  }
}

// The decoding proper. Errors come back here by longjmp: the strip belongs to the caller, so that
// nothing this frame owns is changed after setjmp.
bool Run(Decoder& d, PictureBuffer& stripMemory, PixelSink& sink) {
  if (setjmp(d.err.jump) != 0) return false;
  jpeg_read_header(&d.cinfo, TRUE);
  Shape shape;
  shape.width = shape.regionWidth = static_cast<int>(d.cinfo.image_width);
  shape.height = shape.regionHeight = static_cast<int>(d.cinfo.image_height);
  // Before jpeg_start_decompress, which allocates the decoder's own picture-sized buffers.
  if (shape.width < 1 || shape.height < 1 || !sink.Begin(shape)) return false;
  const bool cmyk = d.cinfo.jpeg_color_space == JCS_CMYK || d.cinfo.jpeg_color_space == JCS_YCCK;
  d.cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRX;
  // A multi-scan file keeps all its coefficients; past this the decoder fails instead.
  d.cinfo.mem->max_memory_to_use = kMaxDecoderMemory;
  jpeg_start_decompress(&d.cinfo);
  const int width = shape.width;
  if (d.cinfo.output_width != static_cast<JDIMENSION>(width) || d.cinfo.output_components != 4) return false;
  std::uint8_t* strip = stripMemory.ReserveZeroed(static_cast<std::size_t>(width) * 4 * kStripRows);
  if (strip == nullptr) return false;
  const std::size_t stride = static_cast<std::size_t>(width) * 4;
  while (d.cinfo.output_scanline < d.cinfo.output_height) {
    JSAMPROW rows[kStripRows];
    JDIMENSION n = d.cinfo.output_height - d.cinfo.output_scanline;
    if (n > kStripRows) n = kStripRows;
    for (JDIMENSION r = 0; r < n; ++r) rows[r] = strip + r * stride;
    const JDIMENSION got = jpeg_read_scanlines(&d.cinfo, rows, n);
    if (got == 0) ERREXIT(&d.cinfo, JERR_INPUT_EOF);
    for (JDIMENSION r = 0; r < got; ++r) {
      if (cmyk) CmykRowToBgrx(rows[r], width);
      sink.PutRow(reinterpret_cast<const std::uint32_t*>(rows[r]));
    }
  }
  jpeg_finish_decompress(&d.cinfo);
  return true;
}

}  // namespace

bool DecodeJpeg(const std::uint8_t* data, std::size_t size, PixelSink& sink) {
  if (data == nullptr || size == 0) return false;
  PictureBuffer strip;
  Decoder d;
  Setup(d, data, size);
  return Run(d, strip, sink);
}

}  // namespace image::decode
