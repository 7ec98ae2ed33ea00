// Fuzz target of the JPEG reader: a load choice byte, then a JPEG file after its first three
// bytes. Besides the picture files' property: rows come in order to a sink that takes no passes,
// and sinks whose fit shrinks the picture four and eight times get libjpeg's 1/4 and 1/8 scales
// of it: the eighth half the quarter, rounded up. (Not the whole size: a progressive picture of
// the largest size takes seconds to decode whole under the sanitizers.)
#include "fuzz/picture_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string magic("\xFF\xD8\xFF", 3);
  pixspool::fuzz::CheckPictureFile(magic, data, size);
  if (size == 0) return 0;
  const std::string file = magic + std::string(reinterpret_cast<const char*>(data + 1), size - 1);
  pixspool::fuzz::OrderCheckingSink quarter(4), eighth(8);
  std::string error, eighth_error;
  const bool read = quarter.Read(file, error);
  const bool read_reduced = eighth.Read(file, eighth_error);
  if (read && read_reduced) {
    FUZZ_CHECK(eighth.shape().width == (quarter.shape().width + 1) / 2 &&
                   eighth.shape().height == (quarter.shape().height + 1) / 2,
               "an eighth of the size is half a quarter, rounded up");
    FUZZ_CHECK(!quarter.shape().indexed && !eighth.shape().indexed, "luminances");
  }
  return 0;
}
