#include "run/size_estimate.h"

namespace pixspool {
void FillBaseEstimates() {}
void ChooseSizeEstimate() {}
double FreeDiskKilobytes() { return 0; }
void CheckFreeDiskSpace() {}
}  // namespace pixspool
