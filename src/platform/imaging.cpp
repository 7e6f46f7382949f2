/*
 * Gives callers a small COM-style way to load a picture and paint it into a memory DC.
 * CoInitializeEx must have succeeded on the calling thread before CoCreateInstance hands out a
 * factory; the factory then reads a file, sniffs its format and takes the size from its header.
 * The image keeps the encoded bytes, so the pixels are decoded anew at each Draw, into the bits of
 * the DC's bitmap. Factory and images are reference counted and start with one reference, which
 * belongs to the caller.
 */
#include "platform/imaging.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "platform/cruntime.h"
#include "platform/picture_codecs.h"

namespace plat {

bool operator==(const GUID& a, const GUID& b) {
  return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 &&
         std::memcmp(a.Data4, b.Data4, sizeof a.Data4) == 0;
}

namespace {

// COM as the library sees it: an initialisation count and mode per thread.
struct ComThread {
  int count = 0;
  // Means something only while count is above zero; once the count is back at zero, the next
  // CoInitializeEx may choose either mode.
  DWORD mode = 0;
};
thread_local ComThread t_com;

class Image final : public IImage {
 public:
  // Takes over the caller's buffer; width and height must be the ones read from these same bytes,
  // because Draw checks against them and passes them to the decoder.
  Image(codec::Format format, std::vector<std::uint8_t>&& bytes, int width, int height)
      : format_(format), bytes_(std::move(bytes)), width_(width), height_(height) {}
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT GetImageInfo(ImageInfo* info) override {
    if (info == nullptr) return E_POINTER;
    info->Width = static_cast<UINT>(width_);
    info->Height = static_cast<UINT>(height_);
    return S_OK;
  }
  HRESULT Draw(HDC dc, const RECT* dest, const RECT* src) override {
    if (dest == nullptr || src != nullptr) return E_NOTIMPL;
    if (dest->left != 0 || dest->top != 0 || dest->right != width_ || dest->bottom != height_) return E_NOTIMPL;
    int bw = 0, bh = 0;
    std::uint8_t* bits = gdi::SelectedBits(dc, &bw, &bh);
    if (bits == nullptr) return E_INVALIDARG;
    // The bitmap may be larger than the picture but not smaller, or decoded rows would run past
    // its bits.
    if (bw < width_ || bh < height_) return E_INVALIDARG;
    // Rows are spaced by the bitmap's width, not the picture's: a picture 100 pixels wide in a
    // bitmap 120 wide uses 400 bytes of each 480-byte row.
    const std::size_t stride = static_cast<std::size_t>(bw) * 4;
    return codec::Decode(format_, bytes_.data(), bytes_.size(), bits, stride, width_, height_) ? S_OK : E_FAIL;
  }

 private:
  // Private, so an image cannot live on the stack or be deleted from outside; it ends through
  // Release.
  ~Image() override = default;
  ULONG refs_ = 1;
  codec::Format format_;
  std::vector<std::uint8_t> bytes_;
  int width_;
  int height_;
};

class ImagingFactory final : public IImagingFactory {
 public:
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT CreateImageFromFile(const WCHAR* path, IImage** image) override {
    if (image == nullptr) return E_POINTER;
    *image = nullptr;
    std::vector<std::uint8_t> bytes;
    if (!codec::ReadFileBytes(path, bytes)) return E_FAIL;
    const codec::Format format = codec::Sniff(bytes.data(), bytes.size());
    int width = 0, height = 0;
    if (!codec::ReadSize(format, bytes.data(), bytes.size(), &width, &height)) return E_FAIL;
    std::size_t surface = 0;
    // A size that cannot be a drawing surface fails at loading, before an image exists, instead of
    // later in Draw.
    if (!gdi::SurfaceBytes(width, height, &surface)) return E_FAIL;
    // The buffer is moved away here, so sniffing and reading the size have to come first.
    Image* made = new (std::nothrow) Image(format, std::move(bytes), width, height);
    if (made == nullptr) return E_OUTOFMEMORY;
    *image = made;
    return S_OK;
  }

 private:
  ~ImagingFactory() override = default;
  ULONG refs_ = 1;
};

}  // namespace

HRESULT CoInitializeEx(void*, DWORD coinit) {
  if (coinit != COINIT_MULTITHREADED && coinit != COINIT_APARTMENTTHREADED) return E_INVALIDARG;
  // Comes before the count is touched: a failed call leaves the thread as it was and needs no
  // CoUninitialize.
  if (test::PictureFault(test::PictureOp::kCoInitializeEx)) return E_FAIL;
  if (t_com.count > 0) {
    if (t_com.mode != coinit) return RPC_E_CHANGED_MODE;
    ++t_com.count;
    return S_FALSE;
  }
  t_com.count = 1;
  t_com.mode = coinit;
  return S_OK;
}

// A surplus call at zero does nothing, so it cannot push the count negative and upset later
// initialisation.
void CoUninitialize() {
  if (t_com.count > 0) --t_com.count;
}

// The result is cleared before the other checks, so a failure after that leaves null in it. On
// success it holds an IImagingFactory pointer as void*, and the caller must cast it back to that
// type.
HRESULT CoCreateInstance(const CLSID& clsid, IUnknown* outer, DWORD context, const IID& iid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (t_com.count == 0) return CO_E_NOTINITIALIZED;
  if (test::PictureFault(test::PictureOp::kCoCreateInstance)) return E_FAIL;
  if (!(clsid == CLSID_ImagingFactory) || outer != nullptr || (context & CLSCTX_INPROC_SERVER) == 0)
    return REGDB_E_CLASSNOTREG;
  if (!(iid == IID_IImagingFactory)) return E_NOINTERFACE;
  IImagingFactory* factory = new (std::nothrow) ImagingFactory;
  if (factory == nullptr) return E_OUTOFMEMORY;
  *out = factory;
  return S_OK;
}

namespace codec {

Format Sniff(const std::uint8_t* data, std::size_t size) {
  static const std::uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (data == nullptr) return Format::kUnknown;
  if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) return Format::kJpeg;
  if (size >= 8 && std::memcmp(data, kPng, 8) == 0) return Format::kPng;
  if (size >= 6 && (std::memcmp(data, "GIF87a", 6) == 0 || std::memcmp(data, "GIF89a", 6) == 0)) return Format::kGif;
  return Format::kUnknown;
}

bool ReadFileBytes(const WCHAR* path, std::vector<std::uint8_t>& out) {
  out.clear();
  if (path == nullptr) return false;
  const std::string host = HostPath(path);
  std::FILE* f = std::fopen(host.c_str(), "rbe");
  if (f == nullptr) return false;
  struct stat st {};
  bool ok = fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0;
  if (ok) {
    try {
      out.resize(static_cast<std::size_t>(st.st_size));
    } catch (const std::bad_alloc&) {
      ok = false;
    }
  }
  // An empty file skips the read and succeeds with no bytes; Sniff then answers kUnknown and
  // ReadSize refuses it.
  if (ok && !out.empty()) ok = std::fread(out.data(), 1, out.size(), f) == out.size();
  std::fclose(f);
  if (!ok) out.clear();
  return ok;
}

bool ReadSize(Format format, const std::uint8_t* data, std::size_t size, int* width, int* height) {
  switch (format) {
    case Format::kJpeg:
      return JpegSize(data, size, width, height);
    case Format::kPng:
      return PngSize(data, size, width, height);
    case Format::kGif:
      return GifSize(data, size, width, height);
    case Format::kUnknown:
      break;
  }
  return false;
}

bool Decode(Format format, const std::uint8_t* data, std::size_t size, std::uint8_t* bits, std::size_t stride,
            int width, int height) {
  switch (format) {
    case Format::kJpeg:
      return JpegDecode(data, size, bits, stride, width, height);
    case Format::kPng:
      return PngDecode(data, size, bits, stride, width, height);
    case Format::kGif:
      return GifDecode(data, size, bits, stride, width, height);
    case Format::kUnknown:
      break;
  }
  return false;
}

}  // namespace codec

}  // namespace plat

namespace plat::test {
int ComInitCount() { return t_com.count; }
}  // namespace plat::test
