#include "capture/sixel_encoder.h"

namespace pixspool {

void BeginGraphics() {}
void EndGraphics() {}
void La100Stretch() {}
void EncodeSixelLine() {}

}  // namespace pixspool
