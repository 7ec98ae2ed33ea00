#pragma once
// The run's settings and their two outside sources: PIXSHADE for the colours that print black,
// and the command line for everything else.
#include <cstdint>
#include <string>

namespace pixspool {

struct DumpSettingsRecord {
  bool ShowHelp = false;
  bool HighResolution = true;    // 800 x 240, 2 planes; false: 384 x 240, 4 planes
  bool SmallSize = true;         // dot for dot; false: full page, turned, expanded dots
  bool ToPrinter = true;         // the destination is the printer device "PRN"
  std::string OutputName = "PRN";  // at most 80 characters
  bool Preview = false;
  bool Negative = false;
  bool SixelProtocol = true;     // false: Epson
  bool StartImmediately = false;
  bool EpsonCorrected = true;
  bool La100Aspect = false;
  int16_t PreviewMillis = 5000;
};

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
