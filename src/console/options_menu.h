#pragma once
// The options screen shown before every dump.
#include <cstdint>
#include <string>

#include "console/dump_settings.h"

namespace pixspool {

/// The file name the File setting offers; outlives the menu.
extern std::string RememberedFileName;

/// Draws the options screen for `settings` and `colour_selection` (entry i true: colour i prints
/// black), runs its key loop (skipped with StartImmediately), writes the chosen settings back into
/// `settings` and returns the ending key: 1 begin output, 11 or 15 quit. Expects the cursor
/// hidden and leaves it hidden.
uint16_t RunOptionsMenu(DumpSettingsRecord& settings, const bool (&colour_selection)[16]);

}  // namespace pixspool
