// The PNG decoder on arbitrary bytes: size from the header, then the whole picture.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/gdi.h"
#include "platform/picture_codecs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A header may claim any size; only the decoding of real data is of interest here.
  plat::test::SetPicturePixelLimit(1u << 22);
  int w = 0, h = 0;
  std::size_t bytes = 0;
  if (!plat::codec::PngSize(data, size, &w, &h) || !plat::gdi::SurfaceBytes(w, h, &bytes)) return 0;
  std::vector<std::uint8_t> surface(bytes);
  plat::codec::PngDecode(data, size, surface.data(), static_cast<std::size_t>(w) * 4, w, h);
  return 0;
}
