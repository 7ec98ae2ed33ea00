// The real program in a real terminal emulator (tmux): the progress panel as the terminal shows
// it, with the bar's rendition read back, the closing messages, the disk-space warning on a small
// file system, and a wait for keys that costs no processor time.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/tmux_session.h"

namespace pixspool::console {
namespace {

namespace fs = std::filesystem;
using testing::Quote;
using testing::ReadFile;
using testing::TmuxSession;

/// One cell as the terminal emulator shows it.
struct Shown {
  char32_t ch = U' ';
  bool bold = false;
  bool reverse = false;
};
using ShownRow = std::vector<Shown>;

/// Reads `capture-pane -p -e` lines: UTF-8 text with SGR sequences between the cells.
std::vector<ShownRow> ParseCapture(const std::string& text) {
  std::vector<ShownRow> rows;
  size_t i = 0;
  while (rows.size() < 24 && i <= text.size()) {
    ShownRow row;
    bool bold = false, reverse = false;
    while (i < text.size() && text[i] != '\n') {
      unsigned char c = static_cast<unsigned char>(text[i]);
      if (c == 0x1b && i + 1 < text.size() && text[i + 1] == '[') {
        size_t end =
            text.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", i + 2);
        if (end == std::string::npos) break;
        if (text[end] == 'm') {
          std::vector<int> params;
          std::string p = text.substr(i + 2, end - i - 2);
          size_t s = 0;
          do {
            size_t e = p.find_first_of(";:", s);
            std::string part = p.substr(s, e == std::string::npos ? std::string::npos : e - s);
            params.push_back(part.empty() ? 0 : std::stoi(part));
            s = e == std::string::npos ? p.size() + 1 : e + 1;
          } while (s <= p.size());
          for (size_t k = 0; k < params.size(); ++k) {
            int v = params[k];
            if (v == 0) bold = reverse = false;
            if (v == 1) bold = true;
            if (v == 22) bold = false;
            if (v == 7) reverse = true;
            if (v == 27) reverse = false;
            if ((v == 38 || v == 48) && k + 1 < params.size()) k += params[k + 1] == 5 ? 2 : 4;
          }
        }
        i = end + 1;
        continue;
      }
      if (c == 0x0e || c == 0x0f) {  // SO and SI: in and out of the line-drawing set
        ++i;
        continue;
      }
      if (c == 0x1b) {  // a character set designation and the like
        i += 3;
        continue;
      }
      int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
      char32_t cp = extra == 0 ? c : c & (0x3F >> extra);
      for (int k = 1; k <= extra && i + k < text.size(); ++k)
        cp = cp << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
      i += 1 + extra;
      row.push_back({cp, bold, reverse});
    }
    ++i;
    row.resize(80);
    rows.push_back(row);
  }
  while (rows.size() < 24) rows.push_back(ShownRow(80));
  return rows;
}

/// Columns `first` to `last` of a row (from 1), as ASCII ('?' for anything else).
std::string Text(const std::vector<ShownRow>& rows, int row, int first, int last) {
  std::string text;
  for (int c = first; c <= last; ++c) {
    char32_t ch = rows[row - 1][c - 1].ch;
    text += ch < 128 ? static_cast<char>(ch) : '?';
  }
  return text;
}

/// The reverse-video columns of a row as '#' and '.'.
std::string ReverseMap(const std::vector<ShownRow>& rows, int row) {
  std::string map;
  for (const Shown& s : rows[row - 1]) map += s.reverse ? '#' : '.';
  return map;
}

/// The pane's 24 rows with their renditions.
std::vector<ShownRow> Capture(const TmuxSession& pane) { return ParseCapture(pane.Pane(true)); }

template <typename Ready>
std::vector<ShownRow> WaitFor(const TmuxSession& pane, Ready ready, int seconds = 30) {
  return TmuxSession::WaitFor([&] { return Capture(pane); }, ready, seconds, 50);
}

bool PanelShown(const std::vector<ShownRow>& rows) {
  return Text(rows, 22, 27, 40) == "Percent done =" && Text(rows, 22, 48, 48) == ".";
}

const std::string kBar = std::string(25, '.') + std::string(25, '#') + std::string(30, '.');

class ProgressPanelE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
    ASSERT_TRUE(pane_.Ok());
  }
  TmuxSession pane_{"panel"};
};

TEST_F(ProgressPanelE2eTest, PanelWhileOutputRunsThenDoneInTheBar) {
  ASSERT_TRUE(pane_.Start(pane_.Program("-g")));
  auto rows = WaitFor(pane_, PanelShown);
  ASSERT_TRUE(PanelShown(rows)) << "the progress panel did not appear";
  EXPECT_EQ(Text(rows, 21, 1, 80), std::string(80, ' '));
  EXPECT_EQ(Text(rows, 22, 1, 26), std::string(26, ' '));
  std::string figure = Text(rows, 22, 45, 49);
  EXPECT_TRUE(figure[3] == '.' && std::isdigit(static_cast<unsigned char>(figure[2])) &&
              std::isdigit(static_cast<unsigned char>(figure[4])))
      << figure;
  EXPECT_EQ(Text(rows, 22, 50, 80), std::string(31, ' '));
  EXPECT_EQ(ReverseMap(rows, 22), kBar);
  EXPECT_EQ(
      Text(rows, 24, 1, 80),
      std::string(16, ' ') + "Press <EXIT> or <CANCEL> to quit PIXSPOOL" + std::string(23, ' '));
  for (int row : {21, 23, 24}) EXPECT_EQ(ReverseMap(rows, row), std::string(80, '.')) << row;
  for (int c = 1; c <= 80; ++c) EXPECT_FALSE(rows[21][c - 1].bold) << c;

  auto done = [](const std::vector<ShownRow>& r) { return Text(r, 22, 36, 40) == "DONE!"; };
  rows = WaitFor(pane_, done);
  ASSERT_TRUE(done(rows)) << "DONE! did not appear";
  EXPECT_EQ(Text(rows, 22, 1, 80), std::string(35, ' ') + "DONE!" + std::string(40, ' '));
  EXPECT_EQ(ReverseMap(rows, 22), kBar);
  for (int row : {21, 23, 24}) EXPECT_EQ(Text(rows, row, 1, 80), std::string(80, ' ')) << row;
  EXPECT_EQ(pane_.WaitForStatus(20), 0);
}

TEST_F(ProgressPanelE2eTest, ExitKeyStopsTheOutputWithAbortedInPlainCells) {
  ASSERT_TRUE(pane_.Start(pane_.Program("-g")));
  ASSERT_TRUE(PanelShown(WaitFor(pane_, PanelShown)));
  pane_.Keys("F10");
  auto aborted = [](const std::vector<ShownRow>& r) { return Text(r, 22, 35, 42) == "ABORTED!"; };
  auto rows = WaitFor(pane_, aborted);
  ASSERT_TRUE(aborted(rows)) << "ABORTED! did not appear";
  EXPECT_EQ(Text(rows, 22, 1, 80), std::string(34, ' ') + "ABORTED!" + std::string(38, ' '));
  EXPECT_EQ(ReverseMap(rows, 22), std::string(80, '.'));
  EXPECT_EQ(pane_.WaitForStatus(20), 0);
}

TEST_F(ProgressPanelE2eTest, WarningOnAFileSystemTooSmallForTheEstimate) {
  // A 20 KB file system of the test's own (private mount namespace), against 31.528 KB estimated.
  fs::path small = pane_.Work() / "small";
  fs::create_directory(small);
  std::string mount =
      "unshare -rm sh -c " + Quote("mount -t tmpfs -o size=20k none " + Quote(small.string()) +
                                   " && cd " + Quote(small.string()) + " && %s");
  char probe[4096];
  std::snprintf(probe, sizeof probe, mount.c_str(), "true");
  if (std::system((std::string(probe) + " >/dev/null 2>&1").c_str()) != 0)
    GTEST_SKIP() << "no private tmpfs can be mounted here";
  char command[4096];
  std::snprintf(command, sizeof command, mount.c_str(), pane_.Program("-g -fOUT.SIX").c_str());
  ASSERT_TRUE(pane_.Start(command));
  auto rows = WaitFor(pane_, PanelShown);
  ASSERT_TRUE(PanelShown(rows));
  EXPECT_EQ(Text(rows, 21, 1, 80),
            std::string(18, ' ') + "WARNING: May not be enough disk space" + std::string(25, ' '));
  EXPECT_EQ(ReverseMap(rows, 21), std::string(80, '.'));
  EXPECT_EQ(pane_.WaitForStatus(30), 0);
}

TEST_F(ProgressPanelE2eTest, WaitingForKeysCostsNoProcessorTime) {
  // The DEC line-drawing set this time (no UTF-8 locale).
  ASSERT_TRUE(pane_.Exec(pane_.Program("", "C")));
  // The legend is drawn before the frame; the frame's lower-right corner is the last cell drawn.
  auto legend = [](const std::vector<ShownRow>& r) {
    char32_t last = r[19][78].ch;
    return Text(r, 24, 9, 24) == "<EXIT>/<CANCEL> " && (last == U'┘' || last == U'j');
  };
  auto rows = WaitFor(pane_, legend);
  ASSERT_TRUE(legend(rows)) << "the options screen did not appear";
  char32_t corner = rows[5][0].ch;
  EXPECT_TRUE(corner == U'┌' || corner == U'l') << static_cast<uint32_t>(corner);

  long pid = pane_.PanePid();
  ASSERT_GT(pid, 0);
  auto cpu_ticks = [pid] {
    std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
    size_t p = stat.rfind(')');
    if (p == std::string::npos) return -1L;
    std::vector<std::string> fields;
    size_t s = p + 2;
    while (s < stat.size()) {
      size_t e = stat.find(' ', s);
      fields.push_back(stat.substr(s, e - s));
      if (e == std::string::npos) break;
      s = e + 1;
    }
    // After the name: state is field 3, utime 14 and stime 15 of the whole line.
    return fields.size() > 12 ? std::stol(fields[11]) + std::stol(fields[12]) : -1L;
  };
  EXPECT_EQ(ReadFile("/proc/" + std::to_string(pid) + "/comm"), "pixspool\n");
  long before = cpu_ticks();
  std::this_thread::sleep_for(std::chrono::seconds(3));
  long after = cpu_ticks();
  ASSERT_GE(before, 0);
  long hz = sysconf(_SC_CLK_TCK);
  // A busy poll would take the whole 3 s; a tenth of a second is a wide margin for waking up.
  EXPECT_LE(after - before, hz / 10) << "ticks of " << hz << " per second";
  pane_.Keys("F10");
}

}  // namespace
}  // namespace pixspool::console
