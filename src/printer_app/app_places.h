#pragma once
// Where the printer application keeps its state file and its spooled jobs: the user's own
// directories, or the system's when it runs as the system's service.
#include <string>

#include "platform/environment.h"
#include "platform/status.h"

namespace pixspool::printer_app {

/// The application's name: its program, its directories, its state file.
inline constexpr const char* kAppName = "pixspool-printer-app";

/// The state file (printers, defaults, next job numbers) and the spool directory (job files).
struct AppPlaces {
  std::string state_file;
  std::string spool_directory;
};

/// The places for a server: under systemd's STATE_DIRECTORY when the service unit names one;
/// else under XDG_STATE_HOME or HOME/.local/state, in a directory of the application's name;
/// for root without a home, /var/lib and /var/spool; as a last resort TMPDIR (or /tmp).
AppPlaces ChoosePlaces(platform::Environment& environment, bool root);

/// Makes `directory` and the directories above it that are missing (mode 0700 for the last);
/// the system's error number and text when one cannot be made.
platform::Status MakeDirectories(const std::string& directory);

}  // namespace pixspool::printer_app
