// The bitmap-file reader on arbitrary bytes.
#include <cstddef>
#include <cstdint>

#include "platform/gdi.h"
#include "platform/picture_codecs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A header may claim any size; only the decoding of real data is of interest here.
  plat::test::SetPicturePixelLimit(1u << 22);
  plat::HBITMAP b = plat::codec::DecodeBmp(data, size);
  if (b != nullptr) plat::DeleteObject(b);
  return 0;
}
