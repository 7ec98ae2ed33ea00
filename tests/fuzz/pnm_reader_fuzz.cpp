// Fuzz target of the PNM reader: a load choice byte, then a PBM, PGM or PPM file after its "P".
#include "fuzz/picture_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pixspool::fuzz::CheckPictureFile("P", data, size);
  return 0;
}
