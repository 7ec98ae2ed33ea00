#pragma once
// The small, dot-for-dot dump: 40 bands of six scan lines, top to bottom; and the composition of
// printed pixels from plane bytes, which the large dump shares.
#include <cstdint>

#include "dump/dump.h"
#include "dump/line_builders.h"

namespace pixspool::dump {

/// Raw plane bytes of one scan line or one byte column: plane p, position k.
using PlaneBytes = uint8_t[4][240];

/// BandRow[i] := the printed-pixel byte for position i of `PlaneBuffer`, from planes 0 to `last`
/// (a plane beyond it reads as 0), under the plan's colour selection and negative setting: bit b
/// set when pixel b prints black; for i from 0 to count - 1. May also write positions up to the
/// next multiple of 8 (PlaneBuffer's 240 are always read).
void ComposePixelRow(const PlaneBytes& PlaneBuffer, int count, int last, const DumpPlan& plan,
                     uint8_t (&BandRow)[240]);

/// The small dump's bands, from the observer's first question to the last band's line.
/// kAborted when the observer stopped it; the epilogue is the caller's.
DumpOutcome ScanSmall(const DumpPlan& plan, PlaneSource& planes, LineBuilder& lines,
                      DumpObserver& observer);

}  // namespace pixspool::dump
