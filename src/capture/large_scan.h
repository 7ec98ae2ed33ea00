#pragma once
// The large, full-page dump: the picture turned through a right angle, read in bands of three
// byte columns from the right edge to the left.

namespace pixspool {

void ScanLarge();

}  // namespace pixspool
