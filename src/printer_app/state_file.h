#pragma once
// The application's state file replaced whole or not at all: written beside the old one, synced,
// renamed over it, the directory synced, so that a kill at any moment leaves one of the two.
#include <functional>
#include <string>

#include "platform/status.h"

namespace pixspool::printer_app {

/// The name the new state is written under before it replaces `path`.
std::string TemporaryStateName(const std::string& path);

/// Replaces `path` by what `write` puts into the file it is given (false: it could not): the
/// new file synced to the disk, renamed over `path` and the directory synced. On a failure the
/// old file is left as it was and the new one removed; the failure names the step.
platform::Status ReplaceStateFile(const std::string& path,
                                  const std::function<bool(const std::string& temporary)>& write);

}  // namespace pixspool::printer_app
