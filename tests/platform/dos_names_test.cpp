// DOS names on the POSIX file system: drives, separators, existing components matched without
// case, absolute names.
#include "platform/dos_names.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/temp_dir.h"

namespace pixspool::testing {
namespace {

namespace fs = std::filesystem;

// A fresh directory that is also the current one while the test runs.
class ResolveDosNameTest : public InTempDirectoryTest {
 protected:
  ResolveDosNameTest() : InTempDirectoryTest("names") {}
  void Touch(const fs::path& path) { std::ofstream(dir_ / path) << "old"; }
};

TEST_F(ResolveDosNameTest, MatchesExistingComponentsWithoutCase) {
  fs::create_directories(dir_ / "pics" / "Old");
  Touch("out.six");
  Touch("pics/Old/Shot.SIX");
  Touch("both");
  Touch("BOTH");
  struct Case {
    const char* dos;
    const char* path;
  };
  const Case kCases[] = {
      {"OUT.SIX", "out.six"},
      {"out.six", "out.six"},
      {"NEW.SIX", "NEW.SIX"},               // created as given
      {"C:OUT.SIX", "out.six"},             // the drive is dropped
      {"a:PICS\\OLD\\SHOT.SIX", "pics/Old/Shot.SIX"},
      {"PICS\\NEW\\X.SIX", "pics/NEW/X.SIX"},  // nothing below a missing directory is matched
      {"PICS/old/shot.six", "pics/Old/Shot.SIX"},
      {"pics\\\\old\\", "pics/Old/"},
      {"BOTH", "BOTH"},                     // the exact match first
      {"Both", "BOTH"},                     // then the first in byte order
      {"./PICS/../OUT.SIX", "./pics/../out.six"},
      {"1:OUT.SIX", "1:OUT.SIX"},           // no drive letter
      {"", ""},
  };
  for (const Case& c : kCases) EXPECT_EQ(c.path, platform::ResolveDosName(c.dos)) << c.dos;
}

TEST_F(ResolveDosNameTest, AbsoluteNamesFromTheRoot) {
  std::string absolute = dir_.string() + "/PICS/OUT.SIX";
  fs::create_directory(dir_ / "pics");
  std::string upper = "C:";
  for (char c : absolute) upper += c == '/' ? '\\' : c;
  EXPECT_EQ(dir_.string() + "/pics/OUT.SIX", platform::ResolveDosName(upper));
  EXPECT_EQ("/dev/full", platform::ResolveDosName("\\DEV\\FULL"));
}

}  // namespace
}  // namespace pixspool::testing
