// The expected size of the output and the free-space check before a dump to a file.
#include "run/size_estimate.h"

#include <string>

#include "console/firmware.h"
#include "platform/dos_files.h"
#include "run/run_sequence.h"
#include "run/settings.h"

namespace pixspool {
namespace {

// Kilobytes, indexed [SmallSize][HighResolution].
double BaseEstimate[2][2];

constexpr char kDiskSpaceWarning[] = "            WARNING: May not be enough disk space          ";
static_assert(sizeof kDiskSpaceWarning - 1 == 59);

}  // namespace

void FillBaseEstimates() {
  BaseEstimate[1][0] = 30.278;
  BaseEstimate[1][1] = 31.528;
  BaseEstimate[0][0] = 93.724;
  BaseEstimate[0][1] = 96.563;
}

void ChooseSizeEstimate() {
  SizeEstimate = BaseEstimate[DumpSettings.SmallSize ? 1 : 0][DumpSettings.HighResolution ? 1 : 0];
  if (DumpSettings.La100Aspect && DumpSettings.SixelProtocol) SizeEstimate = SizeEstimate * 2.5 / 2;
  if (!DumpSettings.SixelProtocol && !DumpSettings.EpsonCorrected)
    SizeEstimate = SizeEstimate * 6 / 5;
}

double FreeDiskKilobytes() {
  const std::string& name = DumpSettings.OutputName;
  // There are no drive letters here: the current directory stands for every drive "X:", and
  // a path from a drive's root is a path from the root, measured where it leads.
  bool drive = name.size() >= 2 && name[1] == ':';
  bool from_root = name.size() > 2 && (name[2] == '\\' || name[2] == '/');
  if (drive && !from_root) return platform::Files().FreeKilobytes(".");
  return platform::Files().FreeKilobytes(name);
}

void CheckFreeDiskSpace() {
  if (FreeDiskKilobytes() < SizeEstimate) {
    WarningLine = kDiskSpaceWarning;
    SendToScreen(21, 5, WarningLine, "");
  }
}

}  // namespace pixspool
