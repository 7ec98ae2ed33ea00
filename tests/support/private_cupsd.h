#pragma once
// A private CUPS scheduler and a stand-in network printer for tests: a cupsd of its own
// (configuration, directories, Unix socket) and a loopback AppSocket listener that keeps every
// byte it receives; both are stopped whatever happens.
//
//   PrinterListener printer;                 // socket://127.0.0.1:PORT, records each connection
//   PrivateCupsd cupsd({filter_path});       // cupsd -f -c ... -s ..., filters copied in
//   ASSERT_TRUE(cupsd.Ok()) << cupsd.Error();
//   ASSERT_EQ(cupsd.AddQueue("raw", printer.DeviceUri(), "", true), "");
//   cupsd.Client("lp -d raw file");          // any client command, with CUPS_SERVER set
//   std::vector<CupsJob> jobs = cupsd.WaitForJobsToEnd(1);
//   std::vector<std::string> received = printer.WaitForConnections(1);
//
// A program under test reaches the scheduler through ClientEnvironment() (a prefix for its
// shell command line) or UseInThisProcess() (for programs this process starts); Jobs() and
// printer.Accepted() tell whether anything was queued or sent to the printer. The test program
// links the CUPS library (every test program does).
//
// The scheduler runs as root with `User lp` (as the ordinary user when not root), so the
// filters and backends run as `lp`, as on an installed system. Every instance has its own
// directory, socket and port, so tests may run in parallel.
#include <arpa/inet.h>
#include <cups/cups.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/loopback_port.h"
#include "support/process_run.h"
#include "support/temp_dir.h"
#include "support/tmux_session.h"  // Quote, ReadFile

namespace pixspool::testing {

/// A TCP listener on 127.0.0.1 standing in for a network printer: it takes any number of
/// connections, reads each to its end, then closes it, keeping every byte.
class PrinterListener {
 public:
  PrinterListener() {
    listen_fd_ = ListenOnLoopback(16, port_);
    if (listen_fd_ < 0 || pipe2(wake_, O_CLOEXEC) != 0) {
      error_ = std::string("printer listener: ") + std::strerror(errno);
      return;
    }
    thread_ = std::thread([this] { Serve(); });
  }
  ~PrinterListener() {
    if (thread_.joinable()) {
      (void)!write(wake_[1], "x", 1);
      thread_.join();
    }
    for (int fd : {listen_fd_, wake_[0], wake_[1]})
      if (fd >= 0) close(fd);
  }
  PrinterListener(const PrinterListener&) = delete;
  PrinterListener& operator=(const PrinterListener&) = delete;

  bool Ok() const { return error_.empty(); }
  const std::string& Error() const { return error_; }
  int Port() const { return port_; }
  /// The device URI of a queue that prints here.
  std::string DeviceUri() const { return "socket://127.0.0.1:" + std::to_string(port_); }

  /// How many connections have been opened so far (ended or not).
  size_t Accepted() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return accepted_;
  }
  /// Every byte of each connection that has ended so far, in the order they ended.
  std::vector<std::string> Connections() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return ended_;
  }
  /// Waits until `count` connections have ended, at most `seconds`; returns those that have.
  std::vector<std::string> WaitForConnections(size_t count, int seconds = 120) const {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (Connections().size() < count && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return Connections();
  }

 private:
  struct Open {
    int fd;
    std::string bytes;
  };

  void Serve() {
    std::vector<Open> open;
    for (;;) {
      std::vector<pollfd> fds = {{wake_[0], POLLIN, 0}, {listen_fd_, POLLIN, 0}};
      for (const Open& o : open) fds.push_back({o.fd, POLLIN, 0});
      if (poll(fds.data(), fds.size(), -1) < 0) {
        if (errno == EINTR) continue;
        break;
      }
      if (fds[0].revents != 0) break;
      if (fds[1].revents & POLLIN) {
        int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) {
          open.push_back({fd, {}});
          std::lock_guard<std::mutex> lock(mutex_);
          ++accepted_;
        }
      }
      for (size_t i = 2; i < fds.size(); ++i) {
        if (fds[i].revents == 0) continue;
        Open& o = open[i - 2];
        char chunk[65536];
        ssize_t n = read(o.fd, chunk, sizeof chunk);
        if (n > 0) {
          o.bytes.append(chunk, static_cast<size_t>(n));
        } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
          close(o.fd);
          o.fd = -1;
          std::lock_guard<std::mutex> lock(mutex_);
          ended_.push_back(std::move(o.bytes));
        }
      }
      std::erase_if(open, [](const Open& o) { return o.fd < 0; });
    }
    for (Open& o : open) close(o.fd);
  }

  int listen_fd_ = -1;
  int wake_[2] = {-1, -1};
  int port_ = 0;
  std::string error_;
  std::thread thread_;
  mutable std::mutex mutex_;
  size_t accepted_ = 0;
  std::vector<std::string> ended_;
};

/// A job as the scheduler reports it.
struct CupsJob {
  int id = 0;
  std::string queue;
  ipp_jstate_t state = IPP_JSTATE_PENDING;
};

/// A cupsd of its own, started by the constructor and stopped by the destructor.
class PrivateCupsd {
 public:
  /// Starts the scheduler; `filters` (built programs) are copied into its filter directory,
  /// beside which stand the system's backends and, with `system_filters`, the system's own
  /// filters (cups-filters' rasterisers). Ok() tells whether it runs, Error() why not.
  explicit PrivateCupsd(const std::vector<std::filesystem::path>& filters = {}, bool system_filters = false) {
    namespace fs = std::filesystem;
    if (temp_.path().empty()) {
      error_ = "no temporary directory";
      return;
    }
    dir_ = temp_.path();
    socket_ = (dir_ / "cupsd.sock").string();
    if (socket_.size() >= sizeof(sockaddr_un{}.sun_path)) {
      error_ = "socket path too long: " + socket_;
      return;
    }
    const bool root = geteuid() == 0;
    const passwd* user = root ? getpwnam("lp") : getpwuid(geteuid());
    const group* grp = user == nullptr ? nullptr : getgrgid(user->pw_gid);
    if (user == nullptr || grp == nullptr) {
      error_ = "no user lp";
      return;
    }
    std::error_code ec;
    // The filters and backends run as the scheduler's user: they must reach into this tree.
    fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec, ec);
    for (const char* sub : {"root", "spool", "cache", "state", "temp", "log", "home",
                            "serverbin", "serverbin/filter"}) {
      fs::create_directory(dir_ / sub, ec);
      chmod((dir_ / sub).c_str(), 0755);
    }
    for (const char* sub : {"spool", "cache", "state", "temp", "log"})
      (void)!chown((dir_ / sub).c_str(), user->pw_uid, user->pw_gid);
    const fs::path system_serverbin = "/usr/lib/cups";
    for (const char* sub : {"backend", "daemon", "cgi-bin", "monitor", "notifier"})
      fs::create_directory_symlink(system_serverbin / sub, dir_ / "serverbin" / sub, ec);
    for (const fs::path& filter : filters) {
      const fs::path copy = dir_ / "serverbin/filter" / filter.filename();
      if (!fs::copy_file(filter, copy, fs::copy_options::overwrite_existing, ec)) {
        error_ = "cannot copy filter " + filter.string() + ": " + ec.message();
        return;
      }
      chmod(copy.c_str(), 0755);
    }
    if (system_filters)
      for (const auto& entry : fs::directory_iterator(system_serverbin / "filter", ec))
        fs::create_symlink(entry.path(), dir_ / "serverbin/filter" / entry.path().filename(), ec);
    const std::string d = dir_.string();
    WriteText(dir_ / "cups-files.conf",
              "User " + std::string(user->pw_name) + "\nGroup " + grp->gr_name +
                  "\nSystemGroup root\nServerRoot " + d + "/root\nServerBin " + d +
                  "/serverbin\nRequestRoot " + d + "/spool\nCacheDir " + d + "/cache\nStateDir " +
                  d + "/state\nTempDir " + d + "/temp\nErrorLog " + d +
                  "/log/error_log\nAccessLog " + d + "/log/access_log\nPageLog " + d +
                  "/log/page_log\n");
    // No SNMP queries from the network backends (they wait seconds for a printer's answer).
    WriteText(dir_ / "root/snmp.conf", "Community\n");
    // Only the Unix socket, no browsing, no authentication: nothing outside this test sees it.
    WriteText(dir_ / "cupsd.conf",
              "Listen " + socket_ +
                  "\nLogLevel debug\nBrowsing No\nWebInterface No\nDefaultAuthType None\n"
                  "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                  "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n");
    Start();
  }

  ~PrivateCupsd() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status = 0;
      auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
          kill(pid_, SIGKILL);
          waitpid(pid_, &status, 0);
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    }
  }
  PrivateCupsd(const PrivateCupsd&) = delete;
  PrivateCupsd& operator=(const PrivateCupsd&) = delete;

  bool Ok() const { return error_.empty(); }
  /// Why the scheduler does not run, with what it logged.
  const std::string& Error() const { return error_; }
  /// The scheduler's socket: the value of CUPS_SERVER for its clients.
  const std::string& Socket() const { return socket_; }
  /// A prefix for a shell command line that makes its CUPS clients talk to this scheduler and
  /// take its default queue: no destination from LPDEST or PRINTER, and an empty home, so no
  /// user's ~/.cups/lpoptions, whose default would win.
  std::string ClientEnvironment() const {
    return "env -u LPDEST -u PRINTER CUPS_SERVER=" + Quote(socket_) +
           " HOME=" + Quote((dir_ / "home").string()) + " ";
  }
  /// Sets this process's environment as ClientEnvironment does, for the programs it starts.
  void UseInThisProcess() const {
    setenv("CUPS_SERVER", socket_.c_str(), 1);
    setenv("HOME", (dir_ / "home").c_str(), 1);
    unsetenv("LPDEST");
    unsetenv("PRINTER");
  }

  /// Runs the shell command line `command` (lp, lpadmin, lpstat...) as a client of this
  /// scheduler; returns its exit status (-1 if it did not exit), its output and errors in `output`.
  int Client(const std::string& command, std::string* output = nullptr) const {
    return RunShell(ClientEnvironment() + command, output);
  }

  /// Adds the enabled, accepting queue `queue` on `device_uri`, with the PPD file `ppd` (none:
  /// a raw queue), and makes it the default if asked. Returns "" or what went wrong.
  std::string AddQueue(const std::string& queue, const std::string& device_uri,
                       const std::string& ppd = "", bool make_default = false) const {
    std::string output;
    std::string command = "lpadmin -p " + Quote(queue) + " -E -v " + Quote(device_uri);
    if (!ppd.empty()) command += " -P " + Quote(ppd);
    if (Client(command, &output) != 0) return command + ": " + output;
    if (make_default && Client("lpadmin -d " + Quote(queue), &output) != 0)
      return "lpadmin -d " + queue + ": " + output;
    return "";
  }

  /// Adds the enabled, accepting queue `queue` for the IPP Everywhere printer at `printer_uri`
  /// (`lpadmin -m everywhere`: CUPS asks the printer what it takes). Returns "" or what went wrong.
  std::string AddEverywhereQueue(const std::string& queue, const std::string& printer_uri) const {
    std::string output;
    const std::string command =
        "lpadmin -p " + Quote(queue) + " -E -v " + Quote(printer_uri) + " -m everywhere";
    return Client(command, &output) == 0 ? "" : command + ": " + output;
  }

  /// Every job the scheduler knows, finished or not, oldest first.
  std::vector<CupsJob> Jobs() const {
    std::vector<CupsJob> list;
    http_t* http = httpConnect2(socket_.c_str(), 0, nullptr, AF_UNSPEC, HTTP_ENCRYPTION_NEVER, 1,
                                30000, nullptr);
    if (http == nullptr) return list;
    cups_job_t* jobs = nullptr;
    int count = cupsGetJobs2(http, &jobs, nullptr, 0, CUPS_WHICHJOBS_ALL);
    for (int i = 0; i < count; ++i)
      list.push_back({jobs[i].id, jobs[i].dest != nullptr ? jobs[i].dest : "", jobs[i].state});
    cupsFreeJobs(count, jobs);
    httpClose(http);
    std::sort(list.begin(), list.end(),
              [](const CupsJob& a, const CupsJob& b) { return a.id < b.id; });
    return list;
  }
  /// Waits until the scheduler knows at least `count` jobs and none is pending, held or being
  /// processed, at most `seconds`; returns the jobs.
  std::vector<CupsJob> WaitForJobsToEnd(size_t count, int seconds = 120) const {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
      std::vector<CupsJob> jobs = Jobs();
      bool ended = jobs.size() >= count;
      for (const CupsJob& job : jobs) ended = ended && job.state >= IPP_JSTATE_STOPPED;
      if (ended || std::chrono::steady_clock::now() > deadline) return jobs;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }

  /// The scheduler's error log (at LogLevel debug: every filter's and backend's messages).
  std::string ErrorLog() const { return ReadFile(dir_ / "log/error_log"); }
  /// The private directory the scheduler's files live under.
  const std::filesystem::path& Dir() const { return dir_; }

 private:
  static void WriteText(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }

  void Start() {
    const std::string conf = (dir_ / "cupsd.conf").string();
    const std::string files = (dir_ / "cups-files.conf").string();
    const std::string out = (dir_ / "cupsd.out").string();
    pid_ = fork();
    if (pid_ < 0) {
      error_ = "fork: " + std::string(std::strerror(errno));
      return;
    }
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGTERM);  // never outlives a test that dies
      int null = open("/dev/null", O_RDONLY);
      int log = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(null, 0);
      dup2(log, 1);
      dup2(log, 2);
      execlp("cupsd", "cupsd", "-f", "-c", conf.c_str(), "-s", files.c_str(),
             static_cast<char*>(nullptr));
      std::fprintf(stderr, "cannot run cupsd: %s (scripts/setup-debian --test installs it)\n",
                   std::strerror(errno));
      _exit(127);
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        error_ = "cupsd ended at start:\n" + ReadFile(out) + ReadFile(dir_ / "log/error_log");
        return;
      }
      if (Answers()) return;
      if (std::chrono::steady_clock::now() > deadline) {
        error_ = "cupsd does not answer on " + socket_ + ":\n" + ReadFile(out) +
                 ReadFile(dir_ / "log/error_log");
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  bool Answers() const {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socket_.c_str(), sizeof address.sun_path - 1);
    bool ok = fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0) close(fd);
    return ok;
  }

  TempDir temp_{"cupsd"};  // removed with everything in it once the scheduler has stopped
  std::filesystem::path dir_;
  std::string socket_;
  std::string error_;
  pid_t pid_ = -1;
};

}  // namespace pixspool::testing
