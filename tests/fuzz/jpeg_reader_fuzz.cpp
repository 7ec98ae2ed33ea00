// Fuzz target of the JPEG reader: a load choice byte, then a JPEG file after its first three
// bytes. Besides the picture files' property: rows come in order to a sink that takes no passes,
// and a sink whose fit shrinks the picture eight times gets libjpeg's 1/8 scale of it.
#include "fuzz/picture_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string magic("\xFF\xD8\xFF", 3);
  pixspool::fuzz::CheckPictureFile(magic, data, size);
  if (size == 0) return 0;
  const std::string file = magic + std::string(reinterpret_cast<const char*>(data + 1), size - 1);
  pixspool::fuzz::OrderCheckingSink whole(1), eighth(8);
  std::string error, eighth_error;
  const bool read = whole.Read(file, error);
  const bool read_reduced = eighth.Read(file, eighth_error);
  if (read && read_reduced) {
    FUZZ_CHECK(eighth.shape().width == (whole.shape().width + 7) / 8 &&
                   eighth.shape().height == (whole.shape().height + 7) / 8,
               "an eighth of the size, rounded up");
    FUZZ_CHECK(!whole.shape().indexed && !eighth.shape().indexed, "luminances");
  }
  return 0;
}
