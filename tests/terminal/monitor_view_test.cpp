// The monitor view: Sixel pictures decoded by sixel2png, half-block cells, the one question to
// the terminal, the text screen given back.
#include "terminal/monitor_view.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "picture/picture.h"
#include "support/fakes.h"
#include "support/monitor_checks.h"
#include "terminal/keyboard.h"

namespace pixspool::testing {
namespace {

using terminal::Rendering;

TEST(SixelRendering, DecodesToThePictureInItsColoursFillingTheScreen) {
  if (!SixelDecoderThere()) GTEST_SKIP() << "no sixel2png";
  // The expected size is 80 cell widths by 24 cell heights, shrunk in proportion when a side
  // exceeds 1000. For cells of 10 x 60 that is 800 x 1440; 800 * 1000 / 1440 is 555.6, and the
  // fraction is cut off, giving 555.
  struct Case {
    bool high;
    int cell_width, cell_height;
    int width, height;  // what the picture should measure
  } cases[] = {
      {true, 9, 15, 720, 360},     // 80 x 24 cells of 9 x 15
      {false, 6, 13, 480, 312},
      {true, 14, 28, 1000, 600},   // 1120 x 672 brought within 1000 x 1000
      {false, 20, 50, 1000, 750},  // 1600 x 1200
      {true, 10, 60, 555, 1000},   // 800 x 1440: the height is the limit
  };
  for (const Case& c : cases) {
    auto picture = picture::BuiltInPicture(c.high);
    std::string bytes = terminal::RenderPicture(*picture, terminal::Rendering::kSixel, c.cell_width,
                                                c.cell_height, true);
    // The picture runs from ESC P to ESC \. Other sequences may surround it, so only this part
    // goes to the decoder, with 2 added to the end to keep the two-byte terminator.
    size_t start = bytes.find("\x1bP"), end = bytes.find("\x1b\\");
    ASSERT_NE(start, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    auto image = DecodeSixelPicture(bytes.substr(start, end + 2 - start));
    ASSERT_TRUE(image) << "sixel2png made nothing";
    EXPECT_TRUE(ShowsPicture(*image, *picture, c.width, c.height))
        << (c.high ? "high" : "medium") << " in cells of " << c.cell_width << " x " << c.cell_height;
  }
}

// The colours of every SGR 38 and 48 sequence in `bytes`, and how many half blocks they paint.
struct CellLook {
  // Being a set, it shrinks a whole screen to its distinct colours: a picture painted with one
  // pair of colours leaves one entry for the foreground and one for the background.
  std::set<std::string> colours;
  int half_blocks = 0;
  int blanks = 0;
};
// Walks the bytes once and tells apart escape sequences, half blocks and spaces. Everything else,
// such as line ends, is passed over without being counted.
CellLook LookAt(const std::string& bytes) {
  CellLook look;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes.compare(i, 2, "\x1b[") == 0) {
      // The sequences expected here end in m for a rendition or H for a cursor position. The text
      // between becomes the entry, so ESC [ 38;5;196 m is kept as "38;5;196".
      size_t end = bytes.find_first_of("mH", i);
      std::string body = bytes.substr(i + 2, end - i - 2);
      if (bytes[end] == 'm' && (body.rfind("38;", 0) == 0 || body.rfind("48;", 0) == 0))
        look.colours.insert(body);
      // Leaves i on the final letter; the loop's own step then moves past it, so no part of a
      // sequence is counted as a blank.
      i = end;
    } else if (bytes.compare(i, 3, "\u2580") == 0) {
      ++look.half_blocks;
      // The half block takes three bytes in UTF-8; this skips two and the loop skips the third.
      i += 2;
    } else if (bytes[i] == ' ') {
      ++look.blanks;
    }
  }
  return look;
}

TEST(CellRendering, TwoPictureRowsACellInTheMapsColours) {
  struct Case {
    const char* what;
    terminal::Rendering rendering;
    bool utf8;
    uint8_t top, bottom;  // the colours of the upper and lower five lines of every ten
    // A half block paints its upper half in the foreground (38) and its lower half in the
    // background (48), so top is expected under 38 and bottom under 48. In the 256-colour palette
    // pure red is 16 + 36 * 5 = 196 and pure green 16 + 6 * 5 = 46. Without UTF-8 a cell is a
    // space, which shows only its background.
    std::set<std::string> colours;
  } cases[] = {
      {"24-bit",
       terminal::Rendering::kTrueColourCells,
       true,
       1,
       2,
       {"38;2;255;0;0", "48;2;0;255;0"}},
      {"256", terminal::Rendering::k256ColourCells, true, 1, 2, {"38;5;196", "48;5;46"}},
      {"256, magenta", terminal::Rendering::k256ColourCells, true, 5, 5, {"38;5;201", "48;5;201"}},
      {"256, dark grey on the grey ramp",
       terminal::Rendering::k256ColourCells,
       true,
       8,
       8,
       {"38;5;240", "48;5;240"}},
      {"24-bit, light red",
       terminal::Rendering::kTrueColourCells,
       true,
       9,
       9,
       {"38;2;255;128;128", "48;2;255;128;128"}},
      {"no UTF-8: one colour a cell",
       terminal::Rendering::kTrueColourCells,
       false,
       4,
       4,
       {"48;2;0;0;255"}},
  };
  for (const Case& c : cases) {
    auto picture = picture::BuiltInPicture(false);
    for (int y = 0; y < 240; ++y)
      for (int x = 0; x < 384; ++x) picture->colour[y][x] = (y / 5) % 2 ? c.bottom : c.top;
    CellLook look = LookAt(terminal::RenderPicture(*picture, c.rendering, 10, 20, c.utf8));
    EXPECT_EQ(look.colours, c.colours) << c.what;
    // Every one of the 80 x 24 cells must be painted, as a half block or as a space but never as
    // both.
    EXPECT_EQ(look.half_blocks, c.utf8 ? 80 * 24 : 0) << c.what;
    EXPECT_EQ(look.blanks, c.utf8 ? 0 : 80 * 24) << c.what;
  }
}

TEST(CellRendering, ACellIsTheMeanOfThePixelsItCovers) {
  // High resolution: a cell covers ten pixels of five lines for each half. Every second pixel
  // column white, the rest black: mid-grey in 24-bit colour.
  auto picture = picture::BuiltInPicture(true);
  // Each half covers 50 pixels, 25 of them white, so the mean of every channel is 255 / 2 = 127.5.
  // The expected 128 shows that it is rounded up.
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 800; ++x) picture->colour[y][x] = x % 2 ? 3 : 0;
  CellLook look = LookAt(
      terminal::RenderPicture(*picture, terminal::Rendering::kTrueColourCells, 10, 20, true));
  EXPECT_EQ(look.colours, (std::set<std::string>{"38;2;128;128;128", "48;2;128;128;128"}));
}

/// The terminal as the view sees it: every byte drawn over, every redraw.
class RecordingScreen : public terminal::TerminalScreen {
 public:
  void DrawOver(const char* bytes, size_t count) override { drawn.append(bytes, count); }
  void Redraw() override { ++redraws; }
  // The size is filled in even when the result is false, so a caller that ignores the result would
  // draw for cells of 9 x 15 and be caught by the default-size test.
  bool CellPixels(int& width, int& height) override {
    width = 9;
    height = 15;
    return tells_cells;
  }
  std::string drawn;
  int redraws = 0;
  bool tells_cells = true;
};

/// Keys, and a terminal that answers the attributes query with `answer` (none when empty).
class AnsweringKeyboard : public ScriptedKeyboard {
 public:
  // Answers at once without waiting, but checks that the caller asked for the agreed time. An
  // empty answer stands for a terminal that stayed silent.
  bool AwaitDeviceAttributes(int max_millis, std::vector<int>& parameters) override {
    ++questions;
    EXPECT_EQ(max_millis, terminal::TerminalMonitor::kAnswerMillis);
    parameters = answer;
    return !answer.empty();
  }
  std::vector<int> answer;
  int questions = 0;
};

TEST(TerminalMonitorTest, SixelOnlyWhereTheTerminalSaysSo) {
  // A 4 among the parameters chooses Sixel, even where 24-bit colour is available. Parameters are
  // compared as whole numbers, so 40 and 14 do not count. Without Sixel, true_colour decides
  // between the two kinds of cells.
  struct Case {
    const char* what;
    bool can_ask, true_colour;
    std::vector<int> answer;
    terminal::Rendering rendering;
  } cases[] = {
      {"VT340-like", true, false, {63, 1, 2, 4, 6, 9}, terminal::Rendering::kSixel},
      {"Sixel, COLORTERM too", true, true, {62, 4}, terminal::Rendering::kSixel},
      {"no Sixel", true, false, {64, 1, 2, 6, 9, 15}, terminal::Rendering::k256ColourCells},
      {"no Sixel, 24-bit", true, true, {1, 2}, terminal::Rendering::kTrueColourCells},
      {"no answer", true, false, {}, terminal::Rendering::k256ColourCells},
      {"40 is not 4", true, false, {62, 40, 14}, terminal::Rendering::k256ColourCells},
      {"not asked: no keyboard on the terminal", false, true, {62, 4},
       terminal::Rendering::kTrueColourCells},
  };
  for (const Case& c : cases) {
    RecordingScreen screen;
    AnsweringKeyboard keyboard;
    keyboard.answer = c.answer;
    terminal::TerminalTraits traits;
    traits.drawn = true;
    traits.can_ask = c.can_ask;
    traits.true_colour = c.true_colour;
    terminal::TerminalMonitor monitor(screen, keyboard, traits);
    auto picture = picture::BuiltInPicture(true);
    // Picture, text, picture: the second picture must reuse the rendering already chosen, and the
    // single return to text accounts for exactly one redraw.
    monitor.ShowPicture(*picture);
    monitor.ShowText();
    monitor.ShowPicture(*picture);
    EXPECT_EQ(monitor.ChosenRendering(), c.rendering) << c.what;
    EXPECT_EQ(keyboard.questions, c.can_ask ? 1 : 0) << c.what << ": asked once a run";
    size_t queries = 0;
    // Counts the attributes query in what was drawn. The keyboard only awaits the answer, so the
    // question itself has to go out through the screen, as often as the keyboard is asked.
    for (size_t at = screen.drawn.find("\x1b[c"); at != std::string::npos;
         at = screen.drawn.find("\x1b[c", at + 1))
      ++queries;
    EXPECT_EQ(queries, c.can_ask ? 1u : 0u) << c.what;
    EXPECT_EQ(screen.drawn.find("\x1bPq") != std::string::npos,
              c.rendering == terminal::Rendering::kSixel)
        << c.what;
    EXPECT_EQ(screen.redraws, 1) << c.what;
  }
}

TEST(TerminalMonitorTest, TheTextScreenComesBackOnlyAfterAPicture) {
  RecordingScreen screen;
  AnsweringKeyboard keyboard;
  terminal::TerminalTraits traits;
  traits.drawn = true;
  terminal::TerminalMonitor monitor(screen, keyboard, traits);
  // No picture has covered the text yet, so there is nothing to give back.
  monitor.ShowText();
  EXPECT_EQ(screen.redraws, 0);
  auto picture = picture::BuiltInPicture(false);
  monitor.ShowPicture(*picture);
  EXPECT_EQ(screen.redraws, 0);
  monitor.ShowText();
  // The second call in a row finds the text already showing and must not redraw it.
  monitor.ShowText();
  EXPECT_EQ(screen.redraws, 1);
}

TEST(TerminalMonitorTest, NoTerminalNothingDrawnNothingAsked) {
  RecordingScreen screen;
  AnsweringKeyboard keyboard;
  // The keyboard would answer and asking is allowed, so only the unset drawn flag can keep the
  // monitor silent.
  keyboard.answer = {62, 4};
  terminal::TerminalTraits traits;  // not drawn
  traits.can_ask = true;
  terminal::TerminalMonitor monitor(screen, keyboard, traits);
  auto picture = picture::BuiltInPicture(true);
  monitor.ShowPicture(*picture);
  monitor.ShowText();
  EXPECT_EQ(screen.drawn, "");
  EXPECT_EQ(screen.redraws, 0);
  EXPECT_EQ(keyboard.questions, 0);
}

TEST(TerminalMonitorTest, ATerminalThatDoesNotTellItsCellsGetsADefaultSize) {
  if (!SixelDecoderThere()) GTEST_SKIP() << "no sixel2png";
  RecordingScreen screen;
  screen.tells_cells = false;
  AnsweringKeyboard keyboard;
  // The 4 selects Sixel, whose decoded size shows which cell size was used.
  keyboard.answer = {62, 4};
  terminal::TerminalTraits traits;
  traits.drawn = traits.can_ask = true;
  terminal::TerminalMonitor monitor(screen, keyboard, traits);
  auto picture = picture::BuiltInPicture(true);
  monitor.ShowPicture(*picture);
  // The attributes query is drawn ahead of the picture, but it starts with ESC [ and so does not
  // match this search.
  size_t start = screen.drawn.find("\x1bP"), end = screen.drawn.find("\x1b\\");
  ASSERT_NE(end, std::string::npos);
  auto image = DecodeSixelPicture(screen.drawn.substr(start, end + 2 - start));
  ASSERT_TRUE(image);
  EXPECT_TRUE(ShowsPicture(*image, *picture, 800, 480));  // cells of 10 x 20
}

}  // namespace
}  // namespace pixspool::testing
