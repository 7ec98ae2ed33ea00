// pixprint's command line: the options read directly (later ones over earlier ones, the inputs,
// the colour digits, a fresh scan each time), and the built program's bad options, help and
// version.
#include "pixprint/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pixprint_support.h"

namespace pixspool::testing {
namespace {

using pixprint::CommandLine;

// Tests the command line at two levels. Parse builds an argument vector and calls ParseCommandLine
// in this process, so that the tests can look at the resulting settings, action and inputs
// directly. The tests on PixprintRunTest start the built program instead and check what a user
// sees: the exit status, the one error line with its hint, and the help and version texts. The
// argument strings live only until Parse returns.
CommandLine Parse(std::vector<std::string> args) {
  std::vector<std::string> words = {"pixprint"};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers are taken only once words is complete, since adding a word could move the strings
  // and leave earlier pointers dangling.
  for (std::string& word : words) argv.push_back(word.data());
  // As in a real argv, a null pointer follows the last argument and is not included in the count
  // passed on.
  argv.push_back(nullptr);
  return pixprint::ParseCommandLine(static_cast<int>(words.size()), argv.data());
}

// The colours of a selection as hexadecimal digits, "" for none.
std::string Colours(const bool (&selection)[16]) {
  std::string digits;
  // Digits come out in ascending order whatever order they were given in, so colours 10 and 1 read
  // "1A".
  for (int i = 0; i < 16; ++i)
    if (selection[i]) digits += "0123456789ABCDEF"[i];
  return digits;
}

TEST(ParseCommandLineTest, WithoutOptionsTheDefaults) {
  const CommandLine line = Parse({});
  EXPECT_EQ(line.action, CommandLine::Action::kConvert);
  EXPECT_EQ(line.input, "");
  EXPECT_TRUE(line.inputs.empty());
  EXPECT_EQ(line.output, "");
  EXPECT_FALSE(line.paper_given);
  EXPECT_EQ(line.settings.plan.protocol, printer_language::Protocol::kSixelLa50);
  EXPECT_TRUE(line.settings.plan.small_size);
  EXPECT_TRUE(line.settings.plan.high_resolution);
  EXPECT_FALSE(line.settings.plan.negative);
  EXPECT_FALSE(line.settings.page);
  // Colour 0 is left out of the default selection; the other fifteen are in it.
  EXPECT_EQ(Colours(line.settings.plan.colour_selection), "123456789ABCDEF");
}

TEST(ParseCommandLineTest, EveryOptionInBothFormsAndTheLaterOneWins) {
  // Settings are given twice with different values, mixing short options, long ones with a
  // separate word and long ones with an equals sign, so a value that was kept from the first
  // mention would show.
  const CommandLine line =
      Parse({"-p", "epson", "--printer=la100", "-s", "large", "--size", "page", "-r", "high",
             "--resolution=medium", "-c", "0", "--colours=1aF", "-n", "--paper", "a4", "-o", "first",
             "--output=out.six", "one.png", "two.png"});
  // Stops here with the parser's reason if the line was refused, as the checks below would then
  // say little.
  ASSERT_EQ(line.action, CommandLine::Action::kConvert) << line.status.cause;
  EXPECT_EQ(line.settings.plan.protocol, printer_language::Protocol::kSixelLa100);
  EXPECT_TRUE(line.settings.page);
  EXPECT_FALSE(line.settings.plan.small_size);
  EXPECT_FALSE(line.settings.plan.high_resolution);
  EXPECT_EQ(Colours(line.settings.plan.colour_selection), "1AF") << "the later digits replace the earlier";
  EXPECT_TRUE(line.settings.plan.negative);
  EXPECT_TRUE(line.paper_given);
  EXPECT_EQ(line.settings.paper, printer_language::Paper::kA4);
  EXPECT_EQ(line.output, "out.six");
  EXPECT_EQ(line.inputs, (std::vector<std::string>{"one.png", "two.png"}));
  // With several inputs, input is the first of them and inputs holds them all in the order given.
  EXPECT_EQ(line.input, "one.png");
}

TEST(ParseCommandLineTest, EachReadIsAFreshScan) {
  // A second read in the same process starts again at the first argument.
  ASSERT_EQ(Parse({"-p", "epson", "in.png"}).input, "in.png");
  const CommandLine again = Parse({"-r", "medium", "other.png"});
  EXPECT_EQ(again.action, CommandLine::Action::kConvert) << again.status.cause;
  EXPECT_EQ(again.input, "other.png");
  EXPECT_EQ(again.settings.plan.protocol, printer_language::Protocol::kSixelLa50)
      << "nothing kept from the last read";
  EXPECT_FALSE(again.settings.plan.high_resolution);
}

TEST(ParseCommandLineTest, RenderHelpAndVersionAsActions) {
  // A lone "-" is taken as an input name and not as an option.
  const CommandLine render = Parse({"--render", "-p", "epson-uncorrected", "-o", "page.png", "-"});
  EXPECT_EQ(render.action, CommandLine::Action::kRender) << render.status.cause;
  EXPECT_EQ(render.settings.plan.protocol, printer_language::Protocol::kEpsonUncorrected);
  EXPECT_EQ(render.input, "-");
  EXPECT_EQ(render.output, "page.png");
  // Help and version win over what would be refused after the options.
  EXPECT_EQ(Parse({"a.png", "b.png", "-h"}).action, CommandLine::Action::kHelp);
  // -n beside --render is refused on its own, yet --version still decides the action, so that
  // check must come after help and version are dealt with.
  EXPECT_EQ(Parse({"--render", "-n", "--version"}).action, CommandLine::Action::kVersion);
  // With both on the line, the -h that comes first is the one acted on.
  EXPECT_EQ(Parse({"-h", "--version"}).action, CommandLine::Action::kHelp);
}

TEST(ParseColoursTest, HexadecimalDigitsOnlyAndNothingChangedByARefusal) {
  const struct {
    const char* value;
    bool taken;
    const char* colours;  // the selection after it, from "5"
  } cases[] = {
      {"0", true, "0"},
      {"12acd", true, "12ACD"},
      {"12ACD", true, "12ACD"},
      {"FF0f", true, "0F"},
      {"0123456789abcdef", true, "0123456789ABCDEF"},
      {"", false, "5"},
      {"12G", false, "5"},
      {" 1", false, "5"},
      {"1,2", false, "5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    bool selection[16] = {};
    // Colour 5 is set beforehand to tell the outcomes apart: an accepted value replaces the
    // selection, so "0" leaves only 0, and a refused one leaves 5 alone. "12G" has two good digits
    // before the bad one, so the selection must not be touched until the whole value has been
    // checked.
    selection[5] = true;
    // Repeated digits and either case are accepted: "FF0f" selects 0 and 15, read back as "0F".
    EXPECT_EQ(conversion::ParseColours(c.value, selection), c.taken);
    EXPECT_EQ(Colours(selection), c.colours);
  }
}

using OptionsTest = PixprintRunTest;

// Status 2 marks a bad command line, apart from the status 1 of a run that fails on its files or
// devices.
TEST_F(OptionsTest, BadOptionsEndWithStatus2AndOneLine) {
  const std::string hint = " (see pixprint --help)\n";
  struct Case {
    std::vector<std::string> args;
    std::string line;  // without "pixprint: " and the hint
  } cases[] = {
      {{"--frobnicate"}, "unknown option '--frobnicate'"},
      {{"-x"}, "unknown option '-x'"},
      {{"--negative=yes"}, "option '--negative' takes no value"},
      {{"-o"}, "option '-o' needs a value"},
      {{"--printer"}, "option '--printer' needs a value"},
      {{"-p", "la75"}, "-p: 'la75' is not la50, la100, epson or epson-uncorrected"},
      {{"--size=huge"}, "--size: 'huge' is not small, large or page"},
      {{"-s", "page", "--paper=a5"}, "--paper: 'a5' is not letter, a4 or legal"},
      {{"--paper=a4"}, "--paper applies to -s page and to text only, and standard input is not text"},
      {{"-s", "large", "--paper=a4"}, "--paper applies to -s page and to text only"},
      {{"--pitch=12", "picture.png"}, "--pitch, --lpi and --long-lines apply to text only, and picture.png is not text"},
      {{"--pitch=11"}, "--pitch: '11' is not 10, 12, 16.5 or 17"},
      {{"--pitch=17"}, "--pitch: this printer's pitches are 10, 12 or 16.5 characters an inch"},
      {{"-p", "epson", "--pitch=16.5"}, "--pitch: this printer's pitches are 10, 12 or 17 characters an inch"},
      {{"--lpi=7"}, "--lpi: '7' is not 6 or 8"},
      {{"--long-lines=fold"}, "--long-lines: 'fold' is not wrap or cut"},
      {{"--text", "-r", "medium"}, "--text, --pitch, --lpi and --long-lines take no picture option (-s, -r, -c, -n, -d, -f)"},
      {{"--render", "--lpi=8"}, "--render takes only --printer and --output"},
      {{"-r", "low"}, "-r: 'low' is not high or medium"},
      {{"-c", "12G"}, "-c: '12G' is not hexadecimal colour digits"},
      {{"--colours="}, "--colours: '' is not hexadecimal colour digits"},
      {{"-d", "random"}, "-d: 'random' is not auto, none, floyd-steinberg or ordered"},
      {{"--fit", "crop"}, "--fit: 'crop' is not fit, fill or stretch"},
      {{"a.png", "b.png"}, "more than one input file ('b.png'); only -s page takes several"},
      {{"--render", "-s", "large"}, "--render takes only --printer and --output"},
  };
  for (const Case& c : cases) {
    const ToolRun run = Run(c.args);
    EXPECT_EQ(run.status, 2) << c.line;
    // The message names the option in the form it was typed, -p or --size, and quotes the refused
    // value, so both forms appear among the cases.
    EXPECT_EQ(run.err, "pixprint: " + c.line + hint);
    EXPECT_EQ(run.out, "");
  }
  // No refused command line may have created a file, so the fixture's picture is still alone in
  // the directory.
  EXPECT_EQ(Files(), std::vector<std::string>{"picture.png"});
}

TEST_F(OptionsTest, HelpAndVersion) {
  for (const char* option : {"-h", "--help", "--fit=nonsense", "-V"}) {
    const ToolRun run = Run({option, "-h"});
    // Each option is followed by -h. The unknown value of --fit is refused as soon as it is read,
    // before -h is reached, so it ends with 2, while the checks made after all the options give
    // way to help.
    EXPECT_EQ(run.status, std::string(option) == "--fit=nonsense" ? 2 : 0) << option;
  }
  const ToolRun help = Run({"--help"});
  // The usage line must be the very start of the output, since the search can match only at
  // position 0.
  EXPECT_EQ(help.out.rfind("Usage: pixprint [OPTION]... [PICTURE]\n", 0), 0u) << help.out;
  for (const char* option : {"--output", "--printer", "--size", "--resolution", "--colours",
                             "--negative", "--dither", "--fit", "--paper", "--text", "--pitch", "--lpi",
                             "--long-lines", "--render", "--version"})
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  // Help that was asked for goes to standard output, leaving standard error empty.
  EXPECT_EQ(help.err, "");
  const ToolRun version = Run({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("pixprint ", 0), 0u);
  EXPECT_EQ(version.out.back(), '\n');
}

}  // namespace
}  // namespace pixspool::testing
