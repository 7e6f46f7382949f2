// The bitmap-file reader on arbitrary bytes, under the size limit PrintImage itself sets.
#include <cstddef>
#include <cstdint>

#include "picture_sink.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CheckingSink sink;
  if (image::decode::DecodeBmp(data, size, sink)) sink.CheckComplete();
  return 0;
}
