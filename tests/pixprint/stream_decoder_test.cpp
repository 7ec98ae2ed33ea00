// The printer-stream decoders in-process: Sixel as other programs write it, Epson records, and
// streams that are not what they claim or that describe absurd pages.
#include "pixprint/stream_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/status_answer.h"

namespace pixspool::pixprint {
namespace {

DotPage Sixel(const std::string& stream, std::string& error, bool& decoded) {
  DotPage page;
  decoded = testing::Answer(DecodeSixel(reinterpret_cast<const uint8_t*>(stream.data()), stream.size(), page),
                            error);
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

TEST(StreamDecoderTest, SixelWithAndWithoutRasterAttributesAndColours) {
  struct Case {
    std::string stream;
    std::string rows;  // the page, '#' a dot
  } cases[] = {
      // "@" the top dot, "A" the second, "~" all six; "!3" a repeat; "-" the next band.
      {"\x1bPq@A!3~-@\x1b\\",
       "#.###\n.####\n..###\n..###\n..###\n..###\n#....\n.....\n.....\n.....\n.....\n.....\n"},
      // Raster attributes make the page at least 6 x 8; colours change nothing on paper.
      {"\x1bP0;1;0q\"1;1;6;8#0;2;0;0;0#1~$#2@\x1b\\", "#.....\n#.....\n#.....\n#.....\n#.....\n#.....\n......\n......"},
      // The 8-bit introducer and terminator, blanks before the graphics, line ends inside them.
      {" \t\r\n\x90q~\r\n~\x9c", "##\n##\n##\n##\n##\n##"},
      // An LN03's set-up before the graphics: soft reset, size unit, margins, the 8-bit CSI;
      // text between graphics is skipped.
      {"\x1b[!p\x1b[11h\x1b[7 I\x1b[0;2000s\x9b" "1;1r\x1b" "c\x1bP0;0;1q@\x1b\\text\x1bPqA\x1b\\",
       "#\n.\n.\n.\n.\n.\n.\n#\n.\n.\n.\n."},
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

TEST(StreamDecoderTest, StreamsThatAreNotWhatTheySayAreRefused) {
  struct Case {
    bool sixel;
    std::string stream;
    std::string error;
  } cases[] = {
      {true, "", "not a Sixel stream: no ESC P q"},
      {true, "  \r\n", "not a Sixel stream: no ESC P q"},
      {true, "plain text", "not a Sixel stream: byte 70h at offset 0, before any ESC P q"},
      // A picture with a chance DCS and "q" in it.
      {true, "\x89PNG\r\n\x1a\n\x90q~\x9c", "not a Sixel stream: byte 89h at offset 0"},
      {true, "\x1bP1$r\x1b\\", "a device control string other than Sixel graphics at offset 0"},
      {true, "\x1b[1;2\x01q", "a control sequence cut by byte 01h at offset 5"},
      {true, "\f\x1bPq~\x1b\\", "byte 0Ch at offset 0"},
      {false, "\x89PNG\r\n\x1a\n\x1b@", "no ESC @ at offset 0"},
      {true, "\x1bPq!99999999~\x1b\\", "larger than 65535 dots a side"},
      {true, "\x1bPq\"1;1;60000;60000\x1b\\", "larger than 65535 dots a side or 67108864 dots"},
      {false, "\x1bPq~\x1b\\", "no ESC @ at offset 0"},
      {false, std::string("\x1b@\x1bL\x05\x00\x80", 7), "ESC L with its pin bytes cut short at offset 2"},
      {false, "\x1b@\x1bK", "ESC 4Bh at offset 2"},
      {false, "\x1b@\n", "byte 0Ah at offset 2"},
      {false, " \x1b@\x1bJ", "ESC J cut short at offset 3"},
  };
  for (const Case& c : cases) {
    DotPage page;
    std::string error;
    const auto* bytes = reinterpret_cast<const uint8_t*>(c.stream.data());
    const bool decoded = c.sixel ? pixspool::testing::Answer(DecodeSixel(bytes, c.stream.size(), page), error)
                                 : pixspool::testing::Answer(DecodeEpson(bytes, c.stream.size(), page), error);
    EXPECT_FALSE(decoded) << c.stream;
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

TEST(StreamDecoderTest, EpsonRecordsPlaceTheirPins) {
  // Two records: pin 7 (top) and pin 2 in the first column; ESC J 18 moves six dots down.
  const std::string stream("\x1b@\x1bL\x02\x00\x84\x00\x1bJ\x12\r\x1bL\x01\x00\x80\x1bJ\x12\r", 21);
  DotPage page;
  std::string error;
  ASSERT_TRUE(testing::Answer(
      DecodeEpson(reinterpret_cast<const uint8_t*>(stream.data()), stream.size(), page), error))
      << error;
  EXPECT_EQ(page.width, 2);
  EXPECT_EQ(Rows(page).substr(0, 21), "#.\n..\n..\n..\n..\n#.\n#.\n");
}

// Every page of `stream` decoded, fed in pieces of `piece` bytes; each page as its Rows, or
// "refused: " and the error.
std::vector<std::string> Pages(bool sixel, const std::string& stream, size_t piece) {
  std::vector<std::string> pages;
  StreamDecoder decoder(sixel, [&](const DotCanvas& page) {
    pages.push_back(Rows(page.ToPage()));
    return platform::Status();
  });
  std::string error;
  bool decoded = true;
  for (size_t at = 0; decoded && at < stream.size(); at += piece)
    decoded = testing::Answer(decoder.Feed(reinterpret_cast<const uint8_t*>(stream.data()) + at,
                                           std::min(piece, stream.size() - at)),
                              error);
  if (decoded) decoded = testing::Answer(decoder.Finish(), error);
  if (!decoded) pages.push_back("refused: " + error);
  return pages;
}

TEST(StreamDecoderTest, AFormFeedEndsAPageAndPiecesDecodeAsTheWhole) {
  const std::string sixel_page = "\x1bP0;1q\"1;1;2;6#0!2~-\x1b\\", sixel_two = "\x1bPq#1;2;0;0;0@?@\x1b\\";
  const std::string epson_page("\x1bL\x02\x00\x80\x01\x1bJ\x03\r", 10);
  const struct {
    bool sixel;
    std::string stream;
    std::vector<std::string> pages;
  } cases[] = {
      {true, sixel_page, {"##\n##\n##\n##\n##\n##\n"}},
      // The form feed after the last page makes no page of its own, nor do blanks after it.
      {true, sixel_page + "\f\r\n", {"##\n##\n##\n##\n##\n##\n"}},
      {true, sixel_page + "\f" + sixel_two + "\f", {"##\n##\n##\n##\n##\n##\n", "#.#\n...\n...\n...\n...\n...\n"}},
      // A page with no graphics between two form feeds is a blank page.
      {true, sixel_page + "\f\f" + sixel_two, {"##\n##\n##\n##\n##\n##\n", "", "#.#\n...\n...\n...\n...\n...\n"}},
      // A command that never ends.
      {true, "\x1bPq!" + std::string(70000, '9'), {"refused: a command longer than 65539 bytes at offset 3"}},
      {false, "\x1b@" + epson_page, {"#.\n..\n..\n..\n..\n..\n..\n.#\n"}},
      // The page streams' own: the form length before each page's graphics (DECSLPP), a blank
      // band as "-" alone, the LA100's ESC P 4 q.
      {true, "\x1b[70t\x1bP4q-@\x1b\\\f\x1b[71t" + sixel_two + "\f",
       {".\n.\n.\n.\n.\n.\n#\n.\n.\n.\n.\n.\n", "#.#\n...\n...\n...\n...\n...\n"}},
      // Epson: the form length (Legal: 12 lines of 252/216 inch, a count of 0Ch that is no form
      // feed), blank rows fed, a space of pica, a pass of one column.
      {false, std::string("\x1b@\x1bP\x1b" "3\xfc\x1b" "C\x0c\x1b" "2\x1bJ\x06 \x1bL\x01\x00\x80\r\f", 23),
       {std::string(13, '.') + "\n" + std::string(13, '.') + "\n" + std::string(12, '.') + "#\n"}},
      // The form length in inches.
      {false, std::string("\x1b@\x1b" "C\x00\x0b", 6) + epson_page, {"#.\n..\n..\n..\n..\n..\n..\n.#\n"}},
      // The paper fed to the next page; the blank page between; the second page's ESC @.
      {false, "\x1b@" + epson_page + "\f\f\x1b@" + epson_page + "\f",
       {"#.\n..\n..\n..\n..\n..\n..\n.#\n", "", "#.\n..\n..\n..\n..\n..\n..\n.#\n"}},
  };
  for (const auto& c : cases) {
    // A command cut short is decoded again from its start with the next piece: the long one
    // in pieces of the size pixprint reads.
    const bool long_command = c.stream.size() > 1000;
    for (const size_t piece : {c.stream.size() + 1, long_command ? size_t{65536} : size_t{1},
                               size_t{2}, size_t{7}}) {
      if (long_command && piece < 1000) continue;
      SCOPED_TRACE(c.stream.substr(0, 40) + " in pieces of " + std::to_string(piece));
      EXPECT_EQ(Pages(c.sixel, c.stream, piece), c.pages);
    }
  }
}

TEST(StreamDecoderTest, APageLongerThanTheLargestIsRefusedAsItPasses) {
  bool page_seen = false;
  StreamDecoder decoder(true, [&](const DotCanvas&) {
    page_seen = true;
    return platform::Status();
  });
  std::string error;
  const std::string introducer = "\x1bPq";
  ASSERT_TRUE(testing::Answer(decoder.Feed(reinterpret_cast<const uint8_t*>(introducer.data()), 3), error));
  // Carriage returns print nothing and never make the page grow.
  const std::vector<uint8_t> returns(1 << 20, '$');
  uint64_t fed = 3;
  while (fed <= kMaxPageStreamBytes + returns.size() &&
         testing::Answer(decoder.Feed(returns.data(), returns.size()), error))
    fed += returns.size();
  EXPECT_EQ(error, "a page of the stream is longer than 67108864 bytes, more than the largest page takes");
  EXPECT_GT(fed, kMaxPageStreamBytes - returns.size());
  EXPECT_LE(fed, kMaxPageStreamBytes + returns.size());
  EXPECT_FALSE(page_seen);
}

}  // namespace
}  // namespace pixspool::pixprint
