#pragma once
// The expected size of the output and the free-space check before a dump to a file.

namespace pixspool {

/// Fills the table of base estimates (kilobytes) for the four size and resolution pairs.
void FillBaseEstimates();
/// SizeEstimate := the base estimate for SmallSize and HighResolution, scaled for LA100 aspect
/// or uncorrected Epson output.
void ChooseSizeEstimate();
/// The free space, in kilobytes of 1024 bytes, of the drive OutputName names.
double FreeDiskKilobytes();
/// When the free space is less than SizeEstimate: WarningLine := the warning, written at once
/// on row 21 from column 5 (characters only). Otherwise WarningLine is left as it is.
void CheckFreeDiskSpace();

}  // namespace pixspool
