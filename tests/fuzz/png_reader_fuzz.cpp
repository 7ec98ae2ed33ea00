// Fuzz target of the PNG reader: a load choice byte, then a PNG file after its signature.
#include "fuzz/picture_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pixspool::fuzz::CheckPictureFile(std::string("\x89PNG\r\n\x1a\n", 8), data, size);
  return 0;
}
