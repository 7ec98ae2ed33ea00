#include "capture/large_scan.h"

namespace pixspool {

void ScanLarge() {}

}  // namespace pixspool
