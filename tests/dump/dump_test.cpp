// Whole dumps in-process: the scans read the emulated option holding a built-in picture, and the
// stream they write is checked for its framing and decoded back into the picture it carries.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "board/emulated_option.h"
#include "dump/dump.h"
#include "picture/picture.h"
#include "rgo/graphics_option.h"
#include "run/progress_observer.h"
#include "support/capture_fakes.h"
#include "support/dump_fixture.h"

namespace pixspool::testing {
namespace {

// Runs whole dumps from the emulated option and judges the stream by the picture it carries. The
// first test covers the sixteen combinations of size, resolution and protocol: it computes the
// expected dots from the option, adapts them to the protocol, and compares them with the decoded
// stream. The second presses a key after a chosen number of reads and checks that only complete
// bands were written and the stream was still closed properly. In both, Prepare comes before Dump,
// and Output is read after it.
constexpr printer_language::Protocol kLa50 = printer_language::Protocol::kSixelLa50;
constexpr printer_language::Protocol kLa100 = printer_language::Protocol::kSixelLa100;

struct DumpCase {
  const char* name;
  bool small;
  bool high;
  printer_language::Protocol protocol;
  // For example, 0xFFFE prints every colour but 0 in black, 0x0004 only colour 2, and 0x8421
  // colours 0, 5, 10 and 15.
  uint16_t selection;  // bit i: colour i prints black
  bool negative;
};

// Names the case in test listings in place of its raw bytes.
void PrintTo(const DumpCase& c, std::ostream* os) { *os << c.name; }

const DumpCase kDumpCases[] = {
    {"SmallHighLa50", true, true, kLa50, 0xFFFE, false},
    {"SmallHighLa100", true, true, kLa100, 0x0004, true},
    {"SmallHighEpsonCorrected", true, true, printer_language::Protocol::kEpsonCorrected, 0xFFFE,
     false},
    {"SmallHighEpsonUncorrected", true, true, printer_language::Protocol::kEpsonUncorrected, 0x000A,
     false},
    {"SmallMediumLa50", true, false, kLa50, 0xFFFE, false},
    {"SmallMediumLa100", true, false, kLa100, 0x8421, false},
    {"SmallMediumEpsonCorrected", true, false, printer_language::Protocol::kEpsonCorrected, 0x00F0,
     true},
    {"SmallMediumEpsonUncorrected", true, false, printer_language::Protocol::kEpsonUncorrected,
     0xFFFE, false},
    {"LargeHighLa50", false, true, kLa50, 0xFFFE, false},
    {"LargeHighLa100", false, true, kLa100, 0xFFFE, true},
    {"LargeHighEpsonCorrected", false, true, printer_language::Protocol::kEpsonCorrected, 0x0006,
     false},
    {"LargeHighEpsonUncorrected", false, true, printer_language::Protocol::kEpsonUncorrected,
     0xFFFE, false},
    {"LargeMediumLa50", false, false, kLa50, 0xFFFE, false},
    {"LargeMediumLa100", false, false, kLa100, 0x5555, false},
    {"LargeMediumEpsonCorrected", false, false, printer_language::Protocol::kEpsonCorrected, 0xFFFE,
     false},
    {"LargeMediumEpsonUncorrected", false, false, printer_language::Protocol::kEpsonUncorrected,
     0x0F0F, true},
};

class WholeDumpTest : public DumpTest, public ::testing::WithParamInterface<DumpCase> {};

TEST_P(WholeDumpTest, StreamIsFramedAndCarriesThePicture) {
  const DumpCase& c = GetParam();
  const bool sixel = printer_language::IsSixel(c.protocol);
  // Only the sixel cases depend on the external decoder; the Epson ones are decoded in-process and
  // run everywhere.
  if (sixel && !SixelDecoderPresent())
    GTEST_SKIP() << "sixel2png (Debian package libsixel-bin) is not installed";
  SelectColours(plan, c.selection);
  plan.negative = c.negative;
  Prepare(c.small, c.high, c.protocol);
  EXPECT_EQ(Dump(), dump::DumpEnd::kCompleted);
  const std::string out = Output();
  const int lines = LinesPerDump(c.small, c.high);

  // These are the dots before any adjustment for the printer. They are stretched for the LA100 and
  // merged for corrected Epson, while the other two protocols are compared with them as they
  // stand.
  DotImage paper = ExpectedPaper(tap_.option, c.small, c.high, plan.colour_selection, c.negative);
  if (sixel) {
    ASSERT_EQ(out.substr(0, 3), "\x1bPq");
    ASSERT_EQ(out.substr(out.size() - 2), "\x1b\\");
    EXPECT_EQ(out.find_first_of("\r\n"), std::string::npos);
    // A sixel repeat of the blank code '?': "!182?" moves 182 dots to the right without printing,
    // which makes the left margin.
    const std::string prefix = c.small ? (c.protocol == kLa100 ? "!227?" : "!182?")
                                       : (c.protocol == kLa100 ? "!113?" : "!96?");
    // Drops the three bytes that open the graphics and the two that close them, five in all.
    const std::string body = out.substr(3, out.size() - 5);
    int count = 0;
    for (size_t at = 0; at < body.size(); ++count) {
      EXPECT_EQ(body.compare(at, prefix.size(), prefix), 0) << "line " << count;
      // Sixel data codes run from '?' to '~', so a '-' can only be the end of a line. The
      // assertion must stop the test when none is found, because npos + 1 wraps to 0 and the walk
      // would start again.
      const size_t end = body.find('-', at);
      ASSERT_NE(end, std::string::npos) << "line " << count << " has no graphics new line";
      at = end + 1;
    }
    EXPECT_EQ(count, lines);
    if (c.protocol == kLa100) paper = StretchedForLa100(paper);
    const std::optional<DotImage> decoded = DecodeSixel(out);
    ASSERT_TRUE(decoded.has_value()) << "sixel2png did not read the stream";
    // The number starts after the '!' and stoi stops at the '?', so "!182?" gives 182.
    const int margin = std::stoi(prefix.substr(1));
    EXPECT_TRUE(SameDots(*decoded, paper, margin));
  } else {
    std::string fault;
    const std::optional<DotImage> decoded = DecodeEpson(out, fault);
    ASSERT_TRUE(decoded.has_value()) << fault;
    // Each graphics line carries six rows of dots.
    EXPECT_EQ(decoded->height, 6 * lines);
    EXPECT_EQ(out.find('\n'), std::string::npos);
    if (c.protocol == printer_language::Protocol::kEpsonCorrected) paper = MergedForEpson(paper);
    EXPECT_EQ(decoded->width, paper.width);
    EXPECT_TRUE(SameDots(*decoded, paper, 0));
  }
}

// The generator's result becomes part of the test name, so the names in the table must be unique
// and made only of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Modes, WholeDumpTest, ::testing::ValuesIn(kDumpCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DumpTest, AbortEndsAfterTheLastCompleteBand) {
  struct Case {
    const char* name;
    bool small;
    printer_language::Protocol protocol;
    // At high resolution a small band takes 12 reads and a large column 2, with three columns to a
    // band. So 3 * 2 + 2 is one whole large band plus the first column of the next.
    int press_after_reads;
    const char* keys;
    // Lines of complete bands only: a small band gives one line and a large one four, so a large
    // dump stopped in its second band has 4.
    int lines;
  } cases[] = {
      {"small before the first band", true, kLa50, 0, "\x1b[21~", 0},
      {"large before the first column", false, kLa50, 0, "\x1b[21~", 0},
      {"Epson before the first band", true, printer_language::Protocol::kEpsonUncorrected, 0,
       "\x1b[19~", 0},
      {"small after three bands", true, kLa50, 3 * 12, "\x1b[19~", 3},
      {"large before the second column of a band", false, kLa50, 3 * 2 + 2, "\x1b[21~", 4},
      {"large before the third column of a band", false,
       printer_language::Protocol::kEpsonCorrected, 3 * 2 + 4, "\x1b[21~", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case needs a fresh output, or the framing and line counts would include the dumps
    // before it.
    StartOutput();
    tap_.percentages.clear();
    Prepare(c.small, true, c.protocol);
    tap_.PressAfterReads(c.press_after_reads, c.keys);
    EXPECT_EQ(Dump(), dump::DumpEnd::kAborted);
    const std::string out = Output();
    if (c.protocol == kLa50) {
      ASSERT_EQ(out.substr(0, 3), "\x1bPq");
      // The closing sequence is required even when no line was written, since the printer would
      // otherwise stay in graphics mode.
      EXPECT_EQ(out.substr(out.size() - 2), "\x1b\\");
      EXPECT_EQ(static_cast<int>(std::count(out.begin(), out.end(), '-')), c.lines);
    } else {
      std::string fault;
      const std::optional<DotImage> decoded = DecodeEpson(out, fault);
      ASSERT_TRUE(decoded.has_value()) << fault;
      EXPECT_EQ(decoded->height, 6 * c.lines);
    }
    if (c.lines == 0) {
      // Five columns, the width of a percentage such as "  0.0".
      for (int column = 45; column <= 49; ++column)
        EXPECT_EQ(platform.console.CharAt(22, column), ' ') << "a percentage was shown";
    }
    // The key that stopped the dump must have been consumed, not left for the next reader of the
    // keyboard.
    EXPECT_TRUE(platform.keyboard.Empty());
  }
}

}  // namespace
}  // namespace pixspool::testing
