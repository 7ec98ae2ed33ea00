// The expected size of the output and the free-space check before a dump to a file.
#include "run/size_estimate.h"

#include <string>


namespace pixspool::run {
namespace {

// Kilobytes, indexed [SmallSize][HighResolution].
constexpr double kBaseEstimate[2][2] = {{93.724, 96.563}, {30.278, 31.528}};

constexpr char kDiskSpaceWarning[] = "            WARNING: May not be enough disk space          ";
static_assert(sizeof kDiskSpaceWarning - 1 == 59);

}  // namespace

double ChooseSizeEstimate(const console::DumpSettingsRecord& settings) {
  double estimate = kBaseEstimate[settings.SmallSize ? 1 : 0][settings.HighResolution ? 1 : 0];
  if (settings.La100Aspect && settings.SixelProtocol) estimate = estimate * 2.5 / 2;
  if (!settings.SixelProtocol && !settings.EpsonCorrected) estimate = estimate * 6 / 5;
  return estimate;
}

double FreeDiskKilobytes(platform::DosFiles& files, const std::string& name) {
  // There are no drive letters here: the current directory stands for every drive "X:", and
  // a path from a drive's root is a path from the root, measured where it leads.
  bool drive = name.size() >= 2 && name[1] == ':';
  bool from_root = name.size() > 2 && (name[2] == '\\' || name[2] == '/');
  if (drive && !from_root) return files.FreeKilobytes(".");
  return files.FreeKilobytes(name);
}

void CheckFreeDiskSpace(platform::DosFiles& files, console::Firmware& firmware,
                        const std::string& output_name, double estimate,
                        std::string& warning_line) {
  if (FreeDiskKilobytes(files, output_name) < estimate) {
    warning_line = kDiskSpaceWarning;
    firmware.SendToScreen(21, 5, warning_line, "");
  }
}

}  // namespace pixspool::run
