/*
 * Puts known bits into the global band buffer, runs the small or the large line builder over it
 * and checks the codes that come out. The builders take their mode from shared globals, so each
 * test sets the resolution shift, read count and protocol before calling them. Most checks cut
 * uncorrected Epson output back into lines; the last one switches to sixel to see the margin in
 * front of each line.
 */
#include "capture/line_builders.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "capture/buffers.h"
#include "capture/epson_encoder.h"
#include "support/capture_fakes.h"

namespace pixspool::testing {
namespace {

// Builders are tested through the uncorrected Epson hand-off with a table that prints each code
// as itself, so every record carries the codes of one line exactly.
class LineBuildersTest : public CaptureTest {
 protected:
  void SetUp() override {
    CaptureTest::SetUp();
    DumpSettings.SixelProtocol = false;
    DumpSettings.EpsonCorrected = false;
    // A code is 63 plus six dot bits, so 63 is blank and 126 has all six dots set. Mapping each
    // code to itself makes the printed bytes readable as codes.
    for (int code = 63; code <= 126; ++code) EpsonCodeTable[code] = static_cast<uint8_t>(code);
    std::memset(BandBuffer, 0, sizeof BandBuffer);
  }
  // The table is global, so it is filled again for the tests that run afterwards in the same
  // process.
  void TearDown() override { FillEpsonCodeTable(); }

  std::vector<std::string> Lines() {
    const std::string out = Output();
    std::vector<std::string> lines;
    size_t at = 0;
    while (at + 4 <= out.size()) {
      EXPECT_EQ(out.substr(at, 2), "\x1bL");
      // The count is low byte first: 0xC0, 0x03 gives 192 + 768 = 960. Without the unsigned casts,
      // a signed char would turn 0xC0 into -64.
      const size_t count = static_cast<uint8_t>(out[at + 2]) + 256u * static_cast<uint8_t>(out[at + 3]);
      lines.push_back(out.substr(at + 4, count));
      // Skips the four header bytes, the codes and the four bytes that close each record.
      at += 4 + count + 4;
    }
    EXPECT_EQ(at, out.size());
    return lines;
  }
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
    ResolutionShift = c.high ? 2 : 1;
    // Small lines count words, so 50 means 100 bytes and 800 columns. Large lines count positions,
    // 240 of them, each four columns wide.
    ReadCount = c.small ? (c.high ? 50 : 24) : 240;
    std::memset(BandBuffer, 0, sizeof BandBuffer);
    BandBuffer[c.row][c.position] = c.byte;
    StartOutput();
    if (c.small)
      BuildSmallLine();
    else
      BuildLargeLines();
    const std::vector<std::string> lines = Lines();
    const size_t want_lines = c.small ? 1 : (c.high ? 4 : 8);
    const size_t want_length = c.small ? (c.high ? 800 : 768) : 960;
    ASSERT_EQ(lines.size(), want_lines);
    for (size_t n = 0; n < lines.size(); ++n) {
      std::string want(want_length, '?');
      // A line of -1 matches no index, so every line is then expected blank.
      if (static_cast<int>(n) == c.line) want.replace(0, c.head.size(), c.head);
      EXPECT_EQ(lines[n], want) << "line " << n;
    }
  }
}

// The small line as defined column by column: for each byte, bits 7 down to 0, row r giving
// bit r of the code; each code twice at medium resolution.
std::string SmallLineOneBitAtATime(bool medium) {
  std::string line;
  for (int c = 0; c < 2 * ReadCount; ++c)
    for (int p = 7; p >= 0; --p) {
      // Starts from the blank code and adds one bit per row: dots in rows 0 and 2 give 63 + 1 + 4
      // = 68, 'D'.
      int code = 63;
      for (int r = 0; r < 6; ++r) code += ((BandBuffer[r][c] >> p) & 1) << r;
      line.append(medium ? 2 : 1, static_cast<char>(code));
    }
  return line;
}

TEST_F(LineBuildersTest, SmallLineAgreesWithTheBitByBitDefinition) {
  // A fixed seed gives the same bytes in every run, so a failing round can be repeated.
  uint32_t seed = 2024;
  for (int round = 0; round < 200; ++round) {
    const bool high = round % 2 == 0;
    ResolutionShift = high ? 2 : 1;
    ReadCount = high ? 50 : 24;
    for (auto& row : BandBuffer)
      for (uint8_t& byte : row) {
        seed = seed * 1103515245u + 12345u;
        // Takes bits 16 to 23, because the lowest bits of such a generator repeat after very few
        // steps.
        byte = static_cast<uint8_t>(seed >> 16);
      }
    StartOutput();
    BuildSmallLine();
    const std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 1u);
    ASSERT_EQ(lines[0], SmallLineOneBitAtATime(!high)) << "round " << round;
  }
}

TEST_F(LineBuildersTest, SixelLinesOpenWithTheMarginEvenWhenBlank) {
  DumpSettings.SixelProtocol = true;
  struct Case {
    bool small, la100;
    const char* prefix;
    std::string line;
  } cases[] = {
      {true, false, "!182?", "!182?!800?-"},
      {true, true, "!227?", "!227?!1000?-"},
      {false, false, "!96?", "!96?!960?-"},
      {false, true, "!113?", "!113?!1200?-"},
  };
  // Output is not restarted between the cases, so their expected lines are joined and compared
  // once at the end.
  std::string expected;
  for (const Case& c : cases) {
    DumpSettings.La100Aspect = c.la100;
    // The margin stays a run of its own although the blank line repeats the same code:
    // "!182?!800?", not "!982?". The LA100 setting stretches the line by a quarter, from 800 to
    // 1000 codes.
    MarginPrefix = c.prefix;
    ReadCount = c.small ? 50 : 240;
    if (c.small) {
      BuildSmallLine();
      expected += c.line;
    } else {
      BuildLargeLines();
      for (int n = 0; n < 4; ++n) expected += c.line;
    }
  }
  EXPECT_EQ(Output(), expected);
}

}  // namespace
}  // namespace pixspool::testing
