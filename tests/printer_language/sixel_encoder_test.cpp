// Sixel lines, the margin, the LA100 stretch, prologue and epilogue, a failed write.
#include "printer_language/sixel_encoder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/capture_fakes.h"

namespace pixspool::testing {
namespace {

using SixelEncoderTest = CaptureTest;

// Feeds lines of sixel codes, one character per column, to the encoder and compares the bytes
// reaching the sink with strings worked out by hand. The fixture supplies the line, the sink and
// the collected output, which grows across writes until StartOutput is called. The stretch is
// tried alone and through the encoder, and a sink of limited room shows how a failure travels
// back.
TEST_F(SixelEncoderTest, RunLengthEncodesLines) {
  struct Case {
    std::string codes;
    std::string encoded;
  } cases[] = {
      {std::string(800, '?'), "!800?-"},
      {"~~", "~~-"},
      {"~~~", "!3~-"},  // no shorter, but three is where the repeat starts
      {std::string(10, 'A'), "!10A-"},
      {"~~?@@@" + std::string(10, 'A') + "?", "~~?!3@!10A?-"},
      {"???@", "!3?@-"},
      {std::string(1200, '?'), "!1200?-"},
      {"@", "@-"},
      {"?@?@", "?@?@-"},
      {std::string(999, '~') + "??", "!999~?" "?-"},
  };
  printer_language::SixelEncoder encoder(sink, true, false);
  // All cases share one encoder and one output, so the expected text accumulates too.
  std::string expected;
  for (const Case& c : cases) {
    LoadLine(c.codes);
    EXPECT_EQ(encoder.EncodeLine(line), 0);
    EXPECT_EQ(LineCodes(), c.codes) << "the line itself is left as it was";
    expected += std::string(encoder.MarginPrefix()) + c.encoded;
  }
  EXPECT_EQ(Output(), expected);
}

TEST_F(SixelEncoderTest, La100StretchDoublesEveryFourthCode) {
  struct Case {
    std::string codes;
    std::string stretched;
  } cases[] = {
      {"ABCDEFGHIJ", "ABCDDEFGHHIJ"},
      {"ABC", "ABC"},
      {"ABCD", "ABCDD"},
  };
  for (const Case& c : cases) {
    LoadLine(c.codes);
    printer_language::La100Stretch(line);
    EXPECT_EQ(LineCodes(), c.stretched) << c.codes;
  }
  for (int length : {800, 768, 960}) {
    LoadLine(std::string(length, '?'));
    printer_language::La100Stretch(line);
    // One code is added for each complete group of four, so 800 becomes 1000.
    EXPECT_EQ(line.LineLength, length + length / 4);
  }
}

// The encoder writes the margin, the line and "-" in one write, the stretch applied for the LA100.
TEST_F(SixelEncoderTest, LinesOpenWithTheMarginEvenWhenBlank) {
  struct Case {
    bool small, la100;
    int length;
    const char* line;
  } cases[] = {
      {true, false, 800, "!182?!800?-"},
      {true, true, 800, "!227?!1000?-"},
      {false, false, 960, "!96?!960?-"},
      {false, true, 960, "!113?!1200?-"},
  };
  for (const Case& c : cases) {
    StartOutput();
    printer_language::SixelEncoder encoder(sink, c.small, c.la100);
    LoadLine(std::string(c.length, '?'));
    EXPECT_EQ(encoder.EncodeLine(line), 0);
    // The margin and a blank line stay two separate runs: !182?!800?, not !982?.
    EXPECT_EQ(Output(), c.line);
    EXPECT_EQ(line.LineLength, c.length) << "the stretch works on a copy";
  }
}

TEST_F(SixelEncoderTest, PrologueAndEpilogue) {
  printer_language::SixelEncoder encoder(sink, true, false);
  EXPECT_EQ(encoder.BeginGraphics(), 0);
  EXPECT_EQ(encoder.EndGraphics(), 0);
  EXPECT_EQ(Output(), "\x1bPq\x1b\\");
}

/// Takes `room` bytes, then fails every write with ENOSPC, keeping what fitted.
class FillingSink : public printer_language::ByteSink {
 public:
  explicit FillingSink(size_t room) : room_(room) {}
  platform::Status Write(const uint8_t* bytes, size_t count) override {
    ++writes;
    for (size_t i = 0; i < count; ++i) {
      // The room is checked before each byte, so a write that overruns leaves its first part in
      // kept.
      if (kept.size() >= room_) return platform::Status::FromErrno(28);
      kept.push_back(static_cast<char>(bytes[i]));
    }
    return {};
  }
  std::string kept;
  int writes = 0;

 private:
  size_t room_;
};

TEST_F(SixelEncoderTest, FailedWriteComesBackAsItsErrorNumber) {
  // Five bytes hold exactly the margin !182?, so the failure falls on the line's first code.
  FillingSink full(5);
  printer_language::SixelEncoder encoder(full, true, false);
  LoadLine("~~?@@@" + std::string(10, 'A') + "?");
  EXPECT_EQ(encoder.EncodeLine(line), 28);
  EXPECT_EQ(full.writes, 1) << "one write per line";
  EXPECT_EQ(full.kept, "!182?");
}

}  // namespace
}  // namespace pixspool::testing
