#include "capture/small_scan.h"

namespace pixspool {

void ScanSmall() {}
uint8_t ComposePixelByte(int, int) { return 0; }

}  // namespace pixspool
