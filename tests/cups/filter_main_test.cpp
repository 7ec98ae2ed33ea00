// The built filter as CUPS runs it: its arguments, the picture from a file or standard input,
// the stream on standard output for each copy, its ERROR:, INFO: and PAGE: lines and status.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/memory_limits.h"
#include "support/temp_dir.h"
#include "support/tmux_session.h"  // Quote, ReadFile, Run

namespace pixspool {
namespace {

namespace fs = std::filesystem;
using testing::Quote;
using testing::ReadFile;

const std::string kPicture = PIXSPOOL_SOURCE_DIR "/docs/options-screen.png";

// Names a file in the directory of built PPDs without checking that it is there, so a test can ask
// for "missing.ppd" on purpose.
std::string PpdPath(const char* name) { return std::string(PIXSPOOL_PPD_DIR) + "/" + name; }

// What pixprint writes for `args`.
std::string Pixprint(const std::string& args) {
  // `args` is pasted into the command line as it is, so it may hold several options, and callers
  // must quote each path in it themselves.
  return testing::Run(Quote(PIXPRINT_BINARY) + " " + args);
}

// What one run left behind. The status stays -1 unless the shell ended normally, so a run that
// never finished cannot pass for a 0 or a 1.
struct FilterRun {
  std::string out, err;
  int status = -1;
};

// Gives each test a directory of its own. Every call of Filter() writes the same two files there,
// "out" and "err", and reads them back before it returns, so a test may run the filter many times,
// but only the returned strings keep an earlier run's output.
class FilterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here keeps the test body from running; otherwise the output files would be
    // written relative to an empty path.
    ASSERT_FALSE(temp_.path().empty());
    dir_ = temp_.path();
  }

  // Runs the filter with the shell words `args` under the PPD `ppd` ("" for none); `redirect`
  // completes its command line (standard input, or standard output elsewhere).
  FilterRun Filter(const std::string& ppd, const std::string& args,
                   const std::string& redirect = "</dev/null") {
    const std::string out = (dir_ / "out").string(), err = (dir_ / "err").string();
    // Without a PPD the variable is removed, not just left alone, so one inherited from the
    // caller's environment cannot slip in. `redirect` stands last because the shell applies
    // redirections from left to right: a second ">" in it takes standard output away from "out",
    // which the first has already emptied, so `run.out` is then "" and not an earlier run's
    // stream.
    std::string command = (ppd.empty() ? "env -u PPD " : "env PPD=" + Quote(PpdPath(ppd.c_str())) + " ") +
                          Quote(PIXSPOOL_FILTER) + " " + args + " >" + Quote(out) + " 2>" +
                          Quote(err) + " " + redirect;
    FilterRun run;
    const int status = std::system(command.c_str());
    // A filter killed by a signal gives -1, or 128 plus the signal's number when the shell reports
    // it, and so never the 0 or 1 that the tests expect.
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
      // A page on the job's paper, as pixprint -s page makes it.
      {"pixla100.ppd", "PixSize=page media=iso_a4_210x297mm PixDither=ordered", "-p la100 -s page --paper=a4 -d ordered"},
      {"pixeps9.ppd", "PixSize=page", "-p epson -s page --paper=letter"},
  };
  // Each case runs the same picture through both programs: pixprint with its own options, the
  // filter with the matching PPD and job options.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.ppd) + " " + c.options);
    const std::string want = Pixprint(std::string(c.pixprint) + " " + Quote(kPicture));
    // Guards the comparison below: if pixprint failed and wrote nothing, an equally silent filter
    // would seem right.
    ASSERT_GT(want.size(), 1000u);
    // The arguments are job, user, title, copies, options and file. The options are quoted into
    // one word, since a case may hold several with blanks between.
    const FilterRun run = Filter(c.ppd, "7 alice title 1 " + Quote(c.options) + " " + Quote(kPicture));
    EXPECT_EQ(run.status, 0) << run.err;
    // Compared inside EXPECT_TRUE so that a difference reports two sizes instead of dumping two
    // binary streams.
    EXPECT_TRUE(run.out == want) << "the filter wrote " << run.out.size() << " bytes, pixprint "
                                 << want.size();
    // The whole of standard error is compared, so an extra warning fails too. The PAGE: line gives
    // the page number, then the copies.
    EXPECT_EQ(run.err, "INFO: Converting the picture\nINFO: Printing\nPAGE: 1 1\n");
  }
}

// Five arguments and no sixth make the filter read standard input. The '' holds the place of the
// empty options; without it there would be only four arguments, which is the usage error tested
// below.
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
  // Half the file keeps the PNG signature, so the picture is recognised and then fails while it is
  // being read.
  std::ofstream(truncated, std::ios::binary) << whole.substr(0, whole.size() / 2);
  const std::string missing = (dir_ / "missing.png").string();
  const struct {
    const char* ppd;
    std::string args;
    std::string error;
  } cases[] = {
      {"pixla50.ppd", "7 alice title 1 PixSize=Huge " + Quote(kPicture),
       "ERROR: PixSize: 'Huge' is not small, large or page\n"},
      {"pixla50.ppd", "7 alice title 1 '' " + Quote(missing),
       "ERROR: picture " + missing + ": No such file or directory\n"},
      {"pixla50.ppd", "7 alice title 1 '' " + Quote(dir_.string()),
       "ERROR: picture " + dir_.string() + ": "},
      {"pixla50.ppd", "7 alice title 1 '' " + Quote(truncated), "ERROR: picture " + truncated + ": "},
      {"pixla50.ppd", "7 alice title 0 '' " + Quote(kPicture),
       "ERROR: copies: '0' is not a number from 1 to 9999\n"},
      {"pixla50.ppd", "7 alice title 10000 '' " + Quote(kPicture),
       "ERROR: copies: '10000' is not a number from 1 to 9999\n"},
      {"pixla50.ppd", "7 alice title 1", "ERROR: usage: imagetopixprint job-id user title copies options [file]\n"},
  };
  // Errors that end in a newline are checked to the end of the line. Those that end in ": " are
  // checked only up to the cause, whose wording this test leaves open.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const FilterRun run = Filter(c.ppd, c.args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    // Starts at the last "ERROR: ", as INFO: lines may come before it. When there is none it takes
    // the whole text, which then fails the comparison and is shown.
    const std::string last_line = run.err.substr(run.err.rfind("ERROR: ") == std::string::npos
                                                     ? 0 : run.err.rfind("ERROR: "));
    EXPECT_EQ(last_line.substr(0, c.error.size()), c.error) << run.err;
    // CUPS counts printed pages from PAGE: lines, so a refused job must not write one.
    EXPECT_EQ(run.err.find("PAGE:"), std::string::npos) << run.err;
  }
  // A PPD that cannot be read.
  const FilterRun run = Filter("missing.ppd", "7 alice title 1 '' " + Quote(kPicture));
  EXPECT_EQ(run.status, 1);
  // The exact match also shows that the PPD is read before the conversion starts: no INFO: line
  // comes first.
  EXPECT_EQ(run.err, "ERROR: cannot read the PPD file " + PpdPath("missing.ppd") +
                        ": No such file or directory\n");
}

TEST_F(FilterTest, APpdThatCannotBeReadWholeIsOneErrorLine) {
  const std::string tmp = fs::temp_directory_path().string();
  const struct {
    std::string ppd, error;
  } cases[] = {
      {tmp, "ERROR: cannot read the PPD file " + tmp + ": Is a directory\n"},
      {"/proc/self/mem", "ERROR: cannot read the PPD file /proc/self/mem: Input/output error\n"},
      {"/dev/zero", "ERROR: cannot read the PPD file /dev/zero: larger than 1 MB\n"},
  };
  // Run without Filter(), which would put the PPD directory before these absolute paths. All three
  // can be opened and go wrong only in the reading: a directory and an unmapped address fail at
  // the first read, and /dev/zero never ends.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ppd);
    // Held to 1 GB, so that a filter reading without a limit fails here instead of filling
    // memory (not under the sanitizer, whose run-time takes terabytes of address space).
    const std::string out = (dir_ / "out").string(), err = (dir_ / "err").string();
    // `ulimit -v` counts in kilobytes and binds the shell that runs it and what that shell starts,
    // so it must come first in the same command.
    const std::string limit = testing::kUnderAddressSanitizer ? "" : "ulimit -v 1000000; ";
    const int status = std::system((limit + "PPD=" + Quote(c.ppd) + " " +
                                    Quote(PIXSPOOL_FILTER) + " 7 alice title 1 '' " +
                                    Quote(kPicture) + " >" + Quote(out) + " 2>" + Quote(err))
                                       .c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "status " << status;
    EXPECT_EQ(ReadFile(err), c.error);
    EXPECT_EQ(ReadFile(out), "");
  }
}

TEST_F(FilterTest, TakesUpToNineThousandNineHundredNinetyNineCopiesWithBlanksAround) {
  const std::string one = Pixprint("--printer la50 " + Quote(kPicture));
  // The inner single quotes keep the blanks in the argument; unquoted, the shell would drop them
  // and nothing would be tested.
  for (const char* copies : {" 2", "2 ", " 2 "}) {
    SCOPED_TRACE(std::string("'") + copies + "'");
    const FilterRun run = Filter("pixla50.ppd", std::string("7 alice title '") + copies + "' '' " +
                                                    Quote(kPicture));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.out == one + one) << run.out.size() << " bytes, one copy " << one.size();
  }
  // The largest number accepted; 10000 is refused in the error cases above. The streams go to
  // /dev/null instead of filling a file, so the PAGE: line is what shows the count.
  const FilterRun run = Filter("pixla50.ppd", "7 alice title 9999 '' " + Quote(kPicture),
                               "</dev/null >/dev/null");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("PAGE: 1 9999\n"), std::string::npos) << run.err;
}

TEST_F(FilterTest, AnErrorLineIsShortAndShowsControlCharactersEscaped) {
  const std::string value = "\x1b[2J\x07" + std::string(100000, 'x');
  const FilterRun run = Filter("pixla50.ppd", "7 alice title 1 " + Quote("PixSize=" + value) + " " +
                                                  Quote(kPicture));
  EXPECT_EQ(run.status, 1);
  // The 29 characters end with the first x: 17 up to the opening quote, 4 for the escaped ESC, 3
  // for "[2J", 4 for the escaped BEL and 1 for the x. This must be an ASSERT, because the substr()
  // further down throws when the text is shorter than 4.
  ASSERT_EQ(run.err.substr(0, 29), "ERROR: PixSize: '\\x1b[2J\\x07x") << run.err.substr(0, 80);
  // 300 characters and the newline, though the value alone has over 100000.
  EXPECT_LE(run.err.size(), 301u);
  EXPECT_EQ(run.err.substr(run.err.size() - 4), "...\n");
  EXPECT_EQ(run.err.find('\x1b'), std::string::npos);
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1);
}

TEST_F(FilterTest, AFailedWriteOfTheStreamIsAnError) {
  // The later redirection wins: standard output is the full device.
  const FilterRun run =
      Filter("pixla50.ppd", "7 alice title 1 '' " + Quote(kPicture), "</dev/null >/dev/full");
  EXPECT_EQ(run.status, 1);
  // /dev/full refuses every write as a full disk would. The error comes after "Printing", and no
  // PAGE: line follows, since the copy was not delivered.
  EXPECT_EQ(run.err, "INFO: Converting the picture\nINFO: Printing\n"
                     "ERROR: cannot write the printer stream: No space left on device\n");
}

TEST_F(FilterTest, RunningOutOfMemoryIsAnErrorLineNeverAnAbort) {
  if (testing::kUnderAddressSanitizer) GTEST_SKIP() << "address space limits do not apply under the sanitizer";
  // It starts when its usage error comes out.
  const std::string filter = "env -u PPD " + Quote(PIXSPOOL_FILTER);
  const std::vector<testing::LimitedRun> runs = testing::RunUnderMemoryLimits(
      dir_, filter + " 2>&1 | grep -q '^ERROR: usage'",
      // Dithered: a palette that fits is kept as it is, in too little memory to run out of.
      "exec " + filter + " 7 alice title 1 PixDither=floyd-steinberg " + Quote(kPicture),
      2000, 500, 40000);
  // Gathered over all the limits: the range must reach both sides of the filter's need, or the
  // test would pass without having seen the failure, or the success, it is about.
  bool out_of_memory = false, printed = false;
  for (const testing::LimitedRun& run : runs) {
    SCOPED_TRACE(std::to_string(run.kilobytes) + " KB: " + run.last_error_line);
    // An abort or a crash would give another status, so each limit must end either in a print or
    // in an orderly error.
    EXPECT_TRUE(run.status == 0 || run.status == 1) << run.status;
    if (run.status == 1) {
      EXPECT_EQ(run.last_error_line.substr(0, 7), "ERROR: ");
    }
    out_of_memory |= run.last_error_line == "ERROR: out of memory";
    printed |= run.status == 0;
  }
  EXPECT_TRUE(printed);
  EXPECT_TRUE(out_of_memory) << "no limit was too small for the conversion";
}

}  // namespace
}  // namespace pixspool
