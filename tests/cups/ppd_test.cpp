// The driver's PPD files as CUPS's own checker sees them: each passes cupstestppd with every
// warning counted as an error; their papers are the papers' table's.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "printer_language/page_geometry.h"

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

// Every PPD offers the table's papers, in its order, at its sizes, less the 1/4 inch margins.
TEST(PpdTest, ThePapersAreTheTables) {
  std::string want_dimensions, want_areas;
  for (const printer_language::PaperEntry& paper : printer_language::Papers()) {
    const std::string name = paper.ppd_name;
    const int w = paper.width_points, h = paper.height_points,
              m = printer_language::kPageMarginPoints;
    want_dimensions += name + " " + std::to_string(w) + " " + std::to_string(h) + "\n";
    want_areas += name + " " + std::to_string(m) + " " + std::to_string(m) + " " +
                  std::to_string(w - m) + " " + std::to_string(h - m) + "\n";
  }
  const std::regex kDimension(R"re(^\*PaperDimension (\w+)/[^:]*: "(\d+) (\d+)")re");
  const std::regex kArea(R"re(^\*ImageableArea (\w+)/[^:]*: "(\d+) (\d+) (\d+) (\d+)")re");
  for (const char* name : {"pixla50.ppd", "pixla100.ppd", "pixeps9.ppd"}) {
    SCOPED_TRACE(name);
    std::istringstream ppd(testing::ReadFile(fs::path(PIXSPOOL_PPD_DIR) / name));
    std::string dimensions, areas;
    std::smatch m;
    for (std::string line; std::getline(ppd, line);) {
      if (std::regex_search(line, m, kDimension))
        dimensions += m[1].str() + " " + m[2].str() + " " + m[3].str() + "\n";
      if (std::regex_search(line, m, kArea))
        areas += m[1].str() + " " + m[2].str() + " " + m[3].str() + " " + m[4].str() + " " +
                 m[5].str() + "\n";
    }
    EXPECT_EQ(dimensions, want_dimensions);
    EXPECT_EQ(areas, want_areas);
  }
}

}  // namespace
}  // namespace pixspool
