// The help as the built program writes it: every line exactly, then the closing lines and normal
// video, with the terminal put back.
#include <gtest/gtest.h>

#include <string>

#include "support/pseudo_terminal.h"

namespace pixspool::testing {
namespace {

// Runs the program once with -h and compares what it wrote to standard output with this table, in
// two parts. The table holds the lines without their ends; the test adds CR LF to each and takes
// the joined text as the required beginning of the output. Whatever follows is checked only by its
// number of line ends and its last bytes, so the wording there may change without failing here.
// Spaces count, including the one after "large", and an empty entry stands for a blank line.
const char* const kHelpLines[] = {
    "PIXSPOOL [-r [{1|2}]] [-s [{s|l}]] [-f [<filespec>]]",
    "         [-e [i]] [-n] [-l] [-d [nn]] [-h]",
    "",
    "PIXSPOOL V4.2 prints out DEC Rainbow graphics memory contents",
    "to a DEC- or Epson-compatible printer, or to a disk file.",
    "Any subset of colours may be specified for printing as black.",
    "",
    "    -r sets the resolution   :         1 = medium",
    "                                       2 = high (default)",
    "",
    "    -s sets the size         :         s = small (default)",
    "                                       l = large ",
    "",
    "    -f sets the output file  :         PRN = printer (default)",
    "                                       <filespec> = named file (w/pathname)",
    "",
    "    -e outputs Epson format  :         i = ignore correction",
    "",
    "    -n gives a \"negative\" printout",
    "",
    "    -l corrects the aspect ratio for LA100 output",
    "",
    "    -dnn shows the picture   :         nn = display time (secs)",
    "",
    "    -h gives this help",
    "",
    "    -g starts the program immediately without pressing <DO>",
    "",
    "",
    "The default is to print out all colours except colour number 0,",
    "the usual background colour.  If the environment variable",
    "PIXSHADE exists, it is used to set the colours to be printed",
    "as black.   For example, entering",
    "",
    "                 SET PIXSHADE=12ACD",
    "",
    "prints colours 1, 2, 10, 12, 13 in black.  Colours are in hex",
    "notation and are 0-3 for high resolution and 0-F for medium",
    "resolution.  Note that the default is equivalent to",
    "",
    "                 SET PIXSHADE=123456789ABCDEF",
    "",
    "Note also that, if -n were invoked on the command line, the default",
    "colour settings could be obtained using",
    "",
    "                 SET PIXSHADE=0",
    "",
    "____________________________________________________________",
    "",
    "",
};

TEST(Program, HelpTextExactly) {
  TerminalLaunch launch;
  launch.args = {"-h"};
  // Standard output goes to a pipe, so the help is read from run.out.
  launch.stdout_to = TerminalLaunch::kPipe;
  TerminalRun run = RunOnTerminal(launch);
  EXPECT_EQ(0, run.status);
  std::string expected;
  // The std::string is needed because two C strings cannot be joined with +. An empty entry adds
  // just the two bytes CR LF.
  for (const char* line : kHelpLines) expected += std::string(line) + "\r\n";
  // Must stop the test on failure: with shorter output, the substr from expected.size() below
  // would throw std::out_of_range.
  ASSERT_GE(run.out.size(), expected.size());
  EXPECT_EQ(expected, run.out.substr(0, expected.size()));
  // Then the seven closing lines, and normal video.
  std::string rest = run.out.substr(expected.size());
  int lines = 0;
  // Counts line ends, stepping over both bytes of each match: in "a\r\nb\r\n" the matches are at 1
  // and 4, giving 2. Text after the last CR LF adds nothing.
  for (size_t at = rest.find("\r\n"); at != std::string::npos; at = rest.find("\r\n", at + 2)) ++lines;
  EXPECT_EQ(7, lines) << rest;
  // The reset sequence must come straight after the last line end, with nothing behind it.
  EXPECT_TRUE(EndsWith(rest, "\r\n\x1b[0m")) << rest;
  EXPECT_TRUE(run.terminal_put_back);
  EXPECT_EQ("", run.err);
}

}  // namespace
}  // namespace pixspool::testing
