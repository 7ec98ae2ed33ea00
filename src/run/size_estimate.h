#pragma once
// The expected size of the output and the free-space check before a dump to a file.
#include <string>

#include "console/firmware.h"
#include "platform/dos_files.h"
#include "run/settings.h"

namespace pixspool::run {

/// The expected size of the output, in kilobytes of 1024 bytes: the base estimate for the size
/// and resolution, scaled for LA100 aspect or uncorrected Epson output.
double ChooseSizeEstimate(const console::DumpSettingsRecord& settings);
/// The free space, in kilobytes of 1024 bytes, of the drive `output_name` names among `files`.
double FreeDiskKilobytes(platform::DosFiles& files, const std::string& output_name);
/// When the free space of `output_name`'s drive is less than `estimate`: `warning_line` := the
/// warning, written at once on row 21 from column 5 (characters only). Otherwise it is left as is.
void CheckFreeDiskSpace(platform::DosFiles& files, console::Firmware& firmware,
                        const std::string& output_name, double estimate, std::string& warning_line);

}  // namespace pixspool::run
