// The settings from the command line and PIXSHADE.
#include "run/settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/command_tail.h"
#include "support/fakes.h"

namespace pixspool::testing {
namespace {

// Checks how command-line options and the PIXSHADE variable turn into dump settings. The option
// cases pair a command tail with a function that edits a default record into the expected one, and
// ExpectSame compares that with what ParseOptions filled in. Lower-level tests call
// ConvertPreviewTime and SplitCommandLine directly, so a failure there points at number conversion
// or splitting, not at an option's meaning. The colour tests set a fake environment, let
// ReadColourSelection fill a 16-entry table and compare it as a string of hexadecimal digits.
struct OptionCase {
  const char* tail;
  // What differs from the defaults.
  void (*expect)(console::DumpSettingsRecord&);
};

// Compares field by field with EXPECT, so one bad case reports each differing field. A field added
// to DumpSettingsRecord goes unchecked by the option cases until it is added here as well.
void ExpectSame(const console::DumpSettingsRecord& want, const console::DumpSettingsRecord& got,
                const char* tail) {
  SCOPED_TRACE(std::string("command tail: \"") + tail + "\"");
  EXPECT_EQ(want.ShowHelp, got.ShowHelp);
  EXPECT_EQ(want.HighResolution, got.HighResolution);
  EXPECT_EQ(want.SmallSize, got.SmallSize);
  EXPECT_EQ(want.ToPrinter, got.ToPrinter);
  EXPECT_EQ(want.OutputName, got.OutputName);
  EXPECT_EQ(want.Preview, got.Preview);
  EXPECT_EQ(want.Negative, got.Negative);
  EXPECT_EQ(want.SixelProtocol, got.SixelProtocol);
  EXPECT_EQ(want.StartImmediately, got.StartImmediately);
  EXPECT_EQ(want.EpsonCorrected, got.EpsonCorrected);
  EXPECT_EQ(want.La100Aspect, got.La100Aspect);
  // Compared even when Preview is off, so "-d5 -d0" must also bring the time back to its default.
  EXPECT_EQ(want.PreviewMillis, got.PreviewMillis);
}

// Each expectation names only departures from the defaults, so an empty one means the tail changes
// nothing. In the last two rows, twenty -q options push -n to place 21, where it is lost, while
// nineteen leave it place 20.
const OptionCase kOptionCases[] = {
    {"", [](console::DumpSettingsRecord&) {}},
    {"-d", [](console::DumpSettingsRecord& s) { s.Preview = true; }},
    {"-d0", [](console::DumpSettingsRecord&) {}},
    {"-d5 -d0", [](console::DumpSettingsRecord&) {}},
    {"-d30",
     [](console::DumpSettingsRecord& s) {
       // 30 seconds still passes, while 31 is among the refused times below.
       s.Preview = true;
       s.PreviewMillis = 30000;
     }},
    {"-d 1 2",
     [](console::DumpSettingsRecord& s) {
       // Blanks inside an argument vanish, so "1 2" reads as 12 seconds, or 12000 ms.
       s.Preview = true;
       s.PreviewMillis = 12000;
     }},
    // The sign '-' opens an option of its own.
    {"-d-1", [](console::DumpSettingsRecord& s) { s.Preview = true; }},
    {"-d+7",
     [](console::DumpSettingsRecord& s) {
       s.Preview = true;
       s.PreviewMillis = 7000;
     }},
    {"-d$1E",
     [](console::DumpSettingsRecord& s) {
       // A leading $ marks hexadecimal: 1E is 16 + 14 = 30 seconds.
       s.Preview = true;
       s.PreviewMillis = 30000;
     }},
    {"-D3",
     [](console::DumpSettingsRecord& s) {
       s.Preview = true;
       s.PreviewMillis = 3000;
     }},
    // Only ten characters are converted: this reads as 0.
    {"-d00000000005", [](console::DumpSettingsRecord&) {}},
    {"-fout.six",
     [](console::DumpSettingsRecord& s) {
       s.OutputName = "OUT.SIX";
       s.ToPrinter = false;
     }},
    {"-f c:\\pics\\my pic.six",
     [](console::DumpSettingsRecord& s) {
       // The blank in the name is dropped and the letters become capitals, so "my pic.six" ends as
       // MYPIC.SIX.
       s.OutputName = "C:\\PICS\\MYPIC.SIX";
       s.ToPrinter = false;
     }},
    {"-fprn", [](console::DumpSettingsRecord&) {}},
    {"-fout.six -f", [](console::DumpSettingsRecord&) {}},
    {"-fprn.six",
     [](console::DumpSettingsRecord& s) {
       // With an extension the name is a file, whereas plain "prn" above keeps the printer.
       s.OutputName = "PRN.SIX";
       s.ToPrinter = false;
     }},
    // A '-' in a name cuts it: "x" is an unknown letter.
    {"-fmy-x.six",
     [](console::DumpSettingsRecord& s) {
       s.OutputName = "MY";
       s.ToPrinter = false;
     }},
    {"-fä.six",
     [](console::DumpSettingsRecord& s) {
       // The capitals apply to the ASCII letters; ä passes through unchanged.
       s.OutputName = "ä.SIX";
       s.ToPrinter = false;
     }},
    {"-e", [](console::DumpSettingsRecord& s) { s.SixelProtocol = false; }},
    {"-ei",
     [](console::DumpSettingsRecord& s) {
       s.SixelProtocol = false;
       s.EpsonCorrected = false;
     }},
    {"-EI",
     [](console::DumpSettingsRecord& s) {
       s.SixelProtocol = false;
       s.EpsonCorrected = false;
     }},
    {"-ei -e",
     [](console::DumpSettingsRecord& s) {
       // A bare -e keeps the correction as the earlier -ei left it. In the next case -ex, with an
       // argument other than i, puts it back to the default.
       s.SixelProtocol = false;
       s.EpsonCorrected = false;
     }},
    {"-ei -ex", [](console::DumpSettingsRecord& s) { s.SixelProtocol = false; }},
    {"-e -l", [](console::DumpSettingsRecord& s) { s.La100Aspect = true; }},
    {"-l -e",
     [](console::DumpSettingsRecord& s) {
       // Order matters here: in "-e -l" above, -l returns the protocol to its default, while -e
       // after -l changes the protocol and leaves the aspect set.
       s.La100Aspect = true;
       s.SixelProtocol = false;
     }},
    {"-g", [](console::DumpSettingsRecord& s) { s.StartImmediately = true; }},
    {"-gnow", [](console::DumpSettingsRecord& s) { s.StartImmediately = true; }},
    {"-h", [](console::DumpSettingsRecord& s) { s.ShowHelp = true; }},
    {"-n", [](console::DumpSettingsRecord& s) { s.Negative = true; }},
    {"-r1", [](console::DumpSettingsRecord& s) { s.HighResolution = false; }},
    {"-r 1", [](console::DumpSettingsRecord& s) { s.HighResolution = false; }},
    {"-r12", [](console::DumpSettingsRecord& s) { s.HighResolution = false; }},
    {"-r1 -r", [](console::DumpSettingsRecord&) {}},
    {"-r2", [](console::DumpSettingsRecord&) {}},
    {"-R1", [](console::DumpSettingsRecord& s) { s.HighResolution = false; }},
    {"-sl", [](console::DumpSettingsRecord& s) { s.SmallSize = false; }},
    {"-sL", [](console::DumpSettingsRecord& s) { s.SmallSize = false; }},
    {"-sl -sx", [](console::DumpSettingsRecord&) {}},
    {"-sl -s", [](console::DumpSettingsRecord&) {}},
    {"xyz -r1", [](console::DumpSettingsRecord& s) { s.HighResolution = false; }},
    {"--r1", [](console::DumpSettingsRecord& s) { s.HighResolution = false; }},
    {"-n -", [](console::DumpSettingsRecord& s) { s.Negative = true; }},
    {"-q -z9 -n", [](console::DumpSettingsRecord& s) { s.Negative = true; }},
    // A tab is no blank: "\t1" is the argument, its first character is not '1'.
    {"-r\t1", [](console::DumpSettingsRecord&) {}},
    // The 80-character cut counts blanks: -n begins after it.
    {"-g                                                                             -n",
     [](console::DumpSettingsRecord& s) { s.StartImmediately = true; }},
    {"-g                                                                            -n",
     [](console::DumpSettingsRecord& s) {
       // One blank fewer than in the case above, and -n is read.
       s.StartImmediately = true;
       s.Negative = true;
     }},
    // Options after the 20th are dropped.
    {"-q-q-q-q-q-q-q-q-q-q-q-q-q-q-q-q-q-q-q-q-n", [](console::DumpSettingsRecord&) {}},
    {"-q-q-q-q-q-q-q-q-q-q-q-q-q-q-q-q-q-q-q-n",
     [](console::DumpSettingsRecord& s) { s.Negative = true; }},
};

TEST(ParseOptions, CommandLinesGiveTheirSettings) {
  // One record serves all the cases, so ParseOptions has to reset it on each call; otherwise
  // settings would leak from one tail into the next.
  console::DumpSettingsRecord DumpSettings;
  for (const OptionCase& c : kOptionCases) {
    // Leftovers of the previous case must not survive.
    DumpSettings.Negative = !DumpSettings.Negative;
    EXPECT_TRUE(run::ParseOptions(c.tail, DumpSettings)) << c.tail;
    console::DumpSettingsRecord want;
    c.expect(want);
    ExpectSame(want, DumpSettings, c.tail);
  }
}

// The run then takes its invalid-time end (tested with the run sequence).
TEST(ParseOptions, InvalidPreviewTimesAreRefused) {
  // Splitting comes first, so "-d+-1" yields "d+" and "1" and fails on the lone sign. "$1F"
  // converts to 31 and fails on range. In "-d31 -d5" the valid later time does not rescue the bad
  // one.
  const char* kInvalid[] = {"-d31", "-dx", "-d99999", "-d+-1", "-d$", "-d$1F", "-d1.5",
                            "-h -d31", "-d31 -d5", "-d+", "-d0x1"};
  for (const char* tail : kInvalid) {
    console::DumpSettingsRecord settings;
    EXPECT_FALSE(run::ParseOptions(tail, settings)) << tail;
  }
}

// Conversion alone is tested, without the range: 31 and -30 succeed here, and refusing 31 is left
// to ParseOptions.
TEST(ConvertPreviewTime, SignsHexadecimalAndTheTenCharacterCut) {
  struct Case {
    const char* text;
    bool ok;
    long value;
  };
  // The cut makes "00000000312" read as "0000000031", which is 31, and hides the bad x in
  // "0000000000x" because it is the eleventh character. The two largest values need a long wider
  // than 32 bits.
  const Case kCases[] = {
      {"0", true, 0},          {"30", true, 30},          {"+30", true, 30},
      {"-30", true, -30},      {"$1e", true, 30},         {"$1E", true, 30},
      {"-$1f", true, -31},     {"+$0", true, 0},          {"0000000031", true, 31},
      {"00000000312", true, 31}, {"9999999999", true, 9999999999L},
      {"$FFFFFFFFF", true, 0xFFFFFFFFFL},
      {"", false, 0},          {"+", false, 0},           {"$", false, 0},
      {"-$", false, 0},        {"$g", false, 0},          {"1a", false, 0},
      {"$-1", false, 0},       {"++1", false, 0},         {"1 ", false, 0},
      {"1+", false, 0},        {"0000000000x", true, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    // No case expects this value, so a conversion that reports success without storing a result is
    // caught.
    long value = -12345;
    EXPECT_EQ(c.ok, run::ConvertPreviewTime(c.text, value));
    // After a failed conversion the content of value is left open.
    if (c.ok) {
      EXPECT_EQ(c.value, value);
    }
  }
}

TEST(SplitCommandLine, OptionsWithoutTheirDashes) {
  run::OptionListRecord list;
  int count = -1;
  // Text before the first dash is dropped and each dash starts an entry: "a b" closes up to "ab",
  // the double dash gives an empty entry between c and d, and the final dash gives another.
  run::SplitCommandLine("junk -a b-c--d -", list, count);
  // ASSERT stops the test here, so the entries are not read when the count is wrong.
  ASSERT_EQ(5, count);
  EXPECT_EQ("ab", list.Options[0]);
  EXPECT_EQ("c", list.Options[1]);
  EXPECT_EQ("", list.Options[2]);
  EXPECT_EQ("d", list.Options[3]);
  EXPECT_EQ("", list.Options[4]);

  // The same list and count are reused, so the count has to fall from 5 to 0.
  run::SplitCommandLine("no dash here", list, count);
  EXPECT_EQ(0, count);
}

class ColourSelectionTest : public ::testing::Test {
 protected:
  FakeEnvironment environment_;
  // Returns the selected colours as digits in ascending order, whatever their order in PIXSHADE:
  // "fF0" comes back as "0F".
  std::string Selected() {
    bool table[16];
    // Starting with all colours selected shows that ReadColourSelection clears the ones not
    // chosen.
    for (bool& b : table) b = true;
    run::ReadColourSelection(environment_, table);
    std::string s;
    for (int i = 0; i < 16; ++i)
      if (table[i]) s += "0123456789ABCDEF"[i];
    return s;
  }
};

TEST_F(ColourSelectionTest, FromPixshade) {
  struct Case {
    const char* value;  // nullptr: not set
    const char* colours;
  };
  // Unset and empty both select every colour but 0. A value with no hexadecimal digit, such as
  // "xyz", selects none instead of falling back to that default. Repeats and separators have no
  // effect.
  const Case kCases[] = {
      {nullptr, "123456789ABCDEF"}, {"", "123456789ABCDEF"}, {"12ACD", "12ACD"},
      {"12acd", "12ACD"},           {"xyz", ""},             {"0", "0"},
      {"3 3,3", "3"},               {"fF0", "0F"},           {"0123456789abcdefABCDEF", "0123456789ABCDEF"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.value ? c.value : "(unset)");
    if (c.value)
      environment_.Set("PIXSHADE", c.value);
    else
      environment_.Unset("PIXSHADE");
    EXPECT_EQ(c.colours, Selected());
  }
}

TEST_F(ColourSelectionTest, OnlyTheFirst255CharactersCount) {
  // The 5 is character 256 here and is ignored; with 254 fillers below it is character 255 and
  // counts.
  environment_.Set("PIXSHADE", std::string(255, 'x') + "5");
  EXPECT_EQ("", Selected());
  environment_.Set("PIXSHADE", std::string(254, 'x') + "5");
  EXPECT_EQ("5", Selected());
}

TEST_F(ColourSelectionTest, TheNameIsExact) {
  // The lower-case name is not consulted, so the result is the one for an unset PIXSHADE, not "1".
  environment_.Set("pixshade", "1");
  EXPECT_EQ("123456789ABCDEF", Selected());
}

}  // namespace
}  // namespace pixspool::testing
