#pragma once
// The large, full-page dump: the picture turned through a right angle, read in bands of three
// byte columns from the right edge to the left.
#include "dump/dump.h"
#include "dump/line_builders.h"

namespace pixspool::dump {

/// The large dump's bands, from the observer's first question to the last band's lines.
/// kAborted when the observer stopped it; the epilogue is the caller's.
DumpOutcome ScanLarge(const DumpPlan& plan, PlaneSource& planes, LineBuilder& lines,
                      DumpObserver& observer);

}  // namespace pixspool::dump
