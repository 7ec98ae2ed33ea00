#pragma once
// The run's settings and their two outside sources: PIXSHADE for the colours that print black,
// and the command line for everything else.
#include <cstdint>
#include <string>

#include "console/dump_settings.h"

namespace pixspool {

/// The run's settings, one record for the whole run.
extern DumpSettingsRecord DumpSettings;
/// Entry i true: pixels of colour i print black (white in a negative printout).
extern bool ColourSelection[16];

/// Fills `table` from PIXSHADE (empty or missing: every colour but 0). Never fails.
void ReadColourSelection(bool (&table)[16]);

/// Sets every field of DumpSettings to its default, then applies the command line's options in
/// order. An invalid preview time ends the run here, through the run sequence's end.
void ParseOptions();

constexpr int kMaxOptions = 20;
struct OptionListRecord {
  std::string Options[kMaxOptions];  // each without its '-', at most 80 characters
};
/// Splits the command tail into options; options beyond the 20th are dropped.
void SplitCommandLine(OptionListRecord& option_list, int& option_count);

/// Converts a -d argument (cut to 10 characters): optional sign, then decimal digits or '$' and
/// hexadecimal digits. False when the text is not such a number.
bool ConvertPreviewTime(const std::string& argument, long& value);

}  // namespace pixspool
