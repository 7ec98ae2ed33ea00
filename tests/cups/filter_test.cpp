// The built filter as CUPS runs it: its arguments, the picture from a file or standard input,
// the stream on standard output for each copy, its ERROR:, INFO: and PAGE: lines and status.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/temp_dir.h"
#include "support/tmux_session.h"  // Quote, ReadFile, Run

namespace pixspool {
namespace {

namespace fs = std::filesystem;
using testing::Quote;
using testing::ReadFile;

// The truncated file is cut from this picture too, so a replacement must be a PNG, and pixprint
// must write over 1000 bytes for it in each case below.
const std::string kPicture = PIXSPOOL_SOURCE_DIR "/docs/options-screen.png";

std::string PpdPath(const char* name) { return std::string(PIXSPOOL_PPD_DIR) + "/" + name; }

// What pixprint writes for `args`.
std::string Pixprint(const std::string& args) {
  // Only the program's path is quoted here: `args` reaches the shell as it stands, so callers
  // quote file names themselves.
  return testing::Run(Quote(PIXPRINT_BINARY) + " " + args);
}

struct FilterRun {
  std::string out, err;
  // Stays -1 unless the command exits normally, so it equals neither 0 nor 1, the statuses the
  // tests expect.
  int status = -1;
};

// Filter has a shell run the built program with its two output streams sent to files, then reads
// those back into a FilterRun. The expected stream comes from Pixprint at run time, not from
// stored bytes.
class FilterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(temp_.path().empty());
    dir_ = temp_.path();
  }

  // Runs the filter with the shell words `args` under the PPD `ppd` ("" for none); `redirect`
  // completes its command line (standard input, or standard output elsewhere).
  FilterRun Filter(const std::string& ppd, const std::string& args,
                   const std::string& redirect = "</dev/null") {
    const std::string out = (dir_ / "out").string(), err = (dir_ / "err").string();
    // Without a PPD the variable is removed, since an inherited one would otherwise reach the
    // filter. `redirect` comes last because the shell applies redirections from left to right and
    // a later one replaces an earlier.
    std::string command = (ppd.empty() ? "env -u PPD " : "env PPD=" + Quote(PpdPath(ppd.c_str())) + " ") +
                          Quote(PIXSPOOL_FILTER) + " " + args + " >" + Quote(out) + " 2>" +
                          Quote(err) + " " + redirect;
    FilterRun run;
    const int status = std::system(command.c_str());
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = ReadFile(out);
    run.err = ReadFile(err);
    return run;
  }

  testing::TempDir temp_{"filter"};
  fs::path dir_;
};

TEST_F(FilterTest, WritesPixprintsStreamForThePpdsPrinterAndChoices) {
  const struct {
    const char* ppd;
    const char* options;
    const char* pixprint;
  } cases[] = {
      {"pixla50.ppd", "", "--printer la50"},
      {"pixla100.ppd", "PixSize=large", "--printer la100 --size large"},
      {"pixeps9.ppd", "PixCorrection=False PixDither=ordered", "-p epson-uncorrected -d ordered"},
      {"pixeps9.ppd", "PixResolution=medium PixFit=fill PixColours=Custom.0 PixNegative=True",
       "-p epson -r medium -f fill -c 0 -n"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.ppd) + " " + c.options);
    const std::string want = Pixprint(std::string(c.pixprint) + " " + Quote(kPicture));
    // Guards the comparison below: if pixprint wrote nothing, a filter that also wrote nothing
    // would match.
    ASSERT_GT(want.size(), 1000u);
    // The options are quoted as one argument, so several choices stay together and an empty string
    // still holds the fifth place, before the file.
    const FilterRun run = Filter(c.ppd, "7 alice title 1 " + Quote(c.options) + " " + Quote(kPicture));
    EXPECT_EQ(run.status, 0) << run.err;
    // EXPECT_TRUE makes a mismatch report the two sizes instead of dumping the binary streams.
    EXPECT_TRUE(run.out == want) << "the filter wrote " << run.out.size() << " bytes, pixprint "
                                 << want.size();
    EXPECT_EQ(run.err, "INFO: Converting the picture\nINFO: Printing\nPAGE: 1 1\n");
  }
}

TEST_F(FilterTest, ReadsStandardInputWithoutAFileAndWritesEachCopy) {
  const std::string one = Pixprint("--printer la50 " + Quote(kPicture));
  const FilterRun run = Filter("pixla50.ppd", "7 alice title 3 ''", "<" + Quote(kPicture));
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(run.out == one + one + one) << run.out.size() << " bytes, one copy " << one.size();
  EXPECT_NE(run.err.find("PAGE: 1 3\n"), std::string::npos) << run.err;
}

TEST_F(FilterTest, ItsOwnErrorsEndWithAnErrorLineStatusOneAndNoStream) {
  const std::string truncated = (dir_ / "truncated.png").string();
  const std::string whole = ReadFile(kPicture);
  // The temporary stream closes at the end of this statement, so the half picture is on disk
  // before the filter reads it.
  std::ofstream(truncated, std::ios::binary) << whole.substr(0, whole.size() / 2);
  const std::string missing = (dir_ / "missing.png").string();
  const struct {
    const char* ppd;
    std::string args;
    // Compared as a prefix: entries ending in a newline fix the whole line, those ending in a
    // colon and a space leave the reason open.
    std::string error;
  } cases[] = {
      {"pixla50.ppd", "7 alice title 1 PixSize=Huge " + Quote(kPicture),
       "ERROR: PixSize: 'Huge' is not small or large\n"},
      {"pixla50.ppd", "7 alice title 1 '' " + Quote(missing),
       "ERROR: picture " + missing + ": No such file or directory\n"},
      {"pixla50.ppd", "7 alice title 1 '' " + Quote(dir_.string()),
       "ERROR: picture " + dir_.string() + ": "},
      {"pixla50.ppd", "7 alice title 1 '' " + Quote(truncated), "ERROR: picture " + truncated + ": "},
      {"pixla50.ppd", "7 alice title 0 '' " + Quote(kPicture),
       "ERROR: copies: '0' is not a number from 1 to 1000\n"},
      {"pixla50.ppd", "7 alice title 1", "ERROR: usage: imagetopixprint job-id user title copies options [file]\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const FilterRun run = Filter(c.ppd, c.args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    // Skips INFO: lines before the error. With no ERROR: at all the text is taken from 0, because
    // substr with npos would throw.
    const std::string last_line = run.err.substr(run.err.rfind("ERROR: ") == std::string::npos
                                                     ? 0 : run.err.rfind("ERROR: "));
    EXPECT_EQ(last_line.substr(0, c.error.size()), c.error) << run.err;
    EXPECT_EQ(run.err.find("PAGE:"), std::string::npos) << run.err;
  }
  // A PPD that cannot be read.
  const FilterRun run = Filter("missing.ppd", "7 alice title 1 '' " + Quote(kPicture));
  EXPECT_EQ(run.status, 1);
  // Equality, not a search: a PPD that cannot be read stops the filter before its first INFO:
  // line.
  EXPECT_EQ(run.err, "ERROR: cannot read the PPD file " + PpdPath("missing.ppd") + "\n");
}

TEST_F(FilterTest, AFailedWriteOfTheStreamIsAnError) {
  // The later redirection wins: standard output is the full device.
  const FilterRun run =
      Filter("pixla50.ppd", "7 alice title 1 '' " + Quote(kPicture), "</dev/null >/dev/full");
  EXPECT_EQ(run.status, 1);
  // Every write to /dev/full fails with ENOSPC. The conversion comes before the writing, so both
  // INFO: lines appear, but no PAGE: line follows a stream that failed.
  EXPECT_EQ(run.err, "INFO: Converting the picture\nINFO: Printing\n"
                     "ERROR: cannot write the printer stream: No space left on device\n");
}

}  // namespace
}  // namespace pixspool
