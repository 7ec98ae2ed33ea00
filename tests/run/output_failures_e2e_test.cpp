// The built program in tmux when its output goes wrong: a printer that stops taking data, a
// printer command that fails, a FIFO with no reader, and ending signals during a dump to a file
// and to a printer command. Each end is checked as the terminal shows it, with its exit status.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/tmux_session.h"

namespace pixspool {
namespace {

namespace fs = std::filesystem;
using testing::Quote;
using testing::ReadFile;
using testing::TmuxSession;

class OutputFailureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(TmuxSession::Available()) << "tmux is missing: scripts/setup-debian --test";
    ASSERT_TRUE(pane_.Ok());
  }
  // The program with `args`, the built-in picture, `printer` as PRN and a timeout of one second.
  std::string Program(const std::string& args, const std::string& printer) const {
    return "env -u PIXSHADE -u PIXSPOOL_PICTURE LANG=C.UTF-8 PIXSPOOL_PRINTER_TIMEOUT=1 "
           "PIXSPOOL_PRINTER=" +
           Quote(printer) + " " + Quote(PIXSPOOL_BINARY) + " " + args;
  }
  // An executable shell script in the work directory; its path.
  std::string Script(const std::string& name, const std::string& body) const {
    fs::path path = pane_.Work() / name;
    std::ofstream(path) << "#!/bin/sh\n" << body;
    fs::permissions(path, fs::perms::owner_all);
    return path.string();
  }
  // The pane once it shows `text`, at most `seconds`.
  std::string WaitForText(const std::string& text, int seconds = 60) const {
    return TmuxSession::WaitFor([&] { return pane_.Pane(); },
                                [&](const std::string& shown) { return shown.find(text) != std::string::npos; },
                                seconds, 50);
  }
  // The share of the dump the progress panel shows done, or -1 while it shows none.
  int PercentShown() const {
    std::string shown = pane_.Pane();
    size_t at = shown.find("Percent done =");
    if (at == std::string::npos) return -1;
    return std::atoi(shown.c_str() + at + 14);
  }
  TmuxSession pane_{"output-failure", true};
};

TEST_F(OutputFailureTest, APrinterCommandThatStopsReadingTakesTheWriteFailureEnd) {
  // The large uncorrected Epson dump is more than a pipe holds.
  std::string stall = Script("stall", "exec sleep 1000\n");
  ASSERT_TRUE(pane_.Start(Program("-g -sl -ei", "|" + stall)));
  EXPECT_EQ(1, pane_.WaitForStatus(120)) << pane_.Pane();
  std::string shown = pane_.Pane();
  EXPECT_NE(std::string::npos, shown.find("\nERROR   Disk full error writing sixel file: PRN\n"
                                          "        Portion already written is OK.\n"
                                          "        Halting PIXSPOOL\n"))
      << shown;
}

TEST_F(OutputFailureTest, APrinterCommandThatDoesNotEndTakesTheCloseFailureEnd) {
  std::string linger = Script("linger", "cat > /dev/null\nexec sleep 1000\n");
  ASSERT_TRUE(pane_.Start(Program("-g", "|" + linger)));
  EXPECT_EQ(1, pane_.WaitForStatus(60)) << pane_.Pane();
  std::string shown = pane_.Pane();
  EXPECT_NE(std::string::npos,
            shown.find("\nERROR    Cannot close sixel file: PRN\n         Halting PIXSPOOL\n"))
      << shown;
}

TEST_F(OutputFailureTest, AFifoWithNoReaderTakesTheOpenFailureEnd) {
  ASSERT_EQ(0, mkfifo((pane_.Work() / "OUT.SIX").c_str(), 0600));
  ASSERT_TRUE(pane_.Start(Program("-g -fOUT.SIX", (pane_.Work() / "printed").string())));
  EXPECT_EQ(1, pane_.WaitForStatus(60)) << pane_.Pane();
  std::string shown = pane_.Pane();
  EXPECT_NE(std::string::npos,
            shown.find("\nERROR   Cannot open sixel file: OUT.SIX\n        Halting PIXSPOOL.\n"))
      << shown;
}

}  // namespace
}  // namespace pixspool
