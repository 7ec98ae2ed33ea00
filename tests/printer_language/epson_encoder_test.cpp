// The code table, bit mirroring, the correction, count bytes, one write per record.
#include "printer_language/epson_encoder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/capture_fakes.h"

namespace pixspool::testing {
namespace {

// Frames pin bytes as one record: ESC L with the column count, low byte first, then the columns,
// ESC J with 18 and a carriage return. 800 columns give 0x20 and 0x03, as 3 * 256 + 32 = 800. The
// feed of 18/216 inch is six rows of 1/72 inch.
std::string Record(const std::string& pins) {
  const size_t n = pins.size();
  return std::string("\x1bL") + static_cast<char>(n % 256) + static_cast<char>(n / 256) + pins +
         "\x1bJ\x12\r";
}

// A code less 63 is six dots with the lowest bit at the top, while the printer wants the top pin
// in the highest bit. Code 96 gives 33, or 0x21, which mirrors to 0x84; code 126 gives 0x3F, which
// mirrors to 0xFC. Six bits mirrored within eight leave the two lowest clear.
TEST(EpsonCodeTableTest, MapsCodesToMirroredPins) {
  printer_language::MemorySink sink;
  printer_language::EpsonEncoder encoder(sink, true);
  const uint8_t* EpsonCodeTable = encoder.EpsonCodeTable();
  struct Case {
    int code;
    uint8_t pins;
  } cases[] = {{63, 0x00}, {64, 0x80}, {65, 0x40}, {66, 0xC0},
               {95, 0x04}, {96, 0x84}, {126, 0xFC}};
  for (const Case& c : cases) EXPECT_EQ(EpsonCodeTable[c.code], c.pins) << "code " << c.code;
  for (int code = 63; code <= 126; ++code) {
    EXPECT_EQ(EpsonCodeTable[code] & 0x03, 0) << "code " << code << " fires pin 1 or 0";
    EXPECT_EQ(EpsonCodeTable[code], printer_language::EpsonPinByte(static_cast<uint8_t>(code)));
  }
}

TEST(EpsonCodeTableTest, ReverseBitsMirrorsEvenInPlace) {
  struct Case {
    uint8_t value, mirrored;
  } cases[] = {{0x00, 0x00}, {0x01, 0x80}, {0x80, 0x01}, {0x0F, 0xF0}, {0xA5, 0xA5}, {0x3F, 0xFC}};
  for (const Case& c : cases) {
    // Starts with bits set, so a mirror that merged into the old contents instead of replacing
    // them would be caught.
    uint8_t result = 0x5A;
    printer_language::ReverseBits(c.value, result);
    EXPECT_EQ(result, c.mirrored);
    uint8_t same = c.value;
    // Input and output are the same variable here, so the result must not depend on the input
    // after the first store to it.
    printer_language::ReverseBits(same, same);
    EXPECT_EQ(same, c.mirrored);
  }
}

using EpsonEncoderTest = CaptureTest;

// Of each six columns the sixth is ORed into the fifth, so six codes become five pin bytes. In the
// twelve-code case the sixth code puts 0x80 into a blank fifth column, and the last two, 0x80 and
// 0x04, join as 0x84. A tail shorter than six is left as it is.
TEST_F(EpsonEncoderTest, CorrectionMergesEverySixthColumnIntoTheFifth) {
  struct Case {
    bool corrected;
    std::string codes;
    std::string pins;
  } cases[] = {
      {true, "@????_", std::string("\x80\x00\x00\x00\x04", 5)},
      {true, "@????_@", std::string("\x80\x00\x00\x00\x04\x80", 6)},  // the seventh kept
      {true, "?????" "@" "????@_", std::string("\x00\x00\x00\x00\x80\x00\x00\x00\x00\x84", 10)},
      {true, "@?", std::string("\x80\x00", 2)},
      {false, "@????_", std::string("\x80\x00\x00\x00\x00\x04", 6)},
  };
  std::string expected = "";
  for (const Case& c : cases) {
    printer_language::EpsonEncoder encoder(sink, c.corrected);
    LoadLine(c.codes);
    EXPECT_EQ(encoder.EncodeLine(line), 0);
    // The line still reports the number of codes loaded, not the smaller number of columns printed
    // after the correction.
    EXPECT_EQ(line.LineLength, c.codes.size());
    expected += Record(c.pins);
  }
  EXPECT_EQ(Output(), expected);
}

// Corrected counts are the length less a sixth of it, rounded down: 800 - 133 = 667 = 0x029B, 768
// - 128 = 640 = 0x0280, 960 - 160 = 800 = 0x0320.
TEST_F(EpsonEncoderTest, CountBytesOfEachMode) {
  struct Case {
    int length;
    bool corrected;
    uint8_t low, high;
  } cases[] = {
      {800, false, 0x20, 0x03}, {800, true, 0x9B, 0x02}, {768, false, 0x00, 0x03},
      {768, true, 0x80, 0x02},  {960, false, 0xC0, 0x03}, {960, true, 0x20, 0x03},
  };
  size_t at = 0;
  for (const Case& c : cases) {
    printer_language::EpsonEncoder encoder(sink, c.corrected);
    // '~' fires all six pins, and 0xFC merged with 0xFC is still 0xFC, so the columns look alike
    // with and without the correction.
    LoadLine(std::string(c.length, '~'));
    EXPECT_EQ(encoder.EncodeLine(line), 0);
  }
  const std::string out = Output();
  for (const Case& c : cases) {
    ASSERT_LT(at + 4, out.size());
    EXPECT_EQ(out.substr(at, 2), "\x1bL");
    EXPECT_EQ(static_cast<uint8_t>(out[at + 2]), c.low) << c.length << " corrected " << c.corrected;
    EXPECT_EQ(static_cast<uint8_t>(out[at + 3]), c.high) << c.length << " corrected " << c.corrected;
    const size_t count = c.low + 256u * c.high;
    EXPECT_EQ(out.substr(at + 4, count), std::string(count, '\xFC'));
    EXPECT_EQ(out.substr(at + 4 + count, 4), "\x1bJ\x12\r");
    // Four bytes of header and four of feed and return surround the columns. Ending exactly at the
    // output's size shows that nothing stands between or after the records.
    at += 8 + count;
  }
  EXPECT_EQ(at, out.size());
}

TEST_F(EpsonEncoderTest, PrologueOnlyAndNothingAtTheEnd) {
  printer_language::EpsonEncoder encoder(sink, true);
  EXPECT_EQ(encoder.BeginGraphics(), 0);
  EXPECT_EQ(encoder.EndGraphics(), 0);
  EXPECT_EQ(Output(), "\x1b@");
}

}  // namespace
}  // namespace pixspool::testing
