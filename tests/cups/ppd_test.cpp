// The driver's PPD files as CUPS's own checker sees them: each passes cupstestppd with every
// warning counted as an error.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "support/temp_dir.h"
#include "support/tmux_session.h"  // Quote, Run

namespace pixspool {
namespace {

namespace fs = std::filesystem;
using testing::Quote;
using testing::TempDir;

TEST(PpdTest, EachPassesCupstestppdWithNoWarning) {
  ASSERT_EQ(std::system("command -v cupstestppd >/dev/null"), 0)
      << "cupstestppd is missing: scripts/setup-debian --test";
  // cupstestppd looks for the filter each PPD names under CUPS_SERVERBIN.
  TempDir temp("ppd");
  const std::string serverbin = temp.path().string();
  ASSERT_FALSE(serverbin.empty());
  fs::create_directory(fs::path(serverbin) / "filter");
  fs::copy_file(PIXSPOOL_FILTER, fs::path(serverbin) / "filter/imagetopixprint");
  fs::copy_file(PIXSPOOL_RASTER_FILTER, fs::path(serverbin) / "filter/rastertopixprint");
  fs::copy_file(PIXSPOOL_TEXT_FILTER, fs::path(serverbin) / "filter/texttopixprint");
  for (const char* name : {"pixla50.ppd", "pixla100.ppd", "pixeps9.ppd"}) {
    SCOPED_TRACE(name);
    const std::string ppd = std::string(PIXSPOOL_PPD_DIR) + "/" + name;
    ASSERT_TRUE(fs::exists(ppd));
    const std::string command =
        "CUPS_SERVERBIN=" + Quote(serverbin) + " cupstestppd -W all " + Quote(ppd) + " 2>&1";
    EXPECT_EQ(testing::Run(command + "; echo status $?"), ppd + ": PASS\nstatus 0\n");
  }
}

}  // namespace
}  // namespace pixspool
