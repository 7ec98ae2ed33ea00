#pragma once
// The options screen shown before every dump.
#include <cstdint>
#include <string>

namespace pixspool {

/// The file name the File setting offers; outlives the menu.
extern std::string RememberedFileName;

/// Draws the options screen, runs its key loop (skipped with StartImmediately), writes the chosen
/// settings back into DumpSettings (filling EpsonCodeTable when Epson is chosen) and returns the
/// ending key: 1 begin output, 11 or 15 quit. Expects the cursor hidden and leaves it hidden.
uint16_t RunOptionsMenu();

}  // namespace pixspool
