#include "image/print_image.h"

#include "image/loading.h"
#include "kvrsdk.h"
#include "printer/command_buffer.h"
#include "printer/context.h"
#include "printer/export_frame.h"
#include "support/sdklog.h"

namespace {

// The command's position fields hold 0..65535: anything else would print somewhere else.
bool PositionFits(std::int32_t v) { return v >= 0 && v <= 0xFFFF; }

// The status pre-check, as for every command, then the position, then the file through its
// reader straight into the raster command.
std::int32_t PrintFile(KVRSDK& ctx, std::int32_t x, std::int32_t y, const char16_t* path, std::uint8_t dither,
                       std::uint8_t compress, bool bitmapFile, const char* logName) {
  const std::int32_t status = StatusPreCheck(ctx, logName);
  if (status != 0) return status;
  if (!PositionFits(x) || !PositionFits(y)) return KVR_E_PICTURE;
  RasterPrinter printer(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y), dither == 1, compress == 1,
                        logName);
  if (!LoadPicture(path, bitmapFile, printer)) {
    if (bitmapFile) SdkLog("cPrintBitmap : bmLoadImageFile fail.");
    return KVR_E_PICTURE;
  }
  return printer.Send(ctx);
}

}  // namespace

bool IsBitmapPath(const char16_t* path) {
  static const char16_t kExt[] = u".bmp";
  if (path == nullptr) return false;
  for (const char16_t* p = path; *p != 0; ++p) {
    int k = 0;
    while (kExt[k] != 0 && p[k] == kExt[k]) ++k;
    if (kExt[k] == 0) return true;
  }
  return false;
}

std::int32_t cPrintBitmap(KVRSDK& ctx, std::int32_t x, std::int32_t y, const char16_t* path, std::uint8_t dither,
                          std::uint8_t compress) {
  return PrintFile(ctx, x, y, path, dither, compress, true, "cPrintBitmap");
}

std::int32_t cPrintJpeg(KVRSDK& ctx, std::int32_t x, std::int32_t y, const char16_t* path, std::uint8_t dither,
                        std::uint8_t compress) {
  return PrintFile(ctx, x, y, path, dither, compress, false, "cPrintJpeg");
}

// The flags arrive as the caller's bytes (kvr_bool is a byte inside the library): only 1 is true.
extern "C" KVRSDK_API std::int32_t PrintImage(std::int32_t x, std::int32_t y, const char16_t* path, kvr_bool dither,
                                              kvr_bool compress) {
  // Nothing is sent and nothing collected changes before the command is whole, so a failure of
  // any kind, running out of memory included, leaves the connection as it was.
  return RunExport(
      "PrintImage",
      [&](KVRSDK& c) {
        return IsBitmapPath(path) ? cPrintBitmap(c, x, y, path, dither, compress)
                                  : cPrintJpeg(c, x, y, path, dither, compress);
      },
      EndLine::kLogged, KVR_E_PICTURE);
}
