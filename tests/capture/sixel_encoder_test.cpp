/*
 * Loads lines of codes into the shared line buffer, runs the LA100 stretch or the sixel encoder on
 * them, and checks either the buffer or the bytes written. The stretch changes the buffer and its
 * length in place, while encoding only reads them. The last test cuts the output short to see how
 * a failed write ends the run.
 */
#include "capture/sixel_encoder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "capture/buffers.h"
#include "support/capture_fakes.h"

namespace pixspool::testing {
namespace {

// The codes start at index 1 of the buffer, and LineLength counts the codes alone.
std::string LineCodes() { return std::string(reinterpret_cast<char*>(&LineBuffer[1]), LineLength); }

using SixelEncoderTest = CaptureTest;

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
  std::string expected;
  for (const Case& c : cases) {
    LoadLine(c.codes);
    EncodeSixelLine();
    EXPECT_EQ(LineCodes(), c.codes) << "the line itself is left as it was";
    expected += c.encoded;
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
    La100Stretch();
    EXPECT_EQ(LineCodes(), c.stretched) << c.codes;
  }
  for (int length : {800, 768, 960}) {
    LoadLine(std::string(length, '?'));
    La100Stretch();
    // Only complete groups of four add a code: 768 grows by 192 to 960, and 960 grows to 1200.
    EXPECT_EQ(LineLength, length + length / 4);
  }
}

TEST_F(SixelEncoderTest, PrologueAndEpilogueFollowTheProtocol) {
  BeginGraphics();
  EndGraphics();
  DumpSettings.SixelProtocol = false;
  BeginGraphics();
  EndGraphics();
  // The sixel pair comes first; the Epson pair after it adds only ESC @.
  EXPECT_EQ(Output(), "\x1bPq\x1b\\\x1b@");
}

// The printer device takes every write at once, so a failing write is seen at the byte it hits.
TEST(SixelWriteFailureTest, FailedByteEndsTheRunAndKeepsWhatWasWritten) {
  FakePlatform platform;
  // This test has no fixture to set the global settings, so it puts the defaults back itself.
  DumpSettings = DumpSettingsRecord{};
  BindOutputFile("PRN");
  ASSERT_EQ(CreateOutputFile(), 0);
  // Set after the file is created. The encoded line begins "~~?!3@", so the sixth byte, '@', is
  // the one that fails.
  platform.files.write_limit = 5;
  LoadLine("~~?@@@" + std::string(10, 'A') + "?");
  try {
    EncodeSixelLine();
    FAIL() << "the run went on after a failed write";
  } catch (const ProcessEnded& end) {
    EXPECT_NE(end.status, 0);
  }
  EXPECT_EQ(platform.files.contents["PRN"], "~~?!3");
  std::string screen;
  // Joins all the screen rows, so the message is found on whichever row it appears.
  for (int row = 1; row <= 24; ++row) screen += platform.console.RowText(row) + "\n";
  EXPECT_NE(screen.find("ERROR   Disk full error writing sixel file: PRN"), std::string::npos)
      << screen;
}

}  // namespace
}  // namespace pixspool::testing
