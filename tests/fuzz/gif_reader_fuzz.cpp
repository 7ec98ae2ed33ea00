// Fuzz target of the GIF reader: a load choice byte, then a GIF file after "GIF8". Besides the
// picture files' property: the first frame's rows come once each, whole and in order, to a sink
// that takes no passes (an interlaced or smaller frame held and put in order).
#include "fuzz/picture_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string magic("GIF8", 4);
  pixspool::fuzz::CheckPictureFile(magic, data, size);
  if (size == 0) return 0;
  const std::string file = magic + std::string(reinterpret_cast<const char*>(data + 1), size - 1);
  pixspool::fuzz::OrderCheckingSink in_order(1);
  std::string error;
  if (in_order.Read(file, error) && in_order.shape().indexed)
    FUZZ_CHECK(in_order.shape().palette_size > 0, "indexes come with their palette");
  return 0;
}
