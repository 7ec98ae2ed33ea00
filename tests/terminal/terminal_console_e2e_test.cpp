// The built program on a real terminal emulator (tmux) whose size is not the screen's: a terminal
// too small is refused before anything is drawn, a resized one is drawn again, and the echo of a
// long file name leaves nothing behind on the panel's rows.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/tmux_session.h"

namespace pixspool::terminal {
namespace {

using testing::ReadFile;
using testing::TmuxSession;

/// The pane's rows, trailing blanks removed.
std::vector<std::string> Rows(const std::string& pane) {
  std::vector<std::string> rows;
  size_t start = 0;
  while (start < pane.size()) {
    size_t end = pane.find('\n', start);
    if (end == std::string::npos) end = pane.size();
    std::string row = pane.substr(start, end - start);
    row.erase(row.find_last_not_of(' ') + 1);
    rows.push_back(row);
    start = end + 1;
  }
  return rows;
}

std::string Row(const std::vector<std::string>& rows, int row) {
  return row >= 1 && row <= static_cast<int>(rows.size()) ? rows[row - 1] : "";
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

class TerminalConsoleE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
    ASSERT_TRUE(session_.Ok());
  }
  std::vector<std::string> WaitForRows(bool (*ready)(const std::vector<std::string>&)) {
    return TmuxSession::WaitFor([&] { return Rows(session_.Pane()); }, ready, 30, 50);
  }
  static bool MenuShown(const std::vector<std::string>& rows) {
    return Contains(Row(rows, 24), "<EXIT>/<CANCEL>                    to quit PIXSPOOL");
  }
  static bool PanelShown(const std::vector<std::string>& rows) {
    return Contains(Row(rows, 22), "Percent done =") &&
           Contains(Row(rows, 24), "Press <EXIT> or <CANCEL> to quit PIXSPOOL");
  }
  TmuxSession session_{"terminal", true};
};

TEST_F(TerminalConsoleE2eTest, TerminalSmallerThanTheScreenIsRefusedBeforeAnythingIsDrawn) {
  const struct {
    int columns, rows;
    const char* message;
  } cases[] = {
      {79, 24, "pixspool: the terminal is 79 x 24; the screen needs at least 80 x 24 (columns x rows)"},
      {80, 23, "pixspool: the terminal is 80 x 23; the screen needs at least 80 x 24 (columns x rows)"},
      {40, 10, "pixspool: the terminal is 40 x 10; the screen needs at least 80 x 24 (columns x rows)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.columns) + " x " + std::to_string(c.rows));
    TmuxSession session("small", true);
    ASSERT_TRUE(session.Ok());
    std::string errors = (session.Work() / "errors").string();
    ASSERT_TRUE(session.Start(session.Program("-g -ftest.six 2>" + testing::Quote(errors)),
                              c.columns, c.rows));
    EXPECT_EQ(session.WaitForStatus(30), 1);
    EXPECT_EQ(ReadFile(errors), std::string(c.message) + "\n");
    for (const std::string& row : Rows(session.Pane())) EXPECT_EQ(row, "");
    EXPECT_FALSE(std::filesystem::exists(session.Work() / "TEST.SIX"));
  }
}

TEST_F(TerminalConsoleE2eTest, HelpNeedsNoScreenAndIsGivenOnASmallTerminal) {
  ASSERT_TRUE(session_.Start(session_.Program("-h"), 60, 20));
  EXPECT_EQ(session_.WaitForStatus(30), 0);
}

TEST_F(TerminalConsoleE2eTest, ResizedTerminalGetsTheScreenDrawnAgain) {
  ASSERT_TRUE(session_.Start(session_.Program("")));
  // The legend on row 24 comes before the frame: the screen is whole once it shows the menu and
  // stays the same while the program waits for a key.
  std::string before, previous;
  for (int tries = 0; tries < 100; ++tries) {
    previous = before;
    before = TmuxSession::WaitFor(
        [&] { return session_.Pane(true); },
        [](const std::string& pane) { return MenuShown(Rows(pane)); }, 30, 50);
    if (before == previous) break;
    usleep(300 * 1000);
  }
  ASSERT_TRUE(MenuShown(Rows(before)));
  ASSERT_EQ(before, previous) << "the options screen never settled";
  // The terminal forgets what it showed (a reset), then changes size: only a redraw brings the
  // screen back.
  session_.Tmux("send-keys -R -t pix");
  auto blank = [](const std::vector<std::string>& rows) { return Row(rows, 24).empty(); };
  ASSERT_TRUE(blank(TmuxSession::WaitFor([&] { return Rows(session_.Pane()); }, blank, 30, 50)));
  session_.Tmux("resize-window -t pix -x 100 -y 30");
  // The redraw takes many writes: wait until it has come through whole, not only begun.
  const std::vector<std::string> was = Rows(before);
  auto redrawn = [&was](const std::string& pane) {
    const std::vector<std::string> rows = Rows(pane);
    if (rows.size() < 24) return false;
    for (int row = 1; row <= 24; ++row)
      if (Row(rows, row) != Row(was, row)) return false;
    return true;
  };
  std::string after = TmuxSession::WaitFor([&] { return session_.Pane(true); }, redrawn, 30, 50);
  std::vector<std::string> is = Rows(after);
  ASSERT_GE(is.size(), 24u);
  for (int row = 1; row <= 24; ++row) EXPECT_EQ(Row(is, row), Row(was, row)) << "row " << row;
  session_.Keys("F10");
  EXPECT_EQ(session_.WaitForStatus(30), 0);
}

TEST_F(TerminalConsoleE2eTest, LongFileNameLeavesNoEchoOnThePanelRows) {
  // 72 characters wrap from row 21 to row 22; 300 run off the bottom and scroll the terminal.
  for (size_t length : {72u, 300u}) {
    SCOPED_TRACE(std::to_string(length) + " characters");
    TmuxSession session("echo", true);
    ASSERT_TRUE(session.Ok());
    ASSERT_TRUE(session.Start(session.Program("")));
    auto look = [&] { return Rows(session.Pane()); };
    ASSERT_TRUE(MenuShown(TmuxSession::WaitFor(look, MenuShown, 30, 50)));
    std::vector<std::string> menu = look();
    session.Keys("3 Right End");  // File, then SELECT
    auto prompt = [](const std::vector<std::string>& rows) {
      return Contains(Row(rows, 21), "Filename <RET>:");
    };
    ASSERT_TRUE(prompt(TmuxSession::WaitFor(look, prompt, 30, 50)));
    ASSERT_TRUE(TmuxSession::WaitFor([&] { return session.Cursor(); },
                                     [](const std::string& at) { return at == "29,21"; }, 30, 50) ==
                "29,21");
    std::string name;
    for (size_t i = 0; i < length; ++i) name += static_cast<char>('a' + i % 26);
    session.Keys("-l " + testing::Quote(name));
    session.Keys("Enter");
    ASSERT_TRUE(MenuShown(TmuxSession::WaitFor(look, MenuShown, 30, 50)));
    session.Keys("F12");  // DO
    std::vector<std::string> panel = TmuxSession::WaitFor(look, PanelShown, 30, 50);
    ASSERT_TRUE(PanelShown(panel));
    EXPECT_EQ(Row(panel, 21), "");
    EXPECT_EQ(Row(panel, 22).substr(0, 26), std::string(26, ' '));
    EXPECT_EQ(Row(panel, 23), "");
    EXPECT_EQ(Row(panel, 24), "                Press <EXIT> or <CANCEL> to quit PIXSPOOL");
    // Nothing above moved: the title and the frame are where they were.
    for (int row : {1, 2, 4, 6, 10, 14, 16, 18, 20}) EXPECT_EQ(Row(panel, row), Row(menu, row));
    session.Keys("F10");
    EXPECT_EQ(session.WaitForStatus(60), 0);
  }
}

TEST_F(TerminalConsoleE2eTest, ANonAsciiNameShowsAsTheCharactersItSpells) {
  // Given on the command line, and typed after SELECT; the file is named as given, in capitals
  // where the letters are a to z.
  for (bool typed : {false, true}) {
    SCOPED_TRACE(typed ? "typed" : "given");
    TmuxSession session("utf8-name", true);
    ASSERT_TRUE(session.Ok());
    session.SetTimeScale(testing::kUnwatchedTimeScale);  // only the file is looked at after DO
    ASSERT_TRUE(session.Start(session.Program(typed ? "" : "-fcaf\xC3\xA9.six")));
    auto look = [&] { return Rows(session.Pane()); };
    ASSERT_TRUE(MenuShown(TmuxSession::WaitFor(look, MenuShown, 30, 50)));
    if (typed) {
      session.Keys("3 Right End");  // File, then SELECT
      auto prompt = [](const std::vector<std::string>& rows) {
        return Contains(Row(rows, 21), "Filename <RET>:");
      };
      ASSERT_TRUE(prompt(TmuxSession::WaitFor(look, prompt, 30, 50)));
      session.Keys("-l " + testing::Quote("caf\xC3\xA9.six"));
      session.Keys("Enter");
    }
    auto named = [](const std::vector<std::string>& rows) {
      return MenuShown(rows) && Contains(Row(rows, 12), " File CAF\xC3\xA9.SIX  ");
    };
    std::vector<std::string> menu = TmuxSession::WaitFor(look, named, 30, 50);
    EXPECT_TRUE(named(menu)) << Row(menu, 12);
    session.Keys("F12");  // DO
    EXPECT_EQ(session.WaitForStatus(60), 0);
    EXPECT_TRUE(std::filesystem::exists(session.Work() / "CAF\xC3\xA9.SIX"));
  }
}

}  // namespace
}  // namespace pixspool::terminal
