// The preview of the built program on real terminals: half-block cells in tmux during the pause
// and the text screen exactly as before after it; Sixel graphics for a pseudo-terminal peer that
// answers it has them, decoded with sixel2png; nothing drawn without a terminal.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "picture/picture.h"
#include "support/monitor_checks.h"
#include "support/pseudo_terminal.h"
#include "support/temp_dir.h"
#include "support/time_scale.h"
#include "support/tmux_session.h"

namespace pixspool::testing {
namespace {

struct Rgb {
  int red = -1, green = -1, blue = -1;  // -1: the terminal's default
  bool operator==(const Rgb&) const = default;
};

struct Cell {
  char32_t glyph = U' ';
  Rgb foreground, background;
  int fg_index = -1, bg_index = -1;  // 256-colour palette index, when given so
};

// The pane as captured with its escapes (tmux capture-pane -e): 24 rows of 80 cells.
std::vector<std::vector<Cell>> Cells(const std::string& text) {
  std::vector<std::vector<Cell>> rows(1);
  Cell pen;
  for (size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\n') {
      rows.emplace_back();
      ++i;
    } else if (c == 0x1b && i + 1 < text.size() && text[i + 1] == '[') {
      size_t end = text.find_first_of("ABCDEFGHJKSTfmhlsu", i + 2);
      if (end == std::string::npos) break;
      if (text[end] == 'm') {
        std::vector<int> p;
        std::stringstream body(text.substr(i + 2, end - i - 2));
        for (std::string item; std::getline(body, item, ';');) p.push_back(item.empty() ? 0 : std::stoi(item));
        if (p.empty()) p.push_back(0);
        for (size_t k = 0; k < p.size(); ++k) {
          if (p[k] == 0) {
            pen = Cell{};
          } else if ((p[k] == 38 || p[k] == 48) && k + 1 < p.size()) {
            Rgb& colour = p[k] == 38 ? pen.foreground : pen.background;
            int& index = p[k] == 38 ? pen.fg_index : pen.bg_index;
            if (p[k + 1] == 2 && k + 4 < p.size()) {
              colour = {p[k + 2], p[k + 3], p[k + 4]};
              index = -1;
              k += 4;
            } else if (p[k + 1] == 5 && k + 2 < p.size()) {
              index = p[k + 2];
              colour = Rgb{};
              k += 2;
            }
          } else if (p[k] == 39) {
            pen.foreground = Rgb{};
            pen.fg_index = -1;
          } else if (p[k] == 49) {
            pen.background = Rgb{};
            pen.bg_index = -1;
          }
        }
      }
      i = end + 1;
    } else {
      int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
      char32_t cp = extra == 0 ? c : c & (0x3F >> extra);
      for (int k = 1; k <= extra && i + k < text.size(); ++k)
        cp = cp << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
      Cell cell = pen;
      cell.glyph = cp;
      rows.back().push_back(cell);
      i += 1 + extra;
    }
  }
  rows.resize(24);
  for (auto& row : rows) row.resize(80);
  return rows;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  lines.resize(24);
  return lines;
}

bool HalfBlocksEverywhere(const std::vector<std::vector<Cell>>& cells) {
  for (const auto& row : cells)
    for (const Cell& cell : row)
      if (cell.glyph != U'\u2580') return false;
  return true;
}

// The one colour index of the picture's pixels under half `half` (0 top, 1 bottom) of the cell at
// `row`, `column` (from 0): -1 when they are not all the same. A cell is ten pixels of five lines
// a half at high resolution.
int UniformColour(const picture::Picture& picture, int row, int column, int half) {
  int colour = -1;
  for (int y = row * 10 + half * 5; y < row * 10 + half * 5 + 5; ++y)
    for (int x = column * 10; x < column * 10 + 10; ++x) {
      if (colour >= 0 && picture.colour[y][x] != colour) return -1;
      colour = picture.colour[y][x];
    }
  return colour;
}

class PreviewInTmux : public ::testing::TestWithParam<bool> {};

// With and without 24-bit colour: during the pause every cell is a half block, and where the
// pixels under a half are all one colour the half shows that colour exactly; afterwards the
// options screen is back cell for cell, and the progress panel follows.
TEST_P(PreviewInTmux, HalfBlocksThenTheScreenAsBefore) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "no tmux";
  const bool true_colour = GetParam();
  const std::string colour_term = true_colour ? "env COLORTERM=truecolor " : "env -u COLORTERM ";

  // The program starts once tmux copies everything it writes to a file. Its five seconds of
  // preview last half a second at the watched time scale.
  TmuxSession session("preview", true);
  ASSERT_TRUE(session.Ok());
  const std::filesystem::path stream = session.Work() / "stream";
  ASSERT_TRUE(session.Start("while [ ! -e go ]; do sleep 0.05; done; " + colour_term +
                            session.Program("-d5 -g")));
  ASSERT_EQ(session.Tmux("pipe-pane -O -t pix " + Quote("cat > " + Quote(stream.string()))), 0);
  std::ofstream(session.Work() / "go").put('\n');
  auto during = TmuxSession::WaitFor([&] { return Cells(session.Pane(true)); },
                                     HalfBlocksEverywhere, 20, 20);
  ASSERT_TRUE(HalfBlocksEverywhere(during)) << session.Pane();

  auto picture = std::make_unique<picture::Picture>();
  picture::BuiltInHighPicture(*picture);
  const int palette_index[4] = {16, 196, 46, 231};  // black, red, green, white in the cube
  int uniform_halves = 0;
  for (int row = 0; row < 24; ++row)
    for (int column = 0; column < 80; ++column)
      for (int half = 0; half < 2; ++half) {
        int colour = UniformColour(*picture, row, column, half);
        if (colour < 0) continue;
        ++uniform_halves;
        const Cell& cell = during[row][column];
        const picture::MapColour& m = picture->colour_map[colour];
        if (true_colour)
          ASSERT_EQ(half == 0 ? cell.foreground : cell.background, (Rgb{m.red, m.green, m.blue}))
              << "row " << row + 1 << " column " << column + 1 << " half " << half;
        else
          ASSERT_EQ(half == 0 ? cell.fg_index : cell.bg_index, palette_index[colour])
              << "row " << row + 1 << " column " << column + 1 << " half " << half;
      }
  EXPECT_GT(uniform_halves, 1000);  // most of the picture is areas of one colour

  std::string after = TmuxSession::WaitFor([&] { return session.Pane(true); },
                                           [](const std::string& p) {
                                             return p.find("Percent done") != std::string::npos;
                                           },
                                           20, 50);
  // The screen before the preview: what the program wrote before its question to the terminal,
  // shown by a second tmux.
  const std::string written = ReadFile(stream);
  const size_t question = written.find("\x1b[c");
  ASSERT_NE(question, std::string::npos);
  const std::filesystem::path prefix = session.Work() / "before";
  std::ofstream(prefix, std::ios::binary) << written.substr(0, question);
  TmuxSession replay("preview-before", true);
  ASSERT_TRUE(replay.Start("cat " + Quote(prefix.string())));
  std::string before = TmuxSession::WaitFor([&] { return replay.Pane(true); },
                                            [](const std::string& p) {
                                              return p.find("Preview display") != std::string::npos;
                                            },
                                            20, 50);
  std::vector<std::string> before_lines = Lines(before), after_lines = Lines(after);
  for (int row = 0; row < 20; ++row)
    EXPECT_EQ(after_lines[row], before_lines[row]) << "row " << row + 1;
  EXPECT_NE(after.find("Press <EXIT> or <CANCEL> to quit PIXSPOOL"), std::string::npos) << after;
  EXPECT_EQ(after.find("\u2580"), std::string::npos);
  session.Keys("F10");  // EXIT: the output stops after its current band
  EXPECT_EQ(session.WaitForStatus(60), 0);
}

INSTANTIATE_TEST_SUITE_P(Colours, PreviewInTmux, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "TrueColour" : "Palette256";
                         });

// ---- The built program on a pseudo-terminal whose peer is this test ----------------------

struct PeerRun {
  std::string received;  // everything the program wrote on the terminal
  int questions = 0;     // primary device attributes queries
  int status = -1;
};

// Runs the program with `args` on a pseudo-terminal of 80 x 24 cells of 9 x 15 pixels; the peer
// answers each attributes query with `answer` (none when empty), and presses EXIT (F10) once
// the output's panel shows.
PeerRun RunWithPeer(const std::string& args, const std::string& picture, const std::string& answer) {
  PeerRun run;
  TerminalLaunch launch;
  std::istringstream words(args);
  for (std::string word; words >> word;) launch.args.push_back(word);
  launch.size = {24, 80, 720, 360};
  launch.env = {{"LANG", "C.UTF-8"},
                {"PIXSPOOL_PRINTER", "/dev/null"},
                {"COLORTERM", ""},
                {"PIXSPOOL_PICTURE", picture}};
  size_t looked = 0;
  bool exited = false;
  launch.while_running = [&](pid_t, int master, int, const std::string& received) {
    for (size_t at; (at = received.find("\x1b[c", looked)) != std::string::npos;) {
      ++run.questions;
      looked = at + 3;
      if (!answer.empty() && write(master, answer.data(), answer.size()) < 0) return true;
    }
    if (received.size() > looked + 3) looked = received.size() - 3;
    if (!exited && received.find("Percent done") != std::string::npos)
      exited = write(master, "\x1b[21~", 5) == 5;
    return false;
  };
  const TerminalRun ended = RunOnTerminal(launch);
  run.received = ended.terminal;
  run.status = ended.status;
  return run;
}

TEST(PreviewOnASixelTerminal, ThePictureInItsColoursFillingTheScreen) {
  if (!SixelDecoderThere()) GTEST_SKIP() << "no sixel2png";
  struct Case {
    const char* args;
    const char* picture;
    bool high;
  } cases[] = {{"-d1 -g", "", true}, {"-d1 -g -r1", "@medium", false}};
  for (const Case& c : cases) {
    // What xterm started as a VT340 answers.
    PeerRun run = RunWithPeer(c.args, c.picture, "\x1b[?63;1;2;4;6;9;15;16;22;28c");
    EXPECT_EQ(run.status, 0) << c.args;
    EXPECT_EQ(run.questions, 1) << c.args;
    size_t start = run.received.find("\x1bP"), end = run.received.find("\x1b\\", start);
    ASSERT_NE(end, std::string::npos) << c.args;
    auto image = DecodeSixelPicture(run.received.substr(start, end + 2 - start));
    ASSERT_TRUE(image) << c.args;
    auto picture = picture::BuiltInPicture(c.high);
    EXPECT_TRUE(ShowsPicture(*image, *picture, 720, 360)) << c.args;
    // Then the screen is erased and the text drawn again before the output's panel.
    std::string later = run.received.substr(end);
    size_t options = later.find("1. Resolution"), panel = later.find("Percent done");
    EXPECT_NE(later.find("\x1b[2J"), std::string::npos) << c.args;
    EXPECT_NE(options, std::string::npos) << c.args;
    EXPECT_LT(options, panel) << c.args;
  }
}

TEST(PreviewOnASixelTerminal, ATerminalThatNeverAnswersGetsCells) {
  PeerRun run = RunWithPeer("-d1 -g", "", "");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.questions, 1);
  EXPECT_EQ(run.received.find("\x1bP"), std::string::npos);
  EXPECT_NE(run.received.find("\u2580"), std::string::npos);
}

TEST(PreviewWithoutATerminal, NothingDrawnThePauseAllTheSame) {
  // At real time: the pause is the point.
  TempDir dir("noterm");
  std::string command = "cd " + Quote(dir.path().string()) + " && env PIXSPOOL_PRINTER=/dev/null " +
                        std::string(platform::kTimeScaleVariable) + "=" + kRealTimeScale + " " +
                        Quote(PIXSPOOL_BINARY) + " -d1 -g";
  // EXIT (F10) waits on standard input, so the output stops at its first band: the run lasts
  // the pause and the 2.5 seconds of ABORTED!, and no less.
  auto begun = std::chrono::steady_clock::now();
  std::string out = testing::Run("printf '\\033[21~' | (" + command + "); echo status $?");
  EXPECT_GE(std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count(), 3.45);
  EXPECT_EQ(out.find("\x1b[c"), std::string::npos);
  EXPECT_EQ(out.find("\x1bP"), std::string::npos);
  EXPECT_EQ(out.find("\u2580"), std::string::npos);
  EXPECT_NE(out.find("status 0"), std::string::npos) << out;
}

}  // namespace
}  // namespace pixspool::testing
