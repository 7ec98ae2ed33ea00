// The printer-stream decoders in-process: Sixel as other programs write it, Epson records, and
// streams that are not what they claim or that describe absurd pages.
#include "pixprint/render.h"

#include <gtest/gtest.h>

#include <string>

namespace pixspool::pixprint {
namespace {

DotPage Sixel(const std::string& stream, std::string& error, bool& decoded) {
  DotPage page;
  decoded = DecodeSixel(reinterpret_cast<const uint8_t*>(stream.data()), stream.size(), page, error);
  return page;
}

std::string Rows(const DotPage& page) {
  std::string rows;
  for (int y = 0; y < page.height; ++y) {
    for (int x = 0; x < page.width; ++x) rows += page.At(x, y) ? '#' : '.';
    rows += '\n';
  }
  return rows;
}

TEST(RenderTest, SixelWithAndWithoutRasterAttributesAndColours) {
  struct Case {
    std::string stream;
    std::string rows;  // the page, '#' a dot
  } cases[] = {
      // "@" the top dot, "A" the second, "~" all six; "!3" a repeat; "-" the next band.
      {"\x1bPq@A!3~-@\x1b\\",
       "#.###\n.####\n..###\n..###\n..###\n..###\n#....\n.....\n.....\n.....\n.....\n.....\n"},
      // Raster attributes make the page at least 6 x 8; colours change nothing on paper.
      {"\x1bP0;1;0q\"1;1;6;8#0;2;0;0;0#1~$#2@\x1b\\", "#.....\n#.....\n#.....\n#.....\n#.....\n#.....\n......\n......"},
      // The 8-bit introducer and terminator, text before the graphics, line ends inside them.
      {"text\x90q~\r\n~\x9c", "##\n##\n##\n##\n##\n##"},
  };
  for (const Case& c : cases) {
    std::string error;
    bool decoded = false;
    const DotPage page = Sixel(c.stream, error, decoded);
    ASSERT_TRUE(decoded) << error;
    std::string want = c.rows;
    if (want.back() != '\n') want += '\n';
    EXPECT_EQ(Rows(page), want) << c.stream;
  }
}

TEST(RenderTest, StreamsThatAreNotWhatTheySayAreRefused) {
  struct Case {
    bool sixel;
    std::string stream;
    std::string error;
  } cases[] = {
      {true, "plain text", "not a Sixel stream: no ESC P q"},
      {true, "\x1bP1$r\x1b\\", "not a Sixel stream: no ESC P q"},  // another control string
      {true, "\x1bPq!99999999~\x1b\\", "larger than 65535 dots a side"},
      {true, "\x1bPq\"1;1;60000;60000\x1b\\", "larger than 65535 dots a side or 67108864 dots"},
      {false, "\x1bPq~\x1b\\", "no ESC @ at offset 0"},
      {false, std::string("\x1b@\x1bL\x05\x00\x80", 7), "ESC L with its pin bytes cut short at offset 2"},
      {false, "\x1b@\x1bK", "ESC 4Bh at offset 2"},
      {false, "\x1b@\n", "byte 0Ah at offset 2"},
  };
  for (const Case& c : cases) {
    DotPage page;
    std::string error;
    const auto* bytes = reinterpret_cast<const uint8_t*>(c.stream.data());
    const bool decoded = c.sixel ? DecodeSixel(bytes, c.stream.size(), page, error)
                                 : DecodeEpson(bytes, c.stream.size(), page, error);
    EXPECT_FALSE(decoded) << c.stream;
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

TEST(RenderTest, EpsonRecordsPlaceTheirPins) {
  // Two records: pin 7 (top) and pin 2 in the first column; ESC J 18 moves six dots down.
  const std::string stream("\x1b@\x1bL\x02\x00\x84\x00\x1bJ\x12\r\x1bL\x01\x00\x80\x1bJ\x12\r", 21);
  DotPage page;
  std::string error;
  ASSERT_TRUE(DecodeEpson(reinterpret_cast<const uint8_t*>(stream.data()), stream.size(), page, error)) << error;
  EXPECT_EQ(page.width, 2);
  EXPECT_EQ(Rows(page).substr(0, 21), "#.\n..\n..\n..\n..\n#.\n#.\n");
}

}  // namespace
}  // namespace pixspool::pixprint
