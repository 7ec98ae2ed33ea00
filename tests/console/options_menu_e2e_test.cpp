// The options screen of the real program in a real terminal emulator (tmux): what it shows, what
// the keys do, how F10 quits and how a file dump is started from it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sstream>
#include <vector>

#include "support/tmux_session.h"

namespace pixspool::console {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::TmuxSession;

/// One line of the pane as code points, padded with blanks to 80 columns.
std::u32string Decode(const std::string& line) {
  std::u32string out;
  for (size_t i = 0; i < line.size();) {
    unsigned char c = static_cast<unsigned char>(line[i]);
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    char32_t cp = extra == 0 ? c : c & (0x3F >> extra);
    for (int k = 1; k <= extra && i + k < line.size(); ++k)
      cp = cp << 6 | (static_cast<unsigned char>(line[i + k]) & 0x3F);
    out.push_back(cp);
    i += 1 + extra;
  }
  if (out.size() < 80) out.resize(80, U' ');
  return out;
}

std::u32string U32(const std::string& ascii) { return std::u32string(ascii.begin(), ascii.end()); }

/// The frame as tokens: '-' horizontal, '|' vertical, '+' corner or tee; anything else '?'. Takes
/// both the Unicode box-drawing characters and the VT100 line-drawing letters.
char FrameToken(char32_t c) {
  switch (c) {
    case U'─': case U'q': return '-';
    case U'│': case U'x': return '|';
    case U'┌': case U'┐': case U'└': case U'┘': case U'┬': case U'┴':
    case U'l': case U'k': case U'm': case U'j': case U'w': case U'v': return '+';
    default: return '?';
  }
}

/// The pane's 24 rows as code points.
std::vector<std::u32string> Capture(const TmuxSession& session) {
  std::vector<std::u32string> rows;
  std::string text = session.Pane();
  size_t start = 0;
  while (rows.size() < 24 && start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    rows.push_back(Decode(text.substr(start, end - start)));
    start = end + 1;
  }
  while (rows.size() < 24) rows.push_back(Decode(""));
  return rows;
}

/// Waits (at most `seconds`) until `ready` holds for the pane; returns the last capture.
template <typename Ready>
std::vector<std::u32string> WaitFor(const TmuxSession& session, Ready ready, int seconds = 20) {
  return TmuxSession::WaitFor([&] { return Capture(session); }, ready, seconds, 100);
}

/// Columns `first` to `last` of a row.
std::u32string Cols(const std::vector<std::u32string>& rows, int row, int first, int last) {
  return rows[row - 1].substr(first - 1, last - first + 1);
}

/// True when `row` shows `text` from `column`.
bool ShowsAt(const std::vector<std::u32string>& rows, int row, int column, const std::string& text) {
  return Cols(rows, row, column, column + static_cast<int>(text.size()) - 1) == U32(text);
}

bool MenuShown(const std::vector<std::u32string>& rows) {
  return ShowsAt(rows, 24, 7, "  <EXIT>/<CANCEL>                    to quit PIXSPOOL");
}

/// The row whose marker stands at column 4, or 0.
int MarkedRow(const std::vector<std::u32string>& rows) {
  for (int row = 8; row <= 18; row += 2)
    if (Cols(rows, row, 4, 5) == U"->") return row;
  return 0;
}

std::u32string Setting(const std::vector<std::u32string>& rows, int row, size_t length) {
  return Cols(rows, row, 35, static_cast<int>(34 + length));
}

class OptionsMenuE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
    ASSERT_TRUE(session_.Ok());
  }
  /// Starts the program and waits for its key legend.
  std::vector<std::u32string> StartMenu(const std::string& args = "") {
    EXPECT_TRUE(session_.Start(session_.Program(args)));
    auto rows = WaitFor(session_, MenuShown);
    EXPECT_TRUE(MenuShown(rows)) << "the options screen did not appear";
    return rows;
  }
  TmuxSession session_{"menu", true};
};

/// What differs from the options screen as it stands before the first key; empty when nothing.
std::vector<std::string> StartScreenMismatches(const std::vector<std::u32string>& rows) {
  std::vector<std::string> wrong;
  auto expect = [&](bool ok, const std::string& what) {
    if (!ok) wrong.push_back(what);
  };
  for (int row : {1, 2}) {
    expect(Cols(rows, row, 1, 13) == std::u32string(13, U' '), "title row start");
    expect(ShowsAt(rows, row, 14, "PIXSPOOL V4.2"), "title row " + std::to_string(row));
  }
  expect(Cols(rows, 4, 1, 23) == std::u32string(23, U' ') && rows[3][23] != U' ',
         "the maker's line from column 24");

  // The frame: rows 6 and 20 across, columns 1, 32 and 79 down.
  for (int row = 6; row <= 20; ++row) {
    for (int column = 1; column <= 79; ++column) {
      bool edge_row = row == 6 || row == 20;
      bool edge_column = column == 1 || column == 32 || column == 79;
      if (!edge_row && !edge_column) continue;
      char want = edge_row && edge_column ? '+' : edge_row ? '-' : '|';
      char32_t got = rows[row - 1][column - 1];
      std::ostringstream what;
      what << "frame at " << row << "," << column << ": U+" << std::hex
           << static_cast<uint32_t>(got);
      expect(FrameToken(got) == want, what.str());
    }
  }

  const struct {
    int row;
    const char* title;
    const char* setting;
  } options[] = {
      {8, "1. Resolution", " High   (800 x 240)"},
      {10, "2. Size", " Small   (dot-for-dot reproduction)"},
      {12, "3. Destination", " Printer"},
      {14, "4. Graphics protocol", " DEC Sixel   (LA50 2/1 aspect ratio)"},
      {16, "5. Colours to print", " 1,2,3,4,5,6,7,8,9,10,11,12,13,14,15"},
      {18, "6. Preview display", " Off"},
  };
  for (const auto& o : options) {
    expect(ShowsAt(rows, o.row, 7, o.title), o.title);
    std::string setting = o.setting;
    setting.resize(44, ' ');
    expect(ShowsAt(rows, o.row, 35, setting), setting);
  }
  expect(MarkedRow(rows) == 8, "marker on row 8");
  expect(ShowsAt(rows, 21, 7, "  <UP-ARROW>/<DOWN-ARROW>/<RETURN>   to select option"), "row 21");
  expect(ShowsAt(rows, 22, 7, "  <LEFT-ARROW>/<RIGHT-ARROW>/<SPACE> to select setting of option"),
         "row 22");
  expect(ShowsAt(rows, 23, 7, "  <DO>                               to begin output"), "row 23");
  expect(MenuShown(rows), "row 24");
  return wrong;
}

TEST_F(OptionsMenuE2eTest, ShowsTheWholeOptionsScreen) {
  ASSERT_TRUE(session_.Start(session_.Program("")));
  auto rows = WaitFor(session_, [](const auto& r) { return StartScreenMismatches(r).empty(); });
  EXPECT_EQ(StartScreenMismatches(rows), std::vector<std::string>{});
}

TEST_F(OptionsMenuE2eTest, KeysMoveTheMarkerAndFlipSettings) {
  ASSERT_TRUE(MenuShown(StartMenu()));
  const struct {
    const char* keys;
    int marked;
    int row;               // a row to look at afterwards
    const char* setting;   // what it shows from column 35
  } steps[] = {
      {"Up", 18, 18, " Off"},
      {"Right", 18, 18, " On   (5 seconds)"},
      {"Down", 8, 8, " High   (800 x 240)"},
      {"Enter", 10, 10, " Small   (dot-for-dot reproduction)"},
      {"Left", 10, 10, " Large   (full page with expanded dots)"},
      {"5", 16, 16, " 1,2,3,4,5,6,7,8,9,10,11,12,13,14,15"},
      {"Space", 16, 16, " 0"},
      {"3", 12, 12, " Printer"},
      {"Right", 12, 12, " File OUT.SIX   (press <SELECT> to alter)"},
      {"9", 12, 14, " DEC Sixel   (LA50 2/1 aspect ratio)"},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.keys);
    std::string setting = step.setting;
    std::u32string want = U32(setting);
    session_.Keys(step.keys);
    auto rows = WaitFor(session_, [&](const auto& r) {
      return MarkedRow(r) == step.marked && Setting(r, step.row, setting.size()) == want;
    });
    EXPECT_EQ(MarkedRow(rows), step.marked);
    EXPECT_EQ(Setting(rows, step.row, setting.size()), want);
    EXPECT_NE(FrameToken(rows[step.row - 1][78]), '?');  // the right frame line stays
  }
}

TEST_F(OptionsMenuE2eTest, ExitQuitsWithTheScreenClearedAndNothingCreated) {
  ASSERT_TRUE(MenuShown(StartMenu()));
  session_.Keys("F10");
  EXPECT_EQ(session_.WaitForStatus(20), 0);
  auto blank = [](const auto& r) {
    for (const auto& line : r)
      if (line.find_first_not_of(U' ') != std::u32string::npos) return false;
    return true;
  };
  auto rows = WaitFor(session_, blank);  // tmux may still be reading the last output
  for (int row = 1; row <= 24; ++row)
    EXPECT_EQ(rows[row - 1].substr(0, 80), std::u32string(80, U' ')) << "row " << row;
  EXPECT_TRUE(fs::is_empty(session_.Work()));
  EXPECT_FALSE(fs::exists(session_.Printer()));
}

TEST_F(OptionsMenuE2eTest, FileNameTypedWithSelectIsWrittenOnDo) {
  session_.SetTimeScale(testing::kUnwatchedTimeScale);  // only the file is looked at after DO
  ASSERT_TRUE(MenuShown(StartMenu()));
  session_.Keys("3 Right");
  session_.Keys("End");  // SELECT
  auto prompt = [](const auto& r) { return ShowsAt(r, 21, 7, "   Filename <RET>: "); };
  ASSERT_TRUE(prompt(WaitFor(session_, prompt)));
  // The cursor goes to the entry just before the line input starts; keys typed earlier are
  // dropped, as the console drops them.
  std::string cursor;
  auto at_entry = [&](const auto&) { return (cursor = session_.Cursor()) == "29,21"; };
  WaitFor(session_, at_entry);
  ASSERT_EQ(cursor, "29,21");
  // The terminal's own line editing: the echo from column 29, Backspace erasing.
  session_.Keys("-l pic.sixx");
  auto echoed = [](const auto& r) { return ShowsAt(r, 21, 29, "pic.sixx"); };
  EXPECT_TRUE(echoed(WaitFor(session_, echoed)));
  session_.Keys("BSpace");
  session_.Keys("Enter");
  std::u32string shown = U" File PIC.SIX   (press <SELECT> to alter)";
  auto rows =
      WaitFor(session_, [&](const auto& r) { return Setting(r, 12, shown.size()) == shown; });
  EXPECT_EQ(Setting(rows, 12, shown.size()), shown);
  EXPECT_TRUE(MenuShown(rows));  // the legend is back

  session_.Keys("Escape '[29~'");  // DO
  EXPECT_EQ(session_.WaitForStatus(120), 0);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(session_.Work()))
    names.push_back(entry.path().filename().string());
  ASSERT_EQ(names, std::vector<std::string>{"PIC.SIX"});
  std::string data = ReadFile(session_.Work() / "PIC.SIX");
  ASSERT_GT(data.size(), 4u);
  EXPECT_EQ(data.substr(0, 2), "\x1bP");       // ESC P: device control string
  EXPECT_EQ(data.substr(data.size() - 2), "\x1b\\");  // ESC \: string terminator
  EXPECT_FALSE(fs::exists(session_.Printer()));
}

}  // namespace
}  // namespace pixspool::console
