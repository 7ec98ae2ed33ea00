#pragma once
// The run's settings and their two outside sources: PIXSHADE for the colours that print black,
// and the command line for everything else.
#include <cstdint>
#include <string>

#include "console/dump_settings.h"
#include "platform/environment.h"

namespace pixspool::run {

/// Fills `table` (entry i true: colour i prints black) from PIXSHADE in `environment` (empty or
/// missing: every colour but 0). Never fails.
void ReadColourSelection(platform::Environment& environment, bool (&table)[16]);

/// Sets every field of `settings` to its default, then applies the options of `command_tail` in
/// order. False when a -d time is not a number from 0 to 30 (the run then ends).
bool ParseOptions(const std::string& command_tail, console::DumpSettingsRecord& settings);

constexpr int kMaxOptions = 20;
struct OptionListRecord {
  std::string Options[kMaxOptions];  // each without its '-', at most 80 characters
};
/// Splits `command_tail` (cut to 80 characters, blanks ignored) into options; options beyond the
/// 20th are dropped.
void SplitCommandLine(const std::string& command_tail, OptionListRecord& option_list, int& option_count);

/// Converts a -d argument (cut to 10 characters): optional sign, then decimal digits or '$' and
/// hexadecimal digits. False when the text is not such a number.
bool ConvertPreviewTime(const std::string& argument, long& value);

}  // namespace pixspool::run
