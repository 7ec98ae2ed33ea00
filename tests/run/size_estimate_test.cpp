// The size estimate for each mode, the drive whose free space is measured, and the warning.
#include "run/size_estimate.h"

#include <gtest/gtest.h>
#include <sys/statvfs.h>

#include <filesystem>
#include <string>

#include "console/panels.h"
#include "run/settings.h"
#include "support/fakes.h"
#include "support/temp_dir.h"

namespace pixspool::testing {
namespace {

// Checks the disk-space warning in three steps: the size estimated from the settings, the path
// whose free space is queried, and the comparison that decides whether row 21 shows the warning.
// Most tests use fake files that return a chosen amount of free space and record the names asked
// about. The last one runs the real POSIX implementation against a temporary directory and
// compares it with statvfs.
const std::string kWarning = "            WARNING: May not be enough disk space          ";

// Folds the three protocol flags of the settings into the four combinations the estimates are
// tested with.
enum class Protocol { La50, La100, EpsonCorrected, EpsonUncorrected };

console::DumpSettingsRecord Settings(bool small, bool high, Protocol protocol) {
  console::DumpSettingsRecord settings;
  settings.SmallSize = small;
  settings.HighResolution = high;
  settings.SixelProtocol = protocol == Protocol::La50 || protocol == Protocol::La100;
  settings.La100Aspect = protocol == Protocol::La100;
  // Also true for the two Sixel protocols, where the La50 and La100 rows show no Epson surcharge.
  settings.EpsonCorrected = protocol != Protocol::EpsonUncorrected;
  return settings;
}

class SizeEstimateTest : public ::testing::Test {
 protected:
  FakePlatform fake_;
};

TEST_F(SizeEstimateTest, EstimateForEachMode) {
  struct Case {
    bool small, high;
    Protocol protocol;
    double kilobytes;
  };
  // The La50 figure is the base for each size and resolution. La100 is 1.25 times it (30.278 gives
  // 37.8475), uncorrected Epson 1.2 times (36.3336), and corrected Epson equals it.
  const Case kCases[] = {
      {true, false, Protocol::La50, 30.278},
      {true, false, Protocol::La100, 37.8475},
      {true, false, Protocol::EpsonUncorrected, 36.3336},
      {true, true, Protocol::La50, 31.528},
      {true, true, Protocol::La100, 39.41},
      {true, true, Protocol::EpsonUncorrected, 37.8336},
      {false, false, Protocol::La50, 93.724},
      {false, false, Protocol::La100, 117.155},
      {false, false, Protocol::EpsonUncorrected, 112.4688},
      {false, true, Protocol::La50, 96.563},
      {false, true, Protocol::La100, 120.70375},
      {false, true, Protocol::EpsonUncorrected, 115.8756},
      {false, true, Protocol::EpsonCorrected, 96.563},
  };
  for (const Case& c : kCases) {
    EXPECT_NEAR(run::ChooseSizeEstimate(Settings(c.small, c.high, c.protocol)), c.kilobytes, 1e-9)
        << c.small << c.high << static_cast<int>(c.protocol);
  }
  // The LA100 aspect counts only for Sixel.
  console::DumpSettingsRecord settings = Settings(false, true, Protocol::La50);
  // With the aspect flag set but Sixel off, the estimate stays at 96.563 and does not grow to
  // 120.70375.
  settings.SixelProtocol = false;
  settings.La100Aspect = true;
  EXPECT_NEAR(run::ChooseSizeEstimate(settings), 96.563, 1e-9);
}

TEST_F(SizeEstimateTest, TheDriveMeasured) {
  struct Case {
    const char* output_name;
    const char* measured;
  };
  // A drive letter without a following separator is measured at the current directory. The colon
  // in "dumps/a:b" is not in second place, so that name is passed on whole.
  const Case kCases[] = {
      {"OUT.SIX", "OUT.SIX"},     {"B:OUT.SIX", "."},
      {"b:out.six", "."},         {"\\DUMPS\\OUT.SIX", "\\DUMPS\\OUT.SIX"},
      {"dumps/a:b", "dumps/a:b"}, {"C:", "."},
      // From the drive's root: the file system the path leads to.
      {"B:\\DUMPS\\OUT.SIX", "B:\\DUMPS\\OUT.SIX"}, {"c:/tmp/out.six", "c:/tmp/out.six"},
  };
  for (const Case& c : kCases) {
    // The fixture's fake is shared by the cases, and the check for exactly one query would fail on
    // leftovers.
    fake_.files.free_queries.clear();
    fake_.files.free_kilobytes = 123.5;
    EXPECT_DOUBLE_EQ(run::FreeDiskKilobytes(fake_.files, c.output_name), 123.5);
    ASSERT_EQ(fake_.files.free_queries.size(), 1u) << c.output_name;
    EXPECT_EQ(fake_.files.free_queries[0], c.measured) << c.output_name;
  }
}

TEST_F(SizeEstimateTest, WarningExactlyWhenLessIsFree) {
  struct Case {
    double free_kilobytes;
    bool warned;
  };
  const double kEstimate = 120.70375;  // large, high, LA100
  // Equality gives no warning; a billionth of a kilobyte less does.
  const Case kCases[] = {{kEstimate, false}, {kEstimate - 1e-9, true},
                         {0, true},          {kEstimate + 1e-9, false},
                         {1e9, false},       {120.7, true}};
  for (const Case& c : kCases) {
    // A new platform for each case keeps a warning drawn earlier off row 21.
    FakePlatform fake;
    // The attributes of row 21 are not the warning's business.
    console::HighlightCells(fake.firmware, 21, 1, 79);
    // The 69 blanks must survive when space suffices; otherwise the 59-character warning replaces
    // them.
    std::string WarningLine(69, ' ');
    const double estimate = run::ChooseSizeEstimate(Settings(false, true, Protocol::La100));
    fake.files.free_kilobytes = c.free_kilobytes;
    run::CheckFreeDiskSpace(fake.files, fake.firmware, "OUT.SIX", estimate, WarningLine);
    EXPECT_EQ(WarningLine, c.warned ? kWarning : std::string(69, ' ')) << c.free_kilobytes;
    // The text starts in column 5: 4 blanks, 59 characters and 17 blanks fill the 80 columns.
    std::string row21 = c.warned ? "    " + kWarning + std::string(17, ' ') : std::string(80, ' ');
    EXPECT_EQ(fake.console.RowText(21), row21) << c.free_kilobytes;
    // These are the columns highlighted above; their attributes must hold whether or not the
    // warning was written.
    for (int column = 1; column <= 79; ++column)
      EXPECT_EQ(fake.console.AttrAt(21, column), 13) << column;
  }
}

TEST(FreeDiskKilobytesPosixTest, MeasuresTheFileSystemOfTheOutput) {
  namespace fs = std::filesystem;
  FakePlatform fake;
  platform::PosixDosFiles posix_files(fake.environment);
  TempDir temp("free-space");
  const fs::path dir = temp.path();
  // The test never creates this file, so measuring has to work for an output that does not exist
  // yet.
  const std::string name = (dir / "probe.six").string();
  // The struct keyword is required because the function statvfs hides the type of the same name.
  struct statvfs vfs;
  ASSERT_EQ(statvfs(dir.c_str(), &vfs), 0);
  // Blocks available to ordinary users times the block size in bytes, as kilobytes: 1000000 blocks
  // of 4096 bytes give 4000000, for which the margin below is 201024.
  double expected = static_cast<double>(vfs.f_bavail) * vfs.f_frsize / 1024;
  // Other programs write there too: a wide margin.
  EXPECT_NEAR(run::FreeDiskKilobytes(posix_files, name), expected, expected * 0.05 + 1024);
}

}  // namespace
}  // namespace pixspool::testing
