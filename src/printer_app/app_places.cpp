// The printer application's state file and spool directory, chosen from the environment.
#include "printer_app/app_places.h"

#include <sys/stat.h>

#include <cerrno>

namespace pixspool::printer_app {
namespace {

/// The variable's value when it is set to an absolute path (as the XDG directories must be).
bool AbsolutePath(platform::Environment& environment, const char* name, std::string& value) {
  return environment.Lookup(name, value) && !value.empty() && value[0] == '/';
}

AppPlaces Under(const std::string& base) {
  return {base + "/" + kAppName + ".state", base + "/spool"};
}

}  // namespace

AppPlaces ChoosePlaces(platform::Environment& environment, bool root) {
  std::string value;
  // systemd's StateDirectory= (the service unit): one directory of the service's own.
  if (AbsolutePath(environment, "STATE_DIRECTORY", value)) return Under(value);
  if (AbsolutePath(environment, "XDG_STATE_HOME", value))
    return Under(value + "/" + kAppName);
  if (AbsolutePath(environment, "HOME", value))
    return Under(value + "/.local/state/" + kAppName);
  if (root)
    return {std::string("/var/lib/") + kAppName + "/" + kAppName + ".state",
            std::string("/var/spool/") + kAppName};
  if (!AbsolutePath(environment, "TMPDIR", value)) value = "/tmp";
  return Under(value + "/" + kAppName);
}

platform::Status MakeDirectories(const std::string& directory) {
  for (size_t slash = directory.find('/', 1);; slash = directory.find('/', slash + 1)) {
    const bool last = slash == std::string::npos;
    const std::string part = last ? directory : directory.substr(0, slash);
    if (mkdir(part.c_str(), last ? 0700 : 0755) != 0 && errno != EEXIST)
      return platform::Status::FromErrno(errno);
    if (last) return {};
  }
}

}  // namespace pixspool::printer_app
