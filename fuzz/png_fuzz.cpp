// The PNG decoder on arbitrary bytes, under the size limit PrintImage itself sets. Checksums are
// not checked, so that mutated files reach the decoder instead of stopping at the first chunk.
#include <cstddef>
#include <cstdint>

#include "picture_sink.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CheckingSink sink;
  if (image::decode::DecodePng(data, size, sink, false)) sink.CheckComplete();
  return 0;
}
