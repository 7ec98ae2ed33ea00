// The built rastertopixprint as CUPS runs it: copies collated from the job's file, a job
// cancelled by SIGTERM in the middle of a page ending the stream at a band, its ERROR: lines.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "pixprint/stream_decoder.h"
#include "support/page_split.h"
#include "support/raster_files.h"
#include "support/temp_dir.h"
#include "support/tmux_session.h"  // Quote, ReadFile, Run
#include "support/status_answer.h"

namespace pixspool {
namespace {

namespace fs = std::filesystem;
using testing::Quote;

struct FilterRun {
  std::string out, err;
  int status = -1;
};

class RasterFilterTest : public ::testing::Test {
 protected:
  // Runs the filter under the LA50's PPD with the shell words `args`, then `redirect`.
  FilterRun Filter(const std::string& args, const std::string& redirect = "</dev/null",
                   const std::string& ppd = "pixla50.ppd") {
    const std::string out = (dir_.path() / "out").string(), err = (dir_.path() / "err").string();
    const std::string command = "env PPD=" + Quote(std::string(PIXSPOOL_PPD_DIR) + "/" + ppd) + " " +
                                Quote(PIXSPOOL_RASTER_FILTER) + " " + args + " >" + Quote(out) + " 2>" +
                                Quote(err) + " " + redirect;
    FilterRun run;
    const int status = std::system(command.c_str());
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = testing::ReadFile(out);
    run.err = testing::ReadFile(err);
    return run;
  }
  std::string Write(const std::string& name, const std::string& bytes) {
    const std::string path = (dir_.path() / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  testing::TempDir dir_{"raster-filter"};
};

// Two pages told apart by a box at another place.
std::string TwoPages() {
  testing::RasterPage first, second;
  first.light = [](unsigned x, unsigned y) { return x > 100 && x < 200 && y > 50 && y < 100 ? 0 : 255; };
  second.light = [](unsigned x, unsigned y) { return x > 400 && x < 600 && y > 300 && y < 320 ? 0 : 255; };
  return testing::RasterBytes({first, second});
}

TEST_F(RasterFilterTest, CopiesOfTheJobsFileAreCollated) {
  const std::string file = Write("job.ras", TwoPages());
  const FilterRun once = Filter("1 user title 1 '' " + Quote(file));
  ASSERT_EQ(once.status, 0) << once.err;
  const std::vector<std::string> pages = testing::SplitPages(once.out, true);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_NE(once.err.find("PAGE: 1 1\nPAGE: 2 1\n"), std::string::npos) << once.err;
  const FilterRun three = Filter("1 user title 3 '' " + Quote(file));
  ASSERT_EQ(three.status, 0) << three.err;
  EXPECT_EQ(three.out, once.out + once.out + once.out) << "1 2, 1 2, 1 2";
  // From standard input the filters before it have made the copies.
  const FilterRun piped = Filter("1 user title 3 ''", "<" + Quote(file));
  EXPECT_EQ(piped.out, once.out);
}

TEST_F(RasterFilterTest, ACancelInTheMiddleOfAPageEndsTheStreamAtABand) {
  // The raster comes through a pipe: a page's header and its first 100 lines, then SIGTERM as
  // the scheduler sends it, then the rest of the page.
  testing::RasterPage black;
  black.dpi_across = 120;
  black.light = [](unsigned, unsigned) { return 0; };
  const std::string raster = testing::RasterBytes({black});
  const size_t header = raster.size() - 792 * 1020;  // 1-line = 1020 bytes at 120 dpi, 8 bits
  int to_filter[2];
  ASSERT_EQ(pipe(to_filter), 0);
  const std::string out = (dir_.path() / "out").string(), err = (dir_.path() / "err").string();
  const std::string ppd = std::string(PIXSPOOL_PPD_DIR) + "/pixeps9.ppd";
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(to_filter[0], 0);
    close(to_filter[1]);
    const int out_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out_fd, 1);
    dup2(err_fd, 2);
    setenv("PPD", ppd.c_str(), 1);
    execl(PIXSPOOL_RASTER_FILTER, "rastertopixprint", "1", "user", "title", "1", "", nullptr);
    _exit(127);
  }
  close(to_filter[0]);
  const size_t first = header + 100 * 1020;
  ASSERT_EQ(write(to_filter[1], raster.data(), first), static_cast<ssize_t>(first));
  usleep(200000);  // the filter takes them and waits for more
  kill(pid, SIGTERM);
  usleep(50000);
  // The filter stops reading once it has ended the page: the rest may meet a closed pipe.
  void (*previous)(int) = signal(SIGPIPE, SIG_IGN);
  (void)!write(to_filter[1], raster.data() + first, raster.size() - first);
  close(to_filter[1]);
  signal(SIGPIPE, previous);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_NE(testing::ReadFile(err).find("INFO: Cancelled"), std::string::npos) << testing::ReadFile(err);
  const std::string stream = testing::ReadFile(out);
  ASSERT_FALSE(stream.empty());
  EXPECT_EQ(stream.back(), '\f') << "the page ended";
  const std::vector<std::string> pages = testing::SplitPages(stream, false);
  ASSERT_EQ(pages.size(), 1u);
  pixprint::DotPage dots;
  std::string error;
  ASSERT_TRUE(pixspool::testing::Answer(
      pixprint::DecodeEpson(reinterpret_cast<const uint8_t*>(pages[0].data()), pages[0].size(), dots),
      error))
      << error;
  EXPECT_EQ(dots.height % 8, 0) << "whole passes of eight rows only";
  EXPECT_LE(dots.height, 100 - 18 + 8) << "stopped at the first pass after the cancel";
  EXPECT_GT(dots.height, 0);
}

TEST_F(RasterFilterTest, ErrorsAreOneErrorLine) {
  testing::RasterPage fine_page;
  testing::RasterPage wrong = fine_page;
  wrong.dpi_across = 300;
  wrong.dpi_down = 300;
  const std::string fine = Write("fine.ras", testing::RasterBytes({fine_page}));
  const std::string other = Write("other.ras", testing::RasterBytes({wrong}));
  const std::string empty = Write("empty.ras", "");
  struct Case {
    std::string args, redirect, error;
  } cases[] = {
      {"1 user title 1 '' " + Quote(other), "</dev/null", "ERROR: page 1: 300 x 300 dpi; the LA50 prints 144 x 72\n"},
      {"1 user title 1 '' " + Quote(empty), "</dev/null", "ERROR: cannot read the CUPS raster\n"},
      {"1 user title 1 ''", "</dev/null", "ERROR: cannot read the CUPS raster\n"},
      {"1 user title 1 '' " + Quote(fine), ">/dev/full",
       "ERROR: cannot write the printer stream: No space left on device\n"},
      {"1 user title x '' " + Quote(fine), "</dev/null", ""},
      {"1 user title", "</dev/null", "ERROR: usage: rastertopixprint job-id user title copies options [file]\n"},
  };
  for (const Case& c : cases) {
    const FilterRun run = Filter(c.args, c.redirect);
    EXPECT_EQ(run.status, 1) << c.args;
    if (!c.error.empty()) {
      EXPECT_NE(run.err.find(c.error), std::string::npos) << c.args << ": " << run.err;
    } else {
      EXPECT_NE(run.err.find("ERROR: "), std::string::npos) << c.args << ": " << run.err;
    }
    EXPECT_EQ(run.err.find("PAGE:"), std::string::npos) << c.args;
  }
}

}  // namespace
}  // namespace pixspool
