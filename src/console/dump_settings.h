#pragma once
// The record of a dump's settings: what the command line sets and the options screen edits.
#include <cstdint>
#include <string>

namespace pixspool::console {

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

}  // namespace pixspool::console
