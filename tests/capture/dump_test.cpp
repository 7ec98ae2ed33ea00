// Whole dumps in-process: the scans read the emulated option holding a built-in picture, and the
// stream they write is checked for its framing and decoded back into the picture it carries.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "capture/dump.h"
#include "board/emulated_option.h"
#include "picture/picture.h"
#include "rgo/graphics_option.h"
#include "run/progress_observer.h"
#include "support/capture_fakes.h"

namespace pixspool::testing {
namespace {

// Values written to port 0x57 that the tap counts as plane reads. The small scan is expected to
// use the first alone, the large scan the other two: one for the low byte of a word, one for the
// high byte.
constexpr uint8_t kReadWords = 0xA0, kReadLow = 0xB0, kReadHigh = 0xB8;

/// The emulated option behind a tap that notes every read command with the cursor sent before it
/// and the percentage the progress panel showed at that moment, and that can have the user press
/// a key after a given number of plane reads.
class TappedOption : public platform::PortBus {
 public:
  struct Read {
    uint8_t command;
    uint16_t word;
    uint8_t dot;
  };
  TappedOption(FakePlatform& platform) : platform_(platform) {}
  uint8_t In(uint16_t port) override { return option.In(port); }
  void Out(uint16_t port, uint8_t value) override {
    if (port == 0x57) {
      // Command 0x49 starts a new cursor, and any other command stops the collecting, so later
      // bytes on port 0x56 are not mistaken for cursor bytes. The collected cursor itself is kept,
      // so further planes read without a new cursor are noted at the same position.
      cursor_bytes_ = value == 0x49 ? 0 : -1;
      if (value == kReadWords || value == kReadLow || value == kReadHigh) NoteRead(value);
    } else if (port == 0x56 && cursor_bytes_ >= 0 && cursor_bytes_ < 3) {
      cursor_[cursor_bytes_++] = value;
    }
    // Passed on only after the read is noted, so the percentage and any key press belong to the
    // moment just before the option sees the command.
    option.Out(port, value);
  }
  /// The keys arrive once `reads` plane reads have been made.
  void PressAfterReads(int reads, const std::string& keys) {
    // Stored as a total over all reads noted so far, because a test may run several dumps without
    // clearing `reads`. With 480 reads noted and 36 asked for, the keys arrive at read 516.
    press_after_ = static_cast<int>(this->reads.size()) + reads;
    keys_ = keys;
    // NoteRead compares after adding a read, so a count of zero would never match there. The keys
    // are pushed at once instead, and -1 disarms the later press.
    if (reads == 0) {
      platform_.keyboard.Push(keys);
      press_after_ = -1;
    }
  }

  platform::EmulatedGraphicsOption option;
  std::vector<Read> reads;
  std::vector<std::string> percentages;  // as shown, each once

 private:
  void NoteRead(uint8_t command) {
    reads.push_back({command, static_cast<uint16_t>(cursor_[0] | cursor_[1] << 8), cursor_[2]});
    std::string field;
    for (int column = 45; column <= 49; ++column)
      field += static_cast<char>(platform_.console.CharAt(22, column));
    // Only a change from the last entry is stored, so the many reads of one band leave a single
    // percentage. Tests therefore clear the list before each dump they measure.
    if (percentages.empty() || percentages.back() != field) percentages.push_back(field);
    if (static_cast<int>(reads.size()) == press_after_)
      platform_.keyboard.Push(keys_);
  }
  FakePlatform& platform_;
  int cursor_bytes_ = -1;
  uint8_t cursor_[3] = {};
  int press_after_ = -1;
  std::string keys_;
};

constexpr Protocol kLa50 = Protocol::kSixelLa50;
constexpr Protocol kLa100 = Protocol::kSixelLa100;

// One row of the mode table: the size, resolution and protocol, plus the colour choice that
// decides which dots come out black.
struct DumpCase {
  const char* name;
  bool small;
  bool high;
  Protocol protocol;
  uint16_t selection;  // bit i: colour i prints black
  bool negative;
};

// Names the case in test listings in place of its raw bytes.
void PrintTo(const DumpCase& c, std::ostream* os) { *os << c.name; }

class DumpTest : public CaptureTest {
 protected:
  void SetUp() override {
    CaptureTest::SetUp();
  }
  // Sets the mode and loads the built-in picture of the same resolution. The colour selection and
  // the negative flag in `plan` are left alone, so a test may set them before or after this call.
  void Prepare(bool small, bool high, Protocol protocol) {
    plan.small_size = small;
    plan.high_resolution = high;
    plan.protocol = protocol;
    auto picture = platform::BuiltInPicture(high);
    tap_.option.Load(*picture);
  }
  /// The interactive dump, through the option's ports, with the progress panel.
  DumpEnd Dump() {
    GraphicsOption rgo(tap_);
    OptionPlaneSource planes(rgo, plan.high_resolution);
    const std::string blank_warning(69, ' ');
    ProgressPanelObserver observer(platform.firmware, blank_warning);
    const DumpOutcome outcome = WriteDump(plan, planes, sink, observer);
    EXPECT_NE(outcome.end, DumpEnd::kWriteFailed);
    return outcome.end;
  }
  // A small dump has 40 lines in both resolutions. A large one works in bands of 24 dots: 33 bands
  // of 4 six-dot lines at high resolution (132), and 16 bands of 8 at medium (128), where each dot
  // is doubled.
  static int LinesPerDump(bool small, bool high) { return small ? 40 : (high ? 33 * 4 : 16 * 8); }

  TappedOption tap_{platform};
};

// Each combination of size, resolution and protocol appears once. The selections vary so that
// single colours, mixed sets and negatives are covered too: 0xFFFE prints all but colour 0, and
// 0x000A prints colours 1 and 3.
const DumpCase kDumpCases[] = {
    {"SmallHighLa50", true, true, kLa50, 0xFFFE, false},
    {"SmallHighLa100", true, true, kLa100, 0x0004, true},
    {"SmallHighEpsonCorrected", true, true, Protocol::kEpsonCorrected, 0xFFFE, false},
    {"SmallHighEpsonUncorrected", true, true, Protocol::kEpsonUncorrected, 0x000A, false},
    {"SmallMediumLa50", true, false, kLa50, 0xFFFE, false},
    {"SmallMediumLa100", true, false, kLa100, 0x8421, false},
    {"SmallMediumEpsonCorrected", true, false, Protocol::kEpsonCorrected, 0x00F0, true},
    {"SmallMediumEpsonUncorrected", true, false, Protocol::kEpsonUncorrected, 0xFFFE, false},
    {"LargeHighLa50", false, true, kLa50, 0xFFFE, false},
    {"LargeHighLa100", false, true, kLa100, 0xFFFE, true},
    {"LargeHighEpsonCorrected", false, true, Protocol::kEpsonCorrected, 0x0006, false},
    {"LargeHighEpsonUncorrected", false, true, Protocol::kEpsonUncorrected, 0xFFFE, false},
    {"LargeMediumLa50", false, false, kLa50, 0xFFFE, false},
    {"LargeMediumLa100", false, false, kLa100, 0x5555, false},
    {"LargeMediumEpsonCorrected", false, false, Protocol::kEpsonCorrected, 0xFFFE, false},
    {"LargeMediumEpsonUncorrected", false, false, Protocol::kEpsonUncorrected, 0x0F0F, true},
};

class WholeDumpTest : public DumpTest, public ::testing::WithParamInterface<DumpCase> {};

TEST_P(WholeDumpTest, StreamIsFramedAndCarriesThePicture) {
  const DumpCase& c = GetParam();
  const bool sixel = IsSixel(c.protocol);
  if (sixel && !SixelDecoderPresent())
    GTEST_SKIP() << "sixel2png (Debian package libsixel-bin) is not installed";
  SelectColours(plan, c.selection);
  plan.negative = c.negative;
  Prepare(c.small, c.high, c.protocol);
  EXPECT_EQ(Dump(), DumpEnd::kCompleted);
  const std::string out = Output();
  const int lines = LinesPerDump(c.small, c.high);

  // The expected paper is worked out from what the option holds, not from the dump, so an error in
  // the scan or the encoder cannot hide in both sides of the comparison.
  DotImage paper = ExpectedPaper(tap_.option, c.small, c.high, plan.colour_selection, c.negative);
  if (sixel) {
    ASSERT_EQ(out.substr(0, 3), "\x1bPq");
    ASSERT_EQ(out.substr(out.size() - 2), "\x1b\\");
    EXPECT_EQ(out.find_first_of("\r\n"), std::string::npos);
    const std::string prefix = c.small ? (c.protocol == kLa100 ? "!227?" : "!182?")
                                       : (c.protocol == kLa100 ? "!113?" : "!96?");
    // Drops the three opening and two closing bytes, five in all, leaving only the lines.
    const std::string body = out.substr(3, out.size() - 5);
    int count = 0;
    for (size_t at = 0; at < body.size(); ++count) {
      EXPECT_EQ(body.compare(at, prefix.size(), prefix), 0) << "line " << count;
      // A '-' can only be the end of a line here: the dot codes run from '?' to '~', and repeats
      // add just '!' and digits.
      const size_t end = body.find('-', at);
      ASSERT_NE(end, std::string::npos) << "line " << count << " has no graphics new line";
      at = end + 1;
    }
    EXPECT_EQ(count, lines);
    if (c.protocol == kLa100) paper = StretchedForLa100(paper);
    const std::optional<DotImage> decoded = DecodeSixel(out);
    ASSERT_TRUE(decoded.has_value()) << "sixel2png did not read the stream";
    // Parsing starts after the '!' and stops at the '?', so "!182?" gives a margin of 182 blank
    // columns for SameDots.
    const int margin = std::stoi(prefix.substr(1));
    EXPECT_TRUE(SameDots(*decoded, paper, margin));
  } else {
    std::string fault;
    const std::optional<DotImage> decoded = DecodeEpson(out, fault);
    ASSERT_TRUE(decoded.has_value()) << fault;
    EXPECT_EQ(decoded->height, 6 * lines);
    EXPECT_EQ(out.find('\n'), std::string::npos);
    // Corrected Epson output is not dot for dot the plain paper, so the expected image goes
    // through the same merging before widths and dots are compared.
    if (c.protocol == Protocol::kEpsonCorrected) paper = MergedForEpson(paper);
    EXPECT_EQ(decoded->width, paper.width);
    EXPECT_TRUE(SameDots(*decoded, paper, 0));
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, WholeDumpTest, ::testing::ValuesIn(kDumpCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DumpTest, SmallScanReadsScanLinesTopToBottomAndShowsEachBandsPercentage) {
  for (bool high : {true, false}) {
    SCOPED_TRACE(high ? "high" : "medium");
    tap_.reads.clear();
    tap_.percentages.clear();
    Prepare(true, high, kLa50);
    Dump();
    const int planes = high ? 2 : 4;
    // A band is six scan lines and each line is read once per plane: 480 reads at high resolution,
    // 960 at medium.
    ASSERT_EQ(tap_.reads.size(), 40u * 6 * planes);
    for (size_t n = 0; n < tap_.reads.size(); ++n) {
      const int y = static_cast<int>(n) / planes;
      EXPECT_EQ(tap_.reads[n].command, kReadWords);
      EXPECT_EQ(tap_.reads[n].word, y * (high ? 64 : 32)) << "read " << n;
      EXPECT_EQ(tap_.reads[n].dot, 0);
    }
    // One percentage per band, shown before that band is read: steps of 100 / 40 = 2.5, so the
    // last band shows 97.5 and 100 is never noted.
    ASSERT_EQ(tap_.percentages.size(), 40u);
    EXPECT_EQ(tap_.percentages[0], "  0.0");
    EXPECT_EQ(tap_.percentages[1], "  2.5");
    EXPECT_EQ(tap_.percentages[39], " 97.5");
  }
}

TEST_F(DumpTest, LargeScanReadsByteColumnsFromTheRight) {
  struct Case {
    bool high;
    size_t columns;
    std::vector<TappedOption::Read> first_four;  // the first plane of each of the first four columns
    // The percentages of the second and last bands, rounded to one decimal. With 33 bands the
    // second is 3.03, shown as 3.0; with 16 bands it is 6.25, shown as 6.3, and the last is 93.75,
    // shown as 93.8.
    std::string second, last;
  } cases[] = {
      {true, 99, {{kReadLow, 49, 0x00}, {kReadHigh, 48, 0x80}, {kReadLow, 48, 0x00}, {kReadHigh, 47, 0x80}},
       "  3.0", " 97.0"},
      {false, 48, {{kReadHigh, 23, 0x80}, {kReadLow, 23, 0x00}, {kReadHigh, 22, 0x80}, {kReadLow, 22, 0x00}},
       "  6.3", " 93.8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.high ? "high" : "medium");
    tap_.reads.clear();
    tap_.percentages.clear();
    Prepare(false, c.high, kLa50);
    Dump();
    const size_t planes = c.high ? 2 : 4;
    ASSERT_EQ(tap_.reads.size(), c.columns * planes);
    for (size_t n = 0; n < 4; ++n) {
      // Stepping by the plane count picks the first read of each column. Column 98 is the low byte
      // of word 49, and column 97 the high byte of word 48, hence the falling words.
      EXPECT_EQ(tap_.reads[n * planes].command, c.first_four[n].command) << "column " << n;
      EXPECT_EQ(tap_.reads[n * planes].word, c.first_four[n].word) << "column " << n;
      EXPECT_EQ(tap_.reads[n * planes].dot, c.first_four[n].dot) << "column " << n;
    }
    for (const TappedOption::Read& r : tap_.reads) {
      // Even byte columns are low bytes, odd ones high bytes; column 99 is never read.
      EXPECT_EQ(r.command == kReadHigh, r.dot == 0x80);
      EXPECT_FALSE(c.high && r.word == 49 && r.dot == 0x80);
    }
    // Three byte columns make one band of 24 dots, and the percentage changes once per band, not
    // per column.
    ASSERT_EQ(tap_.percentages.size(), c.columns / 3);
    EXPECT_EQ(tap_.percentages.front(), "  0.0");
    EXPECT_EQ(tap_.percentages[1], c.second);
    EXPECT_EQ(tap_.percentages.back(), c.last);
  }
}

TEST_F(DumpTest, AbortEndsAfterTheLastCompleteBand) {
  struct Case {
    const char* name;
    bool small;
    Protocol protocol;
    // Counted in high-resolution reads, two planes each. A small band takes 6 x 2 = 12 reads, so 3
    // * 12 falls after three bands. A large band takes 3 x 2 = 6, so 3 * 2 + 2 falls one column
    // into the second band.
    int press_after_reads;
    const char* keys;
    // Lines of complete bands only. A large band broken off after one or two columns adds nothing,
    // so just the four lines of the first band remain.
    int lines;
  } cases[] = {
      {"small before the first band", true, kLa50, 0, "\x1b[21~", 0},
      {"large before the first column", false, kLa50, 0, "\x1b[21~", 0},
      {"Epson before the first band", true, Protocol::kEpsonUncorrected, 0, "\x1b[19~", 0},
      {"small after three bands", true, kLa50, 3 * 12, "\x1b[19~", 3},
      {"large before the second column of a band", false, kLa50, 3 * 2 + 2, "\x1b[21~", 4},
      {"large before the third column of a band", false, Protocol::kEpsonCorrected, 3 * 2 + 4,
       "\x1b[21~", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartOutput();
    tap_.percentages.clear();
    Prepare(c.small, true, c.protocol);
    tap_.PressAfterReads(c.press_after_reads, c.keys);
    EXPECT_EQ(Dump(), DumpEnd::kAborted);
    const std::string out = Output();
    if (c.protocol == kLa50) {
      ASSERT_EQ(out.substr(0, 3), "\x1bPq");
      // An aborted sixel dump must still close its sequence, or the printer would take whatever
      // follows as graphics.
      EXPECT_EQ(out.substr(out.size() - 2), "\x1b\\");
      EXPECT_EQ(static_cast<int>(std::count(out.begin(), out.end(), '-')), c.lines);
    } else {
      std::string fault;
      const std::optional<DotImage> decoded = DecodeEpson(out, fault);
      ASSERT_TRUE(decoded.has_value()) << fault;
      EXPECT_EQ(decoded->height, 6 * c.lines);
    }
    // The cases without lines come first in the table, so no earlier dump has put a percentage in
    // these cells of the shared console.
    if (c.lines == 0) {
      for (int column = 45; column <= 49; ++column)
        EXPECT_EQ(platform.console.CharAt(22, column), ' ') << "a percentage was shown";
    }
    // The abort check must take the whole key sequence, leaving no tail to be read later as typed
    // keys.
    EXPECT_TRUE(platform.keyboard.Empty());
  }
}

}  // namespace
}  // namespace pixspool::testing
