#pragma once
// DEC Sixel output, and the prologue and epilogue of either protocol.

namespace pixspool {

void BeginGraphics();   // ESC P q (Sixel) or ESC @ (Epson)
void EndGraphics();     // ESC \ (Sixel); nothing for Epson
void La100Stretch();    // widens LineBuffer by a quarter: every 4th code twice
void EncodeSixelLine(); // the run-length-encoded line, then "-"

}  // namespace pixspool
