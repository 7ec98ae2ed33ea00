// The built program in tmux when its output goes wrong: a printer that stops taking data, a
// printer command that fails, a FIFO with no reader, and ending signals during a dump to a file
// and to a printer command. Each end is checked as the terminal shows it, with its exit status.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "support/private_cupsd.h"
#include "support/tmux_session.h"

namespace pixspool::run {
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
  // The program with `args`, the built-in picture, `printer` as PRN (empty: the default), a
  // timeout of one second and the pane's time scale.
  std::string Program(const std::string& args, const std::string& printer) const {
    return "env -u PIXSHADE -u PIXSPOOL_PICTURE " +
           (printer.empty() ? std::string("-u PIXSPOOL_PRINTER ")
                            : "PIXSPOOL_PRINTER=" + Quote(printer) + " ") +
           "LANG=C.UTF-8 PIXSPOOL_PRINTER_TIMEOUT=1 " + pane_.TimeScale() + " " +
           Quote(PIXSPOOL_BINARY) + " " + args;
  }
  // Sends SIGTERM to the program, the only child of the pane's shell, once the panel shows
  // `percent` done; the share it showed then, or -1 when it never showed as much. The pane and
  // its shell stay, as a terminal would.
  int EndDuringTheDump(int percent) const {
    int shown = TmuxSession::WaitFor([&] { return PercentShown(); },
                                     [&](int p) { return p >= percent; }, 60, 50);
    if (shown < percent) return -1;
    long shell = pane_.PanePid();
    std::string children =
        ReadFile("/proc/" + std::to_string(shell) + "/task/" + std::to_string(shell) + "/children");
    int program = std::atoi(children.c_str());
    return program > 0 && kill(program, SIGTERM) == 0 ? shown : -1;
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
    return TmuxSession::WaitFor(
        [&] { return pane_.Pane(); },
        [&](const std::string& shown) { return shown.find(text) != std::string::npos; }, seconds,
        50);
  }
  // The pane's text, each line as the program wrote it however the pane wrapped it.
  std::string Joined() const { return pane_.Output("capture-pane -p -J -t pix"); }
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
  pane_.SetTimeScale(testing::kUnwatchedTimeScale);  // only the end is looked at
  // The large uncorrected Epson dump is more than a pipe holds.
  std::string stall = Script("stall", "exec sleep 1000\n");
  ASSERT_TRUE(pane_.Start(Program("-g -sl -ei", "|" + stall)));
  EXPECT_EQ(1, pane_.WaitForStatus(120)) << pane_.Pane();
  std::string shown = Joined();
  EXPECT_NE(std::string::npos, shown.find("\nERROR   Disk full error writing sixel file: PRN\n"
                                          "        Portion already written is OK.\n"
                                          "        Halting PIXSPOOL\n"
                                          "pixspool: printer command \"" +
                                          stall + "\" took no data for 1 second\n"))
      << shown;
}

TEST_F(OutputFailureTest, APrinterCommandThatDoesNotEndTakesTheCloseFailureEnd) {
  pane_.SetTimeScale(testing::kUnwatchedTimeScale);  // only the end is looked at
  std::string linger = Script("linger", "cat > /dev/null\nexec sleep 1000\n");
  ASSERT_TRUE(pane_.Start(Program("-g", "|" + linger)));
  EXPECT_EQ(1, pane_.WaitForStatus(60)) << pane_.Pane();
  std::string shown = Joined();
  EXPECT_NE(std::string::npos,
            shown.find("\nERROR    Cannot close sixel file: PRN\n         Halting PIXSPOOL\n"
                       "pixspool: printer command \"" +
                       linger + "\" did not end within 1 second\n"))
      << shown;
}

// EXIT during the dump, then a printer command that took everything and failed: the close's
// failure is told after the abort as after a whole dump, with status 1.
TEST_F(OutputFailureTest, AFailedCloseAfterExitTakesTheCloseFailureEnd) {
  std::string failing = Script("failing", "cat > /dev/null\nexit 3\n");
  ASSERT_TRUE(pane_.Start(Program("-g", "|" + failing)));
  ASSERT_GE(TmuxSession::WaitFor([&] { return PercentShown(); }, [](int p) { return p >= 0; }, 60, 50), 0)
      << pane_.Pane();
  pane_.Keys("F10");
  EXPECT_EQ(1, pane_.WaitForStatus(60)) << pane_.Pane();
  std::string shown = Joined();
  EXPECT_NE(std::string::npos,
            shown.find("\nERROR    Cannot close sixel file: PRN\n         Halting PIXSPOOL\n"
                       "pixspool: printer command \"" +
                       failing + "\" exited with status 3\n"))
      << shown;
}

TEST_F(OutputFailureTest, AFifoWithNoReaderTakesTheOpenFailureEnd) {
  ASSERT_EQ(0, mkfifo((pane_.Work() / "OUT.SIX").c_str(), 0600));
  ASSERT_TRUE(pane_.Start(Program("-g -fOUT.SIX", (pane_.Work() / "printed").string())));
  EXPECT_EQ(1, pane_.WaitForStatus(60)) << pane_.Pane();
  std::string shown = Joined();
  EXPECT_NE(std::string::npos,
            shown.find("\nERROR   Cannot open sixel file: OUT.SIX\n        Halting PIXSPOOL.\n"
                       "pixspool: cannot open \"OUT.SIX\" (a FIFO that nothing reads): No such "
                       "device or address\n"))
      << shown;
}

// A printer command's own message is no line of its own on the screen: it is quoted in the
// cause, after the end's messages, whether the command fails before or after taking the data.
TEST_F(OutputFailureTest, APrinterCommandsMessageIsQuotedInTheCause) {
  pane_.SetTimeScale(testing::kUnwatchedTimeScale);  // only the ends are looked at
  const std::string message = "lp: Destination \"x\" is not accepting jobs";
  struct Case {
    const char* name;
    const char* body;
    const char* args;
    std::string end;
    std::string how;
  };
  const Case kCases[] = {
      {"refuse", "exit 1\n", "-g -sl -ei",
       "ERROR   Disk full error writing sixel file: PRN\n        Portion already written is OK.\n"
       "        Halting PIXSPOOL\n",
       "exited with status 1 before taking all the data"},
      {"reject", "cat > /dev/null\nexit 1\n", "-g",
       "ERROR    Cannot close sixel file: PRN\n         Halting PIXSPOOL\n",
       "exited with status 1"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TmuxSession pane(std::string("printer-message-") + c.name, true);
    std::string script = (pane.Work() / c.name).string();
    std::ofstream(script) << "#!/bin/sh\necho '" << message << "' >&2\n" << c.body;
    fs::permissions(script, fs::perms::owner_all);
    ASSERT_TRUE(pane.Start(Program(c.args, "|" + script)));
    EXPECT_EQ(1, pane.WaitForStatus(120)) << pane.Pane();
    std::string shown = pane.Output("capture-pane -p -J -t pix");
    std::string cause =
        "pixspool: printer command \"" + script + "\" " + c.how + ": " + message + "\n";
    EXPECT_NE(std::string::npos, shown.find(c.end + cause)) << shown;
    size_t first = shown.find(message);
    EXPECT_EQ(shown.rfind(message), first) << shown;
  }
}

// SIGTERM during a dump to a file: every line written before it is in the file.
TEST_F(OutputFailureTest, ASignalDuringAFileDumpKeepsTheLinesWritten) {
  TmuxSession whole("whole-dump", true);
  ASSERT_TRUE(whole.Start(Program("-g -fWHOLE.SIX", "/dev/null")));
  ASSERT_TRUE(pane_.Start(Program("-g -fOUT.SIX", "/dev/null")));
  const int percent = EndDuringTheDump(40);
  ASSERT_GE(percent, 40) << pane_.Pane();
  EXPECT_EQ(128 + SIGTERM, pane_.WaitForStatus(30)) << pane_.Pane();
  ASSERT_EQ(0, whole.WaitForStatus(60)) << whole.Pane();
  const std::string dump = ReadFile(whole.Work() / "WHOLE.SIX");
  ASSERT_EQ(40, std::count(dump.begin(), dump.end(), '-'));  // one '-' ends each line
  const std::string kept = ReadFile(pane_.Work() / "OUT.SIX");
  ASSERT_FALSE(kept.empty());
  EXPECT_EQ(0, dump.compare(0, kept.size(), kept)) << "the file is no beginning of the dump";
  EXPECT_EQ('-', kept.back()) << "the file ends inside a line";
  // The panel showed `percent` of 40 bands, one line each, done before the signal.
  EXPECT_GE(std::count(kept.begin(), kept.end(), '-'), percent * 40 / 100);
}

// SIGTERM during a dump to a printer command: the command is told to give up before its input
// ends, so a print queue gets no job of a part of the dump.
TEST_F(OutputFailureTest, ASignalDuringADumpToAPrinterCommandStopsTheCommandFirst) {
  // The script keeps its input for `cat` in the background and waits; SIGTERM runs the trap.
  std::string record = Script("record",
                              "exec 3<&0\n"
                              "trap 'echo stopped > log; exit 143' TERM\n"
                              "trap 'echo hung up > log; exit 129' HUP\n"
                              "cat <&3 > got &\n"
                              "wait $!\n"
                              "echo input ended > log\n");
  ASSERT_TRUE(pane_.Start(Program("-g", "|" + record)));
  ASSERT_GE(EndDuringTheDump(20), 20) << pane_.Pane();
  EXPECT_EQ(128 + SIGTERM, pane_.WaitForStatus(30)) << pane_.Pane();
  std::string log =
      TmuxSession::WaitFor([&] { return ReadFile(pane_.Work() / "log"); },
                           [](const std::string& text) { return !text.empty(); }, 30, 50);
  EXPECT_EQ("stopped\n", log);
}

// The same with the default printer, `lp` to a print queue of a private cupsd: `lp` is stopped
// while it still sends the job, so the job never gets its document and nothing is printed.
TEST_F(OutputFailureTest, ASignalDuringADumpToThePrintQueueLeavesNothingToPrint) {
  testing::PrinterListener printer;
  ASSERT_TRUE(printer.Ok()) << printer.Error();
  testing::PrivateCupsd cupsd;
  ASSERT_TRUE(cupsd.Ok()) << cupsd.Error();
  ASSERT_EQ(cupsd.AddQueue("rainbow", printer.DeviceUri(), "", true), "");
  ASSERT_TRUE(pane_.Start(cupsd.ClientEnvironment() + Program("-g", "")));
  ASSERT_GE(EndDuringTheDump(40), 40) << pane_.Pane();
  EXPECT_EQ(128 + SIGTERM, pane_.WaitForStatus(30)) << pane_.Pane();
  // A job whose document came whole would be printed within moments; the wait ends once the
  // scheduler has settled the job (neither waiting to print nor printing), at most ten seconds.
  std::vector<testing::CupsJob> jobs = TmuxSession::WaitFor(
      [&] { return cupsd.Jobs(); },
      [](const std::vector<testing::CupsJob>& seen) {
        return !seen.empty() && seen[0].state != IPP_JSTATE_PENDING &&
               seen[0].state != IPP_JSTATE_PROCESSING;
      },
      10, 50);
  ASSERT_EQ(1u, jobs.size()) << cupsd.ErrorLog();
  // The scheduler keeps it waiting for its document, or gives it up; it never prints it.
  const ipp_jstate_t state = jobs[0].state;
  EXPECT_TRUE(state == IPP_JSTATE_HELD || state == IPP_JSTATE_ABORTED || state == IPP_JSTATE_CANCELED)
      << "job state " << state;
  EXPECT_EQ(0u, printer.Accepted()) << "the printer was sent a job";
}

// EXIT while the printer command takes nothing (the dump `args` waits to write, or at the
// close for the command to end): the wait ends at once and the abort road is taken, ABORTED!
// and status 0, the command told to give up so that it prints no part of the picture; the keys
// typed meanwhile are the program's, and nothing of them is left for the shell after it.
void ExitWhileThePrinterTakesNothing(TmuxSession& pane, const std::string& args, bool at_close) {
  const fs::path stalled = pane.Work() / "stalled";
  std::ofstream(stalled) << "#!/bin/sh\n"
                            "trap 'kill $!; echo stopped > log; exit 143' TERM\n"
                            "sleep 1000 &\n"
                            "wait $!\n"
                            "echo input ended > log\n";
  fs::permissions(stalled, fs::perms::owner_all);
  // What is left in the terminal's input after the run: up to 64 bytes, letters and blanks shown.
  const fs::path left_over = pane.Work() / "left-over";
  std::ofstream(left_over) << "#!/bin/bash\n"
                              "read -r -s -t 0.3 -N 64 rest\n"
                              "printf 'left over [%s]\\n' \"${rest//[^a-zA-Z ]/}\"\n";
  fs::permissions(left_over, fs::perms::owner_all);
  // The printer gets five seconds before it fails.
  const std::string program = "env -u PIXSHADE -u PIXSPOOL_PICTURE PIXSPOOL_PRINTER=" +
                              Quote("|" + stalled.string()) +
                              " LANG=C.UTF-8 PIXSPOOL_PRINTER_TIMEOUT=5 " + pane.TimeScale() + " " +
                              Quote(PIXSPOOL_BINARY) + " " + args;
  ASSERT_TRUE(pane.Start(program + "; echo $? > run-status; ./left-over"));
  // Stalled: the share done the panel shows stays the same for half a second.
  auto percent_shown = [&] {
    const std::string shown = pane.Pane();
    const size_t at = shown.find("Percent done =");
    return at == std::string::npos ? -1 : std::atoi(shown.c_str() + at + 14);
  };
  int last = -2;
  const int stalled_at = TmuxSession::WaitFor(
      [&] {
        const int now = percent_shown();
        const int seen = now == last ? now : -1;
        last = now;
        return seen;
      },
      [](int seen) { return seen >= 0; }, 60, 500);
  ASSERT_GE(stalled_at, 0) << pane.Pane();
  // The last band shows as 97 % done.
  if (at_close) {
    EXPECT_GE(stalled_at, 97) << pane.Pane();
  } else {
    EXPECT_LT(stalled_at, 97) << pane.Pane();
  }
  pane.Keys("-l 'echo typed'");
  pane.Keys("C-j F10");
  const auto pressed = std::chrono::steady_clock::now();
  const std::string aborted = TmuxSession::WaitFor(
      [&] { return pane.Pane(); },
      [](const std::string& shown) { return shown.find("ABORTED!") != std::string::npos; }, 4, 50);
  EXPECT_NE(aborted.find("ABORTED!"), std::string::npos) << aborted;
  const auto waited = std::chrono::steady_clock::now() - pressed;
  EXPECT_LT(waited, std::chrono::seconds(3));
  std::cout << "EXIT to ABORTED!: "
            << std::chrono::duration_cast<std::chrono::milliseconds>(waited).count() << " ms\n";
  const std::string status = TmuxSession::WaitFor(
      [&] { return ReadFile(pane.Work() / "run-status"); },
      [](const std::string& text) { return !text.empty(); }, 30, 50);
  EXPECT_EQ("0\n", status) << pane.Pane();
  const std::string log = TmuxSession::WaitFor(
      [&] { return ReadFile(pane.Work() / "log"); },
      [](const std::string& text) { return !text.empty(); }, 10, 50);
  EXPECT_EQ("stopped\n", log);
  const std::string after = TmuxSession::WaitFor(
      [&] { return pane.Pane(); },
      [](const std::string& shown) { return shown.find("left over [") != std::string::npos; }, 10, 50);
  EXPECT_NE(after.find("left over []"), std::string::npos) << after;
}

// The large Epson dump is more than a pipe holds: a write waits.
TEST_F(OutputFailureTest, ExitEndsAStalledPrinterWriteAsAnAbort) {
  ExitWhileThePrinterTakesNothing(pane_, "-g -sl -e", false);
}

// The small Sixel dump fits in the pipe: the close waits for the command to end.
TEST_F(OutputFailureTest, ExitEndsTheWaitForAStalledPrinterToEndAsAnAbort) {
  ExitWhileThePrinterTakesNothing(pane_, "-g", true);
}

}  // namespace
}  // namespace pixspool::run
