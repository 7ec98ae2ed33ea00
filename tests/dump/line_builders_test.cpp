// Small and large bands to lines, margin prefixes.
#include "dump/line_builders.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "printer_language/sixel_encoder.h"
#include "support/capture_fakes.h"

namespace pixspool::testing {
namespace {

/// Keeps the codes of every line it is handed.
class RecordingEncoder : public printer_language::LineEncoder {
 public:
  platform::Status BeginGraphics() override { return {}; }
  platform::Status EncodeLine(const printer_language::PrinterLine& line) override {
    // The codes start at index 1 of LineBuffer, and LineLength counts them without element 0.
    lines.emplace_back(reinterpret_cast<const char*>(&line.LineBuffer[1]), line.LineLength);
    return {};
  }
  platform::Status EndGraphics() override { return {}; }
  std::vector<std::string> lines;
};

class LineBuildersTest : public CaptureTest {
 protected:
  // Cells that a test does not set are therefore blank; the margin test relies on this for its
  // whole band.
  void SetUp() override { std::memset(BandBuffer, 0, sizeof BandBuffer); }
  /// Builds the band's lines at the given size and resolution; returns them.
  std::vector<std::string> Build(bool small, bool high) {
    RecordingEncoder encoder;
    dump::LineBuilder builder(high, encoder);
    // The count is in steps of two byte columns: 50 covers 100 bytes of each row, 24 covers 48.
    if (small)
      EXPECT_EQ(builder.BuildSmallLine(BandBuffer, high ? 50 : 24), 0);
    else
      EXPECT_EQ(builder.BuildLargeLines(BandBuffer), 0);
    return encoder.lines;
  }
  // A small band uses all six rows, row r giving bit r of the code. The large cases set only rows
  // 0 to 2, where row r holds bits 8r to 8r + 7 of a 24-bit column: row 1 with 0x02 is bit 9.
  uint8_t BandBuffer[6][240];
};

struct BandCase {
  const char* name;
  bool small;
  bool high;
  int row, position;
  uint8_t byte;
  int line;          // the one line that is not all blank, or -1
  std::string head;  // how that line starts; the rest is blank
};

TEST_F(LineBuildersTest, BandsBecomeLines) {
  const BandCase cases[] = {
      {"small high blank", true, true, 0, 0, 0x00, -1, ""},
      {"small medium blank", true, false, 0, 0, 0x00, -1, ""},
      {"small high top left", true, true, 0, 0, 0x80, 0, "@"},
      {"small medium top left", true, false, 0, 0, 0x80, 0, "@@"},
      {"small high last pixel of row 5", true, true, 5, 99, 0x01, 0, std::string(799, '?') + "_"},
      {"small medium last byte", true, false, 2, 47, 0x01, 0, std::string(766, '?') + "CC"},
      {"large high bit 0", false, true, 0, 0, 0x01, 0, "@@@@"},
      {"large medium bit 0", false, false, 0, 0, 0x01, 0, "BBBB"},
      {"large high bit 23", false, true, 2, 0, 0x80, 3, "____"},
      {"large medium bit 23", false, false, 2, 0, 0x80, 7, "oooo"},
      {"large high bit 6", false, true, 0, 239, 0x40, 1, std::string(956, '?') + "@@@@"},
      {"large medium bit 9", false, false, 1, 5, 0x02, 3, std::string(20, '?') + "BBBB"},
  };
  for (const BandCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::memset(BandBuffer, 0, sizeof BandBuffer);
    BandBuffer[c.row][c.position] = c.byte;
    const std::vector<std::string> lines = Build(c.small, c.high);
    // The 24 bits of a large column fill four lines of six dots at high resolution, and eight at
    // medium, where each bit is two dots tall.
    const size_t want_lines = c.small ? 1 : (c.high ? 4 : 8);
    // Small high is 100 bytes of 8 dots; small medium is 48 bytes of 8 dots, each doubled; large
    // is 240 positions of 4 codes.
    const size_t want_length = c.small ? (c.high ? 800 : 768) : 960;
    ASSERT_EQ(lines.size(), want_lines);
    for (size_t n = 0; n < lines.size(); ++n) {
      std::string want(want_length, '?');
      // A line of -1 matches no index, so every line of a blank case is expected to be blank.
      if (static_cast<int>(n) == c.line) want.replace(0, c.head.size(), c.head);
      EXPECT_EQ(lines[n], want) << "line " << n;
    }
  }
}

// The small line as defined column by column: for each byte, bits 7 down to 0, row r giving
// bit r of the code; each code twice at medium resolution.
std::string SmallLineOneBitAtATime(const uint8_t (&BandBuffer)[6][240], bool medium) {
  const int ReadCount = medium ? 24 : 50;
  std::string line;
  for (int c = 0; c < 2 * ReadCount; ++c)
    for (int p = 7; p >= 0; --p) {
      int code = 63;
      for (int r = 0; r < 6; ++r) code += ((BandBuffer[r][c] >> p) & 1) << r;
      line.append(medium ? 2 : 1, static_cast<char>(code));
    }
  return line;
}

// The fixed seed makes every run use the same bands, so a failing round number can be reproduced.
TEST_F(LineBuildersTest, SmallLineAgreesWithTheBitByBitDefinition) {
  uint32_t seed = 2024;
  for (int round = 0; round < 200; ++round) {
    const bool high = round % 2 == 0;
    // All 240 bytes of a row are filled, so the ones beyond the small width hold noise that must
    // not reach the line.
    for (auto& row : BandBuffer)
      for (uint8_t& byte : row) {
        seed = seed * 1103515245u + 12345u;
        // Taken from the middle of the word because the low bits of such a generator repeat after
        // short periods.
        byte = static_cast<uint8_t>(seed >> 16);
      }
    const std::vector<std::string> lines = Build(true, high);
    ASSERT_EQ(lines.size(), 1u);
    ASSERT_EQ(lines[0], SmallLineOneBitAtATime(BandBuffer, !high)) << "round " << round;
  }
}

// A blank line is still written in full: margin, a run of blanks as wide as the line, then '-'.
// The LA100 runs are a quarter longer, 1000 for 800 and 1200 for 960.
TEST_F(LineBuildersTest, SixelLinesOpenWithTheMarginEvenWhenBlank) {
  struct Case {
    bool small, la100;
    const char* line;
  } cases[] = {
      {true, false, "!182?!800?-"},
      {true, true, "!227?!1000?-"},
      {false, false, "!96?!960?-"},
      {false, true, "!113?!1200?-"},
  };
  std::string expected;
  for (const Case& c : cases) {
    // The encoder is used without BeginGraphics or EndGraphics, so the sink collects bare lines
    // without the framing.
    printer_language::SixelEncoder encoder(sink, c.small, c.la100);
    dump::LineBuilder builder(true, encoder);
    if (c.small) {
      EXPECT_EQ(builder.BuildSmallLine(BandBuffer, 50), 0);
      expected += c.line;
    } else {
      EXPECT_EQ(builder.BuildLargeLines(BandBuffer), 0);
      // One high-resolution large band gives four lines, and each repeats the margin.
      for (int n = 0; n < 4; ++n) expected += c.line;
    }
  }
  EXPECT_EQ(Output(), expected);
}

}  // namespace
}  // namespace pixspool::testing
