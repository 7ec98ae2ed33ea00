// Text through a private cupsd with CUPS's own document filters beside texttopixprint: a text
// file takes the text path (the printer's characters, not graphics), on the job's paper and with
// the queue's text options; the filter on its own refuses what it cannot print.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/private_cupsd.h"
#include "support/tmux_session.h"  // Quote, Run
#include "support/temp_dir.h"

namespace pixspool {
namespace {

namespace fs = std::filesystem;
using testing::CupsJob;
using testing::PrinterListener;
using testing::PrivateCupsd;
using testing::Quote;

// Sends the same 70-line UTF-8 text to an LA50 and an Epson queue with different options, and
// checks each stream's opening bytes, its first line, the absence of graphics and the number of
// pages. All cases share one cupsd, and two share one printer, so each pass uses the running job
// total and the connections already seen to pick out its own stream. The filter's refusals and its
// cancelling are then tested without cupsd, by running it directly through the shell or in a
// forked child.
TEST(TextQueueTest, TextTakesTheTextPathWithTheJobsOptions) {
  PrinterListener la50, epson;
  PrivateCupsd cupsd({PIXSPOOL_FILTER, PIXSPOOL_RASTER_FILTER, PIXSPOOL_TEXT_FILTER}, true);
  ASSERT_TRUE(cupsd.Ok()) << cupsd.Error();
  ASSERT_EQ(cupsd.AddQueue("la50", la50.DeviceUri(), std::string(PIXSPOOL_PPD_DIR) + "/pixla50.ppd"), "");
  ASSERT_EQ(cupsd.AddQueue("epson", epson.DeviceUri(), std::string(PIXSPOOL_PPD_DIR) + "/pixeps9.ppd"), "");
  const fs::path text = cupsd.Dir() / "notes.txt";
  {
    std::ofstream out(text, std::ios::binary);
    // The literal is split before the e because a hex escape takes every hex digit that follows
    // it, so \x9Fe would be read as one escape.
    for (int line = 1; line <= 70; ++line) out << "Line " << line << " of Gr\xC3\xBC\xC3\x9F" "e\n";
  }
  struct Case {
    const char* queue;
    PrinterListener* printer;
    std::string options;
    // The Epson start contains a NUL, so that case passes its length, 7; built from the plain
    // literal, the string would end after four bytes and the check would be weaker.
    std::string start;  // the stream's first bytes: the reset and the pitch
    std::string line;   // the first line as sent
    // The line spacing and the paper show here: 70 lines need two pages in the first case, but fit
    // on one at 8 lines per inch on A4.
    int pages;
  } cases[] = {
      {"la50", &la50, "", "\033c\033[1w\033[66t", "Line 1 of Gr\033(K}~e\r\n", 2},
      {"la50", &la50, "-o PixPitch=16.5 -o PixLinesPerInch=8 -o media=A4", "\033c\033[4w\033[70t\033[2z",
       "Line 1 of Gr\033(K}~e\r\n", 1},
      {"epson", &epson, "-o PixPitch=12", std::string("\033@\033R\0\033M", 7), "Line 1 of Gr\033R\2}~e\r\n", 2},
  };
  size_t jobs = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.queue) + " " + c.options);
    // Connections from earlier cases stay in the listener's list, so this count is also the index
    // of the stream that the coming job adds.
    const size_t before = c.printer->Connections().size();
    std::string said;
    ASSERT_EQ(cupsd.Client("lp -d " + std::string(c.queue) + " " + c.options + " " + Quote(text.string()), &said), 0)
        << said;
    // The wait takes the total of jobs since cupsd started, not the jobs of this case, so the
    // counter must grow by one with each lp call.
    const std::vector<CupsJob> ended = cupsd.WaitForJobsToEnd(++jobs);
    ASSERT_EQ(ended.back().state, IPP_JSTATE_COMPLETED) << cupsd.ErrorLog();
    const std::vector<std::string> received = c.printer->WaitForConnections(before + 1, 60);
    ASSERT_GT(received.size(), before);
    const std::string& stream = received[before];
    EXPECT_EQ(stream.compare(0, c.start.size(), c.start), 0) << testing::Quote(stream.substr(0, 40));
    EXPECT_NE(stream.find(c.line), std::string::npos);
    // The std::string makes this a comparison of text; two const char pointers would be compared
    // by address.
    EXPECT_EQ(stream.find(c.queue == std::string("la50") ? "\033P" : "\033L"), std::string::npos)
        << "no graphics";
    size_t feeds = 0;
    // Each page has to end in a form feed, the last one included, so two pages mean two feeds.
    for (char b : stream) feeds += b == '\f';
    EXPECT_EQ(feeds, size_t(c.pages));
  }
  EXPECT_NE(cupsd.ErrorLog().find("texttopixprint"), std::string::npos) << "the text filter ran";
}

// Each bad call must exit with 1 and leave exactly one ERROR: line, whose whole text is compared.
TEST(TextFilterTest, RefusesWhatItCannotPrint) {
  testing::TempDir dir("text-filter");
  const std::string filter = Quote(PIXSPOOL_TEXT_FILTER);
  // Placed before a command, the assignment sets PPD in the environment of that one run. The usage
  // case goes without it.
  const std::string ppd = "PPD=" + Quote(std::string(PIXSPOOL_PPD_DIR) + "/pixeps9.ppd") + " ";
  const std::string err = (dir.path() / "err").string();
  struct Case {
    std::string command;
    // Usually /dev/null. Writes to /dev/full fail with "No space left on device", which is how the
    // last case provokes an output error.
    std::string output;  // where the stream goes
    std::string error;   // the ERROR: line
  } cases[] = {
      {filter + " 1 user title", "/dev/null", "ERROR: usage: texttopixprint job-id user title copies options [file]"},
      {ppd + filter + " 1 user title 1 PixPitch=16.5 /dev/null", "/dev/null", "ERROR: PixPitch: '16.5' is not 10, 12 or 17"},
      {ppd + filter + " 1 user title 1 PixLinesPerInch=7 /dev/null", "/dev/null", "ERROR: PixLinesPerInch: '7' is not 6 or 8"},
      {ppd + filter + " 1 user title 1 PixLongLines=fold /dev/null", "/dev/null",
       "ERROR: PixLongLines: 'fold' is not wrap or cut"},
      {ppd + filter + " 1 user title 1 '' /nonexistent", "/dev/null", "ERROR: text /nonexistent: No such file or directory"},
      {ppd + filter + " 1 user title 1 '' /dev/null", "/dev/full",
       "ERROR: cannot write the printer stream: No space left on device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    // The filter's own output and messages are redirected, so the only thing left to capture is
    // the exit status that echo prints.
    EXPECT_EQ(testing::Run(c.command + " 2>" + Quote(err) + " >" + c.output + "; echo $?"), "1\n");
    // Lines without ERROR: are filtered out and may be present; a second error line would make the
    // comparison fail.
    const std::string said = testing::Run("grep ERROR: " + Quote(err));
    EXPECT_EQ(said, c.error + "\n");
  }
  // Two copies of a file: the stream twice.
  const fs::path text = dir.path() / "a.txt";
  std::ofstream(text) << "copy\n";
  const std::string twice = testing::Run(ppd + filter + " 1 user title 2 '' " + Quote(text.string()) + " 2>/dev/null");
  const std::string once = testing::Run(ppd + filter + " 1 user title 1 '' " + Quote(text.string()) + " 2>/dev/null");
  // The second copy is a complete stream of its own, so whatever opens and closes a single copy
  // appears twice.
  EXPECT_EQ(twice, once + once);
}

// The filter runs in a child with a FIFO as standard input, gets SIGTERM once it reports that it
// is printing, and must still exit normally with the printer reset.
TEST(TextFilterTest, ACancelEndsTheTextWithThePrinterReset) {
  testing::TempDir dir("text-cancel");
  const fs::path fifo = dir.path() / "text", out = dir.path() / "out", err = dir.path() / "err";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // A writer that stays: the filter waits for more text until it is cancelled.
  const int writer = open(fifo.c_str(), O_RDWR);
  ASSERT_GE(writer, 0);
  // The O_RDWR descriptor is a reader as well as a writer, so these 11 bytes can wait in the FIFO
  // before the child opens it.
  ASSERT_EQ(write(writer, "first line\n", 11), 11);
  const std::string ppd = std::string(PIXSPOOL_PPD_DIR) + "/pixla50.ppd";
  const pid_t pid = fork();
  if (pid == 0) {
    const int in = open(fifo.c_str(), O_RDONLY);
    const int out_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The child leaves through _exit, so that it does not run the exit handlers or flush the
    // buffers it copied from the test process.
    if (in < 0 || out_fd < 0 || err_fd < 0) _exit(126);
    dup2(in, 0);
    dup2(out_fd, 1);
    dup2(err_fd, 2);
    setenv("PPD", ppd.c_str(), 1);
    // The options argument is empty and no file follows it, so the text comes from standard input.
    // The cast gives the variadic call a null of pointer type to end its list.
    execl(PIXSPOOL_TEXT_FILTER, "texttopixprint", "1", "user", "title", "1", "", static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_GT(pid, 0);
  // Cancelled once it has begun.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // If the message does not appear within 20 seconds the loop gives up and the signal is sent
  // regardless; the checks below then decide.
  while (testing::ReadFile(err).find("INFO: Printing the text") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline)
    usleep(1000);
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  close(writer);
  // A process that SIGTERM kills by default is not WIFEXITED, so this passes only if the filter
  // handles the signal and returns 0.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  const std::string stream = testing::ReadFile(out);
  EXPECT_EQ(stream.compare(0, 2, "\033c"), 0);
  // With a stream of just two bytes, a single reset would satisfy both the check of the start and
  // that of the end.
  ASSERT_GE(stream.size(), 4u);
  EXPECT_EQ(stream.substr(stream.size() - 2), "\033c") << "the printer reset at the end";
  EXPECT_NE(testing::ReadFile(err).find("INFO: Cancelled"), std::string::npos);
}

}  // namespace
}  // namespace pixspool
