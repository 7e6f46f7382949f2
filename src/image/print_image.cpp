#include "image/print_image.h"

#include "image/raster.h"
#include "kvrsdk.h"
#include "platform/bmp_reader.h"
#include "platform/imaging.h"
#include "printer/command_buffer.h"
#include "printer/context.h"
#include "printer/export_frame.h"
#include "support/sdklog.h"

using namespace plat;

namespace {

constexpr std::int32_t kPictureError = -400;

// From the selected bitmap to the printer: the 32-bit top-down header, the optional error
// diffusion, then the plain or the compressed raster command.
std::int32_t PrintSelected(KVRSDK& ctx, HDC mem, HBITMAP bitmap, std::int32_t x, std::int32_t y, std::uint8_t dither,
                           std::uint8_t compress, const char* logName) {
  BITMAP bm{};
  if (GetObjectW(bitmap, sizeof bm, &bm) == 0) return kPictureError;
  // The command's 16-bit fields cannot carry more rows or bytes per row.
  if (!RasterFits(bm.bmWidth, bm.bmHeight)) return kPictureError;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = bm.bmWidth;
  info.bmiHeader.biHeight = -bm.bmHeight;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  if (dither == 1) {
    SdkLog("%s : using error diffusion.", logName);
    const std::int32_t r = bmImageProcessing(ctx, mem, &info);
    if (r != 0) return r;
  }
  return compress == 1 ? bmRLE(ctx, mem, &info, x, y) : bmRaster(ctx, mem, &info, x, y);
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

HBITMAP bmLoadImageFile(KVRSDK&, const char16_t* path) { return SHLoadDIBitmap(path); }

std::int32_t cPrintBitmap(KVRSDK& ctx, std::int32_t x, std::int32_t y, const char16_t* path, std::uint8_t dither,
                          std::uint8_t compress) {
  const std::int32_t status = StatusPreCheck(ctx, "cPrintBitmap");
  if (status != 0) return status;
  HBITMAP bitmap = bmLoadImageFile(ctx, path);
  if (bitmap == nullptr) {
    SdkLog("cPrintBitmap : bmLoadImageFile fail.");
    return kPictureError;
  }
  std::int32_t result = kPictureError;
  HDC screen = GetDC(nullptr);
  HDC mem = screen != nullptr ? CreateCompatibleDC(screen) : nullptr;
  HGDIOBJ old = mem != nullptr ? SelectObject(mem, bitmap) : nullptr;
  if (old != nullptr) {
    result = PrintSelected(ctx, mem, bitmap, x, y, dither, compress, "cPrintBitmap");
    SelectObject(mem, old);
  }
  DeleteObject(bitmap);
  if (mem != nullptr) DeleteDC(mem);
  if (screen != nullptr) ReleaseDC(nullptr, screen);
  return result;
}

std::int32_t cPrintJpeg(KVRSDK& ctx, std::int32_t x, std::int32_t y, const char16_t* path, std::uint8_t dither,
                        std::uint8_t compress) {
  const std::int32_t status = StatusPreCheck(ctx, "cPrintJpeg");
  if (status != 0) return status;
  // COM may already be initialised on this thread in the other mode; the factory works then too.
  const HRESULT init = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  std::int32_t result = kPictureError;
  IImagingFactory* factory = nullptr;
  IImage* image = nullptr;
  ImageInfo info{};
  if (SUCCEEDED(CoCreateInstance(CLSID_ImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IImagingFactory,
                                 reinterpret_cast<void**>(&factory))) &&
      SUCCEEDED(factory->CreateImageFromFile(path, &image)) && SUCCEEDED(image->GetImageInfo(&info)) &&
      RasterFits(info.Width, info.Height)) {
    const int w = static_cast<int>(info.Width), h = static_cast<int>(info.Height);
    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = screen != nullptr ? CreateCompatibleBitmap(screen, w, h) : nullptr;
    if (bitmap != nullptr) {
      HDC mem = CreateCompatibleDC(screen);
      HGDIOBJ old = mem != nullptr ? SelectObject(mem, bitmap) : nullptr;
      if (old != nullptr) {
        const RECT whole{0, 0, w, h};
        // A picture that fails to decode is not printed: what the bitmap holds then is not it.
        if (SUCCEEDED(image->Draw(mem, &whole, nullptr)))
          result = PrintSelected(ctx, mem, bitmap, x, y, dither, compress, "cPrintJpeg");
        SelectObject(mem, old);
      }
      DeleteObject(bitmap);
      if (mem != nullptr) DeleteDC(mem);
    }
    if (screen != nullptr) ReleaseDC(nullptr, screen);
  }
  if (image != nullptr) image->Release();
  if (factory != nullptr) factory->Release();
  if (SUCCEEDED(init)) CoUninitialize();
  return result;
}

// The flags arrive as the caller's bytes (kvr_bool is a byte inside the library): only 1 is true.
extern "C" KVRSDK_API std::int32_t PrintImage(std::int32_t x, std::int32_t y, const char16_t* path, kvr_bool dither,
                                              kvr_bool compress) {
  return RunExport("PrintImage", [&](KVRSDK& c) {
    return IsBitmapPath(path) ? cPrintBitmap(c, x, y, path, dither, compress)
                              : cPrintJpeg(c, x, y, path, dither, compress);
  });
}
