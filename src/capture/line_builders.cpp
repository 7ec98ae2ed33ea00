#include "capture/line_builders.h"

namespace pixspool {

void ClearLine() {}
void BuildSmallLine() {}
void BuildLargeLines() {}
void EmitLargeLine(SixBitValues) {}
void DoubleVertically(SixBitValues) {}

}  // namespace pixspool
