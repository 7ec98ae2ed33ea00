// The application under load and faults: sixteen clients at once sending JPEG pictures and PWG
// raster of each type, and PDF through a private cupsd's driverless queue, with pollers of the
// printer's attributes and web pages beside them: every request answered in time, every job ended
// and printed once, whole and apart from the others, each client's jobs started in its order;
// kill -9 at any moment keeps the printers; a printer that takes no data, one that resets the
// connection mid-job, and a raster document cut short, each with its job's end.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "support/ipptool_files.h"
#include "support/loopback_port.h"
#include "support/printer_app_server.h"
#include "support/private_cupsd.h"  // PrinterListener
#include "support/raster_files.h"  // Append
#include "support/test_documents.h"

namespace pixspool::printer_app {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;
using testing::PrinterAppServer;
using testing::WaitUntil;
using testing::PrinterListener;
using testing::Quote;

/// How long a poller's request may take before it counts as unanswered.
constexpr int kAnswerSeconds = 2;

size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

/// An ipptool file that passes when the printer has no job still to end.
std::string NoJobLeftTest(const std::filesystem::path& dir) {
  const auto test = dir / "no-job-left.test";
  std::ofstream(test) << "{\n NAME \"No job left\"\n OPERATION Get-Jobs\n"
                         " GROUP operation-attributes-tag\n"
                         " ATTR charset attributes-charset utf-8\n"
                         " ATTR naturalLanguage attributes-natural-language en\n"
                         " ATTR uri printer-uri $uri\n"
                         " ATTR keyword which-jobs not-completed\n"
                         " STATUS successful-ok\n EXPECT !job-id\n}\n";
  return test.string();
}

/// The slowest answer and the unanswered requests of the pollers.
struct PollRecord {
  std::mutex mutex;
  long slowest_ms = 0;
  int requests = 0;
  std::vector<std::string> unanswered;
  void Add(long ms, bool answered, const std::string& what) {
    std::lock_guard<std::mutex> lock(mutex);
    ++requests;
    slowest_ms = std::max(slowest_ms, ms);
    if (!answered) unanswered.push_back(what);
  }
};

/// The order the server's jobs start in, read from its log as it grows: PAPPL moves the log
/// aside at 1 MB, over what it moved before, and a busy run at log-level debug does so more than
/// once, so the log read only at the end would have lost its first starts.
class StartWatch {
 public:
  explicit StartWatch(const PrinterAppServer& app) : dir_(app.Dir()), thread_([this] {
    while (!stop_) {
      Read();
      std::this_thread::sleep_for(milliseconds(50));
    }
  }) {}
  ~StartWatch() {
    stop_ = true;
    thread_.join();
  }
  /// The jobs in the order they first started.
  std::vector<int> Started() {
    Read();
    std::lock_guard<std::mutex> lock(mutex_);
    return started_;
  }

 private:
  /// The log moved aside and the log, read while PAPPL moved nothing.
  std::string WholeLog() const {
    const auto moved = dir_ / "server.log.O";
    for (;;) {
      struct stat before{}, after{};
      stat(moved.c_str(), &before);
      std::string log = testing::ReadFile(moved) + testing::ReadFile(dir_ / "server.log");
      stat(moved.c_str(), &after);
      if (before.st_ino == after.st_ino) return log;
    }
  }
  /// Each read overlaps the one before (the log moves aside at most once between two), so the
  /// starts not seen before follow those seen, in the log's order.
  void Read() {
    const std::string log = WholeLog();
    const std::regex start(R"(\[Job (\d+)\] Starting print job\.)");
    std::lock_guard<std::mutex> lock(mutex_);
    for (std::sregex_iterator it(log.begin(), log.end(), start), end; it != end; ++it) {
      const int id = std::stoi((*it)[1]);
      if (std::find(started_.begin(), started_.end(), id) == started_.end()) started_.push_back(id);
    }
  }

  std::filesystem::path dir_;
  std::mutex mutex_;
  std::vector<int> started_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

TEST(LoadTest, SixteenClientsAtOnceWithPollersEachJobPrintedOnceWholeAndApart) {
  PrinterAppServer app({"PIXSPOOL_PRINTER_TIMEOUT=5"});
  ASSERT_TRUE(app.Ok()) << app.Error();
  PrinterListener listener;
  ASSERT_TRUE(listener.Ok()) << listener.Error();
  ASSERT_EQ(app.AddPrinter("lp", "la50", listener.DeviceUri()), "");
  // Large enough that jobs wait for one another at the printer.
  const std::string jpeg = testing::Picture(1200, 600, 300, 150, 600, 300, true, app.Dir());
  // Print-Job on Letter, showing the new job's number.
  const std::string print = testing::PrintJobTest(app.Dir(), " DISPLAY job-id\n");
  // One page of each PWG raster type, as phones and Ghostscript send them, beside the JPEG.
  struct Document {
    std::string path, format;
  };
  std::vector<Document> documents = {{jpeg, "image/jpeg"}};
  for (const auto& [name, options] :
       {std::pair<const char*, const char*>{"black_1", "-r300 -dcupsColorSpace=3 -dcupsBitsPerColor=1"},
        {"sgray_8", "-r144x72 -dcupsColorSpace=18 -dcupsBitsPerColor=8"},
        {"srgb_8", "-r150 -dcupsColorSpace=19 -dcupsBitsPerColor=8"}})
    documents.push_back({testing::Ghostscript(testing::LetterDocument({{{1, 1, 3, 2}}}), "pwgraster",
                                              options, app.Dir(), std::string(name) + ".pwg"),
                         "image/pwg-raster"});
  // PDF through CUPS's driverless queue, whose jobs come as Apple raster.
  testing::PrivateCupsd cupsd({}, /*system_filters=*/true);
  ASSERT_TRUE(cupsd.Ok()) << cupsd.Error();
  ASSERT_EQ(cupsd.AddEverywhereQueue("Q", app.PrinterUri("lp")), "");
  const std::string pdf = testing::Pdf(testing::LetterDocument({{{2, 2, 1, 1}}}), app.Dir());
  constexpr int kPdfJobs = 4;

  constexpr int kClients = 16, kJobsEach = 4;
  std::atomic<bool> stop_polling{false};
  PollRecord polls;
  std::vector<std::thread> pollers;
  pollers.emplace_back([&] {
    while (!stop_polling) {
      const auto start = steady_clock::now();
      std::string out;
      const int status = app.Shell("ipptool -T " + std::to_string(kAnswerSeconds) + " " +
                                       Quote(app.PrinterUri("lp")) + " get-printer-attributes.test",
                                   &out);
      polls.Add(std::chrono::duration_cast<milliseconds>(steady_clock::now() - start).count(),
                status == 0, "Get-Printer-Attributes: " + out);
    }
  });
  pollers.emplace_back([&] {
    const std::string url = "http://localhost:" + std::to_string(app.Port());
    while (!stop_polling) {
      for (const char* page_path : {"/", "/lp", "/lp/jobs"}) {
        const auto start = steady_clock::now();
        std::string out;
        const int status = app.Shell("curl -sS -o /dev/null -w '%{http_code}' --max-time " +
                                         std::to_string(kAnswerSeconds) + " " +
                                         Quote(url + page_path),
                                     &out);
        polls.Add(std::chrono::duration_cast<milliseconds>(steady_clock::now() - start).count(),
                  status == 0 && out == "200", std::string("GET ") + page_path + ": " + out);
      }
    }
  });

  StartWatch starts(app);
  // Each client's job numbers, in the order it sent them; and what went wrong.
  std::mutex mutex;
  std::vector<std::vector<int>> client_jobs(kClients);
  std::vector<std::string> failures;
  std::vector<std::thread> clients;
  clients.emplace_back([&] {
    for (int j = 0; j < kPdfJobs; ++j) {
      std::string out;
      if (cupsd.Client("lp -d Q -o media=na_letter_8.5x11in " + Quote(pdf), &out) != 0) {
        std::lock_guard<std::mutex> lock(mutex);
        failures.push_back("lp: " + out);
      }
    }
  });
  for (int c = 0; c < kClients; ++c) {
    clients.emplace_back([&, c] {
      for (int j = 0; j < kJobsEach; ++j) {
        const Document& document = documents[static_cast<size_t>(c + j) % documents.size()];
        std::string out;
        const int status = app.Ipptool(
            "lp", "-d filetype=" + document.format + " -f " + Quote(document.path) + " " + Quote(print),
            &out);
        std::smatch id;
        std::lock_guard<std::mutex> lock(mutex);
        if (status == 0 && std::regex_search(out, id, std::regex(R"(job-id\s*\n-+\s*\n\s*(\d+))")))
          client_jobs[c].push_back(std::stoi(id[1]));
        else
          failures.push_back("client " + std::to_string(c) + ": " + out);
      }
    });
  }
  for (std::thread& client : clients) client.join();
  const std::vector<testing::CupsJob> queued = cupsd.WaitForJobsToEnd(kPdfJobs, 120);
  for (const testing::CupsJob& job : queued)
    EXPECT_EQ(job.state, IPP_JSTATE_COMPLETED) << "CUPS job " << job.id << cupsd.ErrorLog();
  std::string output;
  const bool all_ended = WaitUntil([&] {
    return app.Ipptool("lp", Quote(NoJobLeftTest(app.Dir())), &output) == 0;
  }, 60);
  stop_polling = true;
  for (std::thread& poller : pollers) poller.join();

  EXPECT_TRUE(failures.empty()) << failures.size() << " failed, the first: " << failures.front();
  EXPECT_TRUE(all_ended) << "jobs still to end:\n" << output;
  EXPECT_TRUE(polls.unanswered.empty())
      << polls.unanswered.size() << " of " << polls.requests
      << " requests unanswered in time, the first: " << polls.unanswered.front();
  std::printf("pollers: %d requests, the slowest answered in %ld ms\n", polls.requests,
              polls.slowest_ms);

  // At the printer: one page a job, each begun and ended before the next begins.
  const size_t jobs = kClients * kJobsEach + kPdfJobs;
  ASSERT_TRUE(WaitUntil([&] { return listener.Accepted() == listener.Connections().size(); }, 30));
  size_t pages = 0;
  for (const std::string& stream : listener.Connections()) {
    pages += Count(stream, "\033Pq");
    EXPECT_EQ(Count(stream, "\033Pq"), Count(stream, "\033\\")) << "a page left open";
    size_t at = 0;
    bool open = false;
    while ((at = stream.find('\033', at)) != std::string::npos && at + 1 < stream.size()) {
      const char next = stream[at + 1];
      if (next == 'P') {
        EXPECT_FALSE(open) << "a page begun inside another at byte " << at;
        open = true;
      } else if (next == '\\') {
        open = false;
      }
      ++at;
    }
  }
  EXPECT_EQ(pages, jobs) << "each job printed once";

  // PAPPL 1.3 may start a job twice; the second start must print nothing (the pages above).
  const std::string log = app.Log();
  const size_t second_starts = Count(log, "started a second time");
  std::printf("jobs: %zu from %d clients; PAPPL's second starts, kept from printing: %zu\n", jobs,
              kClients, second_starts);

  // One client's jobs in the order it sent them.
  const std::vector<int> started_order = starts.Started();
  ASSERT_EQ(started_order.size(), jobs) << "each job started";
  int out_of_order = 0;
  for (const std::vector<int>& sent : client_jobs)
    for (size_t i = 1; i < sent.size(); ++i) {
      const auto first = std::find(started_order.begin(), started_order.end(), sent[i - 1]);
      const auto second = std::find(started_order.begin(), started_order.end(), sent[i]);
      if (second < first) ++out_of_order;
    }
  std::printf("a client's jobs started out of the order sent: %d of %d\n", out_of_order,
              kClients * (kJobsEach - 1));
  // Each job comes after the client's one before it has come, so it starts after it.
  EXPECT_EQ(out_of_order, 0) << "the start order:" << [&] {
    std::string order;
    for (int id : started_order) order += " " + std::to_string(id);
    return order;
  }();
}

TEST(LoadTest, KillNineAtAnyMomentKeepsThePrintersAndTheirSettings) {
  PrinterAppServer app;
  ASSERT_TRUE(app.Ok()) << app.Error();
  PrinterListener listener;
  ASSERT_EQ(app.AddPrinter("first", "la50", listener.DeviceUri()), "");
  ASSERT_EQ(app.AddPrinter("second", "epson", listener.DeviceUri()), "");
  const std::string jpeg = testing::Picture(120, 60, 30, 15, 60, 30, true, app.Dir());
  const std::filesystem::path state =
      app.Dir() / "home/.local/state/pixspool-printer-app/pixspool-printer-app.state";
  const char* kQualities[] = {"high", "draft", "normal"};
  std::mt19937 random(24);  // the same moments on each run
  std::string out;
  for (int round = 0; round < 6; ++round) {
    const std::string quality = kQualities[round % 3];
    ASSERT_EQ(app.Command("modify -d second -o print-quality=" + quality, &out), 0) << out;
    ASSERT_TRUE(WaitUntil([&] {
      return testing::ReadFile(state).find("print-quality-default " + quality) != std::string::npos;
    }, 10))
        << "round " << round << ": the change never saved";
    // Jobs that end while the server is killed: each end saves the state again.
    const int jobs = std::uniform_int_distribution<int>(0, 4)(random);
    for (int j = 0; j < jobs; ++j) app.Command("submit -d first " + Quote(jpeg));
    std::this_thread::sleep_for(milliseconds(std::uniform_int_distribution<int>(0, 300)(random)));
    app.Kill();
    app.Start();
    ASSERT_TRUE(app.Ok()) << "round " << round << ": " << app.Error();
    ASSERT_EQ(app.Command("printers", &out), 0) << out;
    EXPECT_NE(out.find("first"), std::string::npos) << "round " << round << ":\n" << out;
    EXPECT_NE(out.find("second"), std::string::npos) << "round " << round << ":\n" << out;
    ASSERT_EQ(app.Command("options -d second", &out), 0) << out;
    EXPECT_NE(out.find("-o print-quality=" + quality + " (default)"), std::string::npos)
        << "round " << round << ":\n" << out;
  }
}

/// The job states `jobs -d p` lists.
std::string JobStates(const PrinterAppServer& app) {
  std::string out;
  app.Command("jobs -d p", &out);
  return out;
}

/// The log's lines about jobs, for a failure's message.
std::string JobLines(const std::string& log) {
  std::string lines;
  size_t at = 0;
  while ((at = log.find("[Job ", at)) != std::string::npos) {
    const size_t begin = log.rfind('\n', at) + 1;
    const size_t end = log.find('\n', at);
    lines += log.substr(begin, end - begin) + "\n";
    at = end;
  }
  return lines;
}

/// True when `text` holds `part`.
bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

/// A stand-in printer that takes the first `take_bytes` of a connection (16 KB unless told) and
/// then resets it, as a printer switched off mid-job.
class ClosingListener {
 public:
  explicit ClosingListener(size_t take_bytes = 16384) : take_bytes_(take_bytes) {
    fd_ = testing::ListenOnLoopback(4, port_);
    thread_ = std::thread([this] {
      while (!stop_) {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, 20) <= 0) continue;
        const int connection = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        char chunk[4096];
        for (size_t taken = 0; taken < take_bytes_;) {
          const ssize_t n = read(connection, chunk, sizeof chunk);
          if (n <= 0) break;
          taken += static_cast<size_t>(n);
        }
        // A reset rather than a goodbye: what a printer switched off mid-job leaves.
        linger reset{1, 0};
        setsockopt(connection, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        close(connection);
      }
    });
  }
  ~ClosingListener() {
    stop_ = true;
    thread_.join();
    close(fd_);
  }
  std::string DeviceUri() const { return "socket://127.0.0.1:" + std::to_string(port_); }

 private:
  size_t take_bytes_;
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

/// A stand-in printer that takes about 1 KB a second from one connection until told to take the
/// rest at once; it keeps every byte.
class SlowListener {
 public:
  SlowListener() {
    fd_ = testing::ListenOnLoopback(4, port_, /*receive_buffer=*/4096);  // a printer's small window
    thread_ = std::thread([this] { Serve(); });
  }
  ~SlowListener() {
    stop_ = true;
    thread_.join();
    close(fd_);
  }
  SlowListener(const SlowListener&) = delete;
  SlowListener& operator=(const SlowListener&) = delete;
  std::string DeviceUri() const { return "socket://127.0.0.1:" + std::to_string(port_); }
  size_t BytesRead() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return stream_.size();
  }
  /// Takes the rest at full speed; the whole stream once the sender has closed (at most
  /// `seconds`), or "" when it has not.
  std::string Drain(int seconds) {
    fast_ = true;
    if (!WaitUntil([&] { return ended_.load(); }, seconds)) return "";
    std::lock_guard<std::mutex> lock(mutex_);
    return stream_;
  }

 private:
  void Serve() {
    int connection = -1;
    while (!stop_ && !ended_) {
      pollfd p{connection < 0 ? fd_ : connection, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      if (connection < 0) {
        connection = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        continue;
      }
      char chunk[65536];
      const ssize_t n = read(connection, chunk, fast_ ? sizeof chunk : 100);
      if (n <= 0) {
        ended_ = true;
        break;
      }
      {
        std::lock_guard<std::mutex> lock(mutex_);
        stream_.append(chunk, static_cast<size_t>(n));
      }
      if (!fast_) std::this_thread::sleep_for(milliseconds(100));  // the printer's pace
    }
    if (connection >= 0) close(connection);
  }
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false}, fast_{false}, ended_{false};
  mutable std::mutex mutex_;
  std::string stream_;
  std::thread thread_;
};

TEST(FaultTest, SigtermStopsTheServerInSecondsWithAJobPrintingItsPageEndedWell) {
  PrinterAppServer app;
  ASSERT_TRUE(app.Ok()) << app.Error();
  SlowListener printer;
  ASSERT_EQ(app.AddPrinter("p", "la50", printer.DeviceUri()), "");
  const std::string jpeg = testing::GreyPage(app.Dir());
  std::string out;
  // More than the connection's queues hold, so that the job's writes wait for the printer.
  ASSERT_EQ(app.Command("submit -d p -o copies=30 " + Quote(jpeg), &out), 0) << out;
  ASSERT_TRUE(WaitUntil([&] { return printer.BytesRead() > 2000; }, 10)) << JobStates(app);
  const auto start = steady_clock::now();
  app.Stop();
  const auto stop_ms = std::chrono::duration_cast<milliseconds>(steady_clock::now() - start).count();
  std::printf("SIGTERM with a job printing at 1 KB/s: stopped in %lld ms\n",
              static_cast<long long>(stop_ms));
  EXPECT_LT(stop_ms, 10000);
  const std::string log = app.Log();
  EXPECT_TRUE(Has(log, "The server stops: the job ends here.")) << JobLines(log);
  EXPECT_TRUE(Has(log, "Aborted")) << JobLines(log);
  const std::string stream = printer.Drain(60);
  ASSERT_GE(stream.size(), 3u) << "the printer's connection never ended";
  EXPECT_EQ(stream.substr(stream.size() - 3), "\033\\\f") << "graphics left, the page fed";
  EXPECT_EQ(Count(stream, "\033Pq"), Count(stream, "\033\\")) << "every page begun ended";
  EXPECT_LT(Count(stream, "\033Pq"), 30u) << "the job ended before its last copy";
}

TEST(FaultTest, AJobIsCompletedOnlyOnceThePrinterHasTakenItsLastByte) {
  // A page of grey: more than the printer's window, less than what the application's side of
  // the connection holds, so that the last write returns at once.
  PrinterAppServer app({"PIXSPOOL_PRINTER_TIMEOUT=1"});
  ASSERT_TRUE(app.Ok()) << app.Error();
  testing::StallingListener printer;
  ASSERT_EQ(app.AddPrinter("p", "la50", printer.DeviceUri()), "");
  const std::string jpeg = testing::GreyPage(app.Dir());
  printer.SetReading(false);
  std::string out;
  ASSERT_EQ(app.Command("submit -d p " + Quote(jpeg), &out), 0) << out;
  ASSERT_TRUE(WaitUntil([&] {
    app.Command("status -d p", &out);
    return Has(out, "offline");
  }, 10)) << "a printer that takes nothing is shown offline: " << out;
  EXPECT_TRUE(Has(JobStates(app), "processing")) << JobStates(app);
  printer.SetReading(true);
  ASSERT_TRUE(WaitUntil([&] { return Has(JobStates(app), "completed"); }, 10)) << JobStates(app);
  EXPECT_TRUE(WaitUntil([&] {
    app.Command("status -d p", &out);
    return !Has(out, "offline");
  }, 10)) << out;
}

TEST(FaultTest, CancelAndStopEndAJobOnAPrinterThatTakesNoDataInSeconds) {
  PrinterAppServer app({"PIXSPOOL_PRINTER_TIMEOUT=1"});
  ASSERT_TRUE(app.Ok()) << app.Error();
  testing::StallingListener printer;
  ASSERT_EQ(app.AddPrinter("p", "epson", printer.DeviceUri()), "");
  const std::string jpeg = testing::GreyPage(app.Dir());
  printer.SetReading(false);
  std::string out;
  ASSERT_EQ(app.Command("submit -d p -o copies=10 " + Quote(jpeg), &out), 0) << out;
  ASSERT_TRUE(WaitUntil([&] {
    app.Command("status -d p", &out);
    return Has(out, "offline");
  }, 10)) << out;
  auto start = steady_clock::now();
  ASSERT_EQ(app.Command("cancel -d p", &out), 0) << out;
  // Ended: no job left to end, the printer still taking nothing.
  ASSERT_TRUE(WaitUntil([&] { return app.Ipptool("p", Quote(NoJobLeftTest(app.Dir())), &out) == 0; },
                        5))
      << JobStates(app);
  EXPECT_TRUE(Has(JobStates(app), "canceled")) << JobStates(app);
  std::printf("Cancel-Job on a printer that takes no data: canceled in %lld ms\n",
              static_cast<long long>(
                  std::chrono::duration_cast<milliseconds>(steady_clock::now() - start).count()));

  ASSERT_EQ(app.Command("submit -d p -o copies=10 " + Quote(jpeg), &out), 0) << out;
  ASSERT_TRUE(WaitUntil([&] { return Has(JobStates(app), "processing"); }, 10)) << JobStates(app);
  start = steady_clock::now();
  app.Stop();
  const auto stop_ms =
      std::chrono::duration_cast<milliseconds>(steady_clock::now() - start).count();
  std::printf("SIGTERM with a job on a printer that takes no data: stopped in %lld ms\n",
              static_cast<long long>(stop_ms));
  EXPECT_LT(stop_ms, 10000);
}

TEST(FaultTest, APrinterThatResetsTheConnectionMidJobAbortsTheJob) {
  PrinterAppServer app;
  ASSERT_TRUE(app.Ok()) << app.Error();
  ClosingListener printer;
  ASSERT_EQ(app.AddPrinter("p", "la50", printer.DeviceUri()), "");
  const std::string jpeg = testing::GreyPage(app.Dir());  // far more than 16 KB at the printer
  std::string out;
  ASSERT_EQ(app.Command("submit -d p " + Quote(jpeg), &out), 0) << out;
  EXPECT_TRUE(WaitUntil([&] { return Has(JobStates(app), "aborted"); }, 15))
      << JobStates(app) << JobLines(app.Log());
}

TEST(FaultTest, ARasterDocumentCutShortEndsAbortedItsPageEndedWell) {
  PrinterAppServer app;
  ASSERT_TRUE(app.Ok()) << app.Error();
  PrinterListener printer;
  ASSERT_EQ(app.AddPrinter("p", "la50", printer.DeviceUri()), "");
  const std::vector<std::vector<testing::Rectangle>> page = {{{1, 1, 6, 9}}};
  std::string pwg = testing::ReadFile(
      testing::PwgRaster(testing::LetterDocument(page), 144, 72, app.Dir()));
  const auto cut = app.Dir() / "cut.pwg";
  // The sync word and the page's header whole, then half of the page's rows.
  constexpr size_t kHeaderBytes = 4 + 1796;
  ASSERT_GT(pwg.size(), kHeaderBytes + 100);
  std::ofstream(cut, std::ios::binary) << pwg.substr(0, kHeaderBytes + (pwg.size() - kHeaderBytes) / 2);
  const auto reasons = app.Dir() / "reasons.test";
  std::ofstream(reasons) << "{\n NAME \"The job's reasons\"\n OPERATION Get-Job-Attributes\n"
                            " GROUP operation-attributes-tag\n"
                            " ATTR charset attributes-charset utf-8\n"
                            " ATTR naturalLanguage attributes-natural-language en\n"
                            " ATTR uri printer-uri $uri\n ATTR integer job-id 1\n"
                            " STATUS successful-ok\n"
                            " EXPECT job-state WITH-VALUE 8\n"  // aborted
                            " EXPECT job-state-reasons WITH-VALUE document-format-error\n}\n";
  // The request sent whole to its cut document, as a client that stops sending ends it.
  const auto request = app.Dir() / "print-job.ipp";
  {
    ipp_t* ipp = ippNewRequest(IPP_OP_PRINT_JOB);
    ippAddString(ipp, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                 app.PrinterUri("p").c_str());
    ippAddString(ipp, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, "test");
    ippAddString(ipp, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr,
                 "image/pwg-raster");
    std::string bytes;
    ippWriteIO(&bytes, reinterpret_cast<ipp_iocb_t>(testing::raster_detail::Append), 1, nullptr, ipp);
    ippDelete(ipp);
    std::ofstream(request, std::ios::binary) << bytes << testing::ReadFile(cut);
  }
  std::string out;
  app.Shell("curl -sS --max-time 30 -H 'Content-Type: application/ipp' --data-binary @" +
                Quote(request.string()) + " " +
                Quote("http://localhost:" + std::to_string(app.Port()) + "/ipp/print/p") +
                " -o /dev/null",
            &out);
  EXPECT_TRUE(WaitUntil([&] { return app.Ipptool("p", Quote(reasons.string()), &out) == 0; }, 15))
      << out << JobLines(app.Log());
  const std::vector<std::string> streams = printer.WaitForConnections(1, 30);
  ASSERT_EQ(streams.size(), 1u);
  ASSERT_GE(streams[0].size(), 3u);
  EXPECT_EQ(streams[0].substr(streams[0].size() - 3), "\033\\\f") << "graphics left, the page fed";
  EXPECT_EQ(Count(streams[0], "\033Pq"), 1u);
}

/// What `COMMAND -d NAME` of the server says.
std::string Said(const PrinterAppServer& app, const std::string& command, const std::string& name) {
  std::string out;
  app.Command(command + " -d " + name, &out);
  return out;
}

/// printer-state-message of printer `name`, as ipptool shows it.
std::string StateMessage(const PrinterAppServer& app, const std::string& name) {
  std::string out;
  app.Ipptool(name, "-tv " + std::string(testing::kIpptoolTests) + "/get-printer-attributes.test",
              &out);
  static const std::regex kMessage("printer-state-message \\([a-zA-Z]+\\) = ([^\n]*)");
  std::smatch match;
  return std::regex_search(out, match, kMessage) ? match[1].str() : "";
}

TEST(FaultTest, SlowRefusingClosingAndVanishingPrintersEachEndTheirJobAsTheyMust) {
  PrinterAppServer app({"PIXSPOOL_PRINTER_TIMEOUT=1"});
  ASSERT_TRUE(app.Ok()) << app.Error();
  SlowListener slow;
  const int refusing_port = testing::FreeLoopbackPort();  // nothing listens there
  ClosingListener closing(0);
  auto vanishing = std::make_unique<testing::StallingListener>();
  ASSERT_EQ(app.AddPrinter("slow", "la50", slow.DeviceUri()), "");
  ASSERT_EQ(app.AddPrinter("refusing", "la50", "socket://127.0.0.1:" + std::to_string(refusing_port)), "");
  ASSERT_EQ(app.AddPrinter("closing", "epson", closing.DeviceUri()), "");
  ASSERT_EQ(app.AddPrinter("vanishing", "la50", vanishing->DeviceUri()), "");
  const std::string small = testing::Picture(240, 120, 60, 30, 120, 60, true, app.Dir());
  const std::string grey = testing::GreyPage(app.Dir());
  vanishing->SetReading(false);
  std::string out;
  for (const auto& [name, picture] : {std::pair<std::string, std::string>{"slow", small},
                                      {"refusing", small}, {"closing", grey}, {"vanishing", grey}})
    ASSERT_EQ(app.Command("submit -d " + name + " " + Quote(picture), &out), 0) << out;

  // Slow: the job completes once the printer has taken it all, the printer never offline.
  EXPECT_TRUE(WaitUntil([&] { return Has(Said(app, "jobs", "slow"), "completed"); }, 30))
      << Said(app, "jobs", "slow");
  EXPECT_FALSE(Has(Said(app, "status", "slow"), "offline")) << Said(app, "status", "slow");
  // Closing at once: the job aborted, the printer offline.
  EXPECT_TRUE(WaitUntil([&] { return Has(Said(app, "jobs", "closing"), "aborted"); }, 15))
      << Said(app, "jobs", "closing") << JobLines(app.Log());
  EXPECT_TRUE(Has(Said(app, "status", "closing"), "offline")) << Said(app, "status", "closing");
  EXPECT_TRUE(Has(Said(app, "status", "closing"), "connection")) << "saying why";
  // Vanishing: offline while it takes nothing, the job processing; once it is gone, aborted.
  ASSERT_TRUE(WaitUntil([&] { return Has(Said(app, "status", "vanishing"), "offline"); }, 10))
      << Said(app, "status", "vanishing");
  EXPECT_TRUE(Has(Said(app, "jobs", "vanishing"), "processing")) << Said(app, "jobs", "vanishing");
  EXPECT_TRUE(WaitUntil([&] {
    return Has(StateMessage(app, "vanishing"), "The printer has taken no data for");
  }, 5)) << StateMessage(app, "vanishing");
  vanishing.reset();
  EXPECT_TRUE(WaitUntil([&] { return Has(Said(app, "jobs", "vanishing"), "aborted"); }, 15))
      << Said(app, "jobs", "vanishing") << JobLines(app.Log());
  EXPECT_TRUE(Has(Said(app, "status", "vanishing"), "offline")) << Said(app, "status", "vanishing");
  // Refusing: PAPPL stops the printer and tries again every five seconds, the job processing;
  // the printer shown offline (nobody paused it) and why; a cancel ends it, and the printer is
  // idle again.
  EXPECT_TRUE(Has(Said(app, "jobs", "refusing"), "processing")) << Said(app, "jobs", "refusing");
  EXPECT_TRUE(Has(Said(app, "status", "refusing"), "offline")) << Said(app, "status", "refusing");
  EXPECT_FALSE(Has(Said(app, "status", "refusing"), "paused")) << Said(app, "status", "refusing");
  const std::string unreachable = "The printer cannot be reached at socket://127.0.0.1:" +
                                  std::to_string(refusing_port) + "; trying again every 5 seconds.";
  EXPECT_EQ(StateMessage(app, "refusing"), unreachable);
  EXPECT_TRUE(Has(Said(app, "status", "refusing"), unreachable)) << Said(app, "status", "refusing");
  ASSERT_EQ(app.Command("cancel -d refusing", &out), 0) << out;
  EXPECT_TRUE(WaitUntil([&] { return Has(Said(app, "jobs", "refusing"), "canceled"); }, 10))
      << Said(app, "jobs", "refusing");
  EXPECT_TRUE(WaitUntil([&] { return !Has(Said(app, "status", "refusing"), "offline"); }, 10))
      << Said(app, "status", "refusing");
  EXPECT_EQ(StateMessage(app, "refusing"), "Idle.");
  std::printf("slow: %s\nrefusing: %s\nclosing: %s\nvanishing: %s\n",
              Said(app, "status", "slow").c_str(), Said(app, "status", "refusing").c_str(),
              Said(app, "status", "closing").c_str(), Said(app, "status", "vanishing").c_str());
}

}  // namespace
}  // namespace pixspool::printer_app
