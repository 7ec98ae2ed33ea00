#pragma once
// The built printer application as a server of its own for tests: a private HOME and TMPDIR, a
// free loopback port, its sub-commands run against it, ipptool run at its printers, and a
// stand-in printer that can stop taking data; everything stopped whatever happens.
//
//   PrinterAppServer app;                        // server -o listen-hostname=localhost ...
//   ASSERT_TRUE(app.Ok()) << app.Error();
//   PrinterListener printer;                     // private_cupsd.h: takes every byte
//   ASSERT_EQ(app.AddPrinter("lp", "la50", printer.DeviceUri()), "");
//   app.Command("submit -d lp file.jpg");        // any sub-command, with the server's environment
//   app.Ipptool("lp", "-f file.jpg print-job.test", &output);
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "support/loopback_port.h"
#include "support/process_run.h"
#include "support/temp_dir.h"
#include "support/tmux_session.h"  // Quote, ReadFile

namespace pixspool::testing {

/// Waits (at most `seconds`, asking every 50 ms) until `done` holds; whether it does.
template <typename Done>
bool WaitUntil(Done done, int seconds = 30) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

/// A stand-in network printer that takes one connection at a time and can stop reading it, as a
/// printer out of paper stops taking data; it keeps every byte of each connection.
class StallingListener {
 public:
  StallingListener() {
    // A small window, so that a writer fills it soon when the listener stops reading.
    listen_fd_ = ListenOnLoopback(4, port_, /*receive_buffer=*/4096);
    thread_ = std::thread([this] { Serve(); });
  }
  ~StallingListener() {
    stop_ = true;
    thread_.join();
    close(listen_fd_);
  }
  StallingListener(const StallingListener&) = delete;
  StallingListener& operator=(const StallingListener&) = delete;

  std::string DeviceUri() const { return "socket://127.0.0.1:" + std::to_string(port_); }
  /// Stops or resumes reading the open connection.
  void SetReading(bool reading) { reading_ = reading; }
  /// Bytes read from the open (or last) connection so far.
  size_t BytesRead() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return current_.size();
  }
  /// Each connection that has ended, in order.
  std::vector<std::string> Ended() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return ended_;
  }

 private:
  void Serve() {
    int fd = -1;
    while (!stop_) {
      pollfd p = fd < 0 ? pollfd{listen_fd_, POLLIN, 0} : pollfd{fd, POLLIN, 0};
      if (fd >= 0 && !reading_) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        continue;
      }
      if (poll(&p, 1, 20) <= 0) continue;
      if (fd < 0) {
        fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
        continue;
      }
      char chunk[4096];
      const ssize_t n = read(fd, chunk, sizeof chunk);
      std::lock_guard<std::mutex> lock(mutex_);
      if (n > 0) {
        current_.append(chunk, static_cast<size_t>(n));
      } else {
        close(fd);
        fd = -1;
        ended_.push_back(std::move(current_));
        current_.clear();
      }
    }
    if (fd >= 0) close(fd);
  }

  int listen_fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<bool> reading_{true};
  std::thread thread_;
  mutable std::mutex mutex_;
  std::string current_;
  std::vector<std::string> ended_;
};

/// The built pixspool-printer-app as a server on loopback, started by the constructor and
/// stopped by the destructor, with a directory of its own for HOME, TMPDIR and its log.
class PrinterAppServer {
 public:
  /// `environment`: more NAME=VALUE settings for the server (PIXSPOOL_PRINTER_TIMEOUT...);
  /// `listen_hostname`: its listen-hostname, "" for none (every address).
  explicit PrinterAppServer(const std::vector<std::string>& environment = {},
                            std::string listen_hostname = "localhost")
      : dir_("printer-app"), listen_hostname_(std::move(listen_hostname)) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::create_directory(dir_ / "home", ec);
    fs::create_directory(dir_ / "tmp", ec);
    port_ = FreeLoopbackPort();
    if (port_ == 0) {
      error_ = "no free loopback port";
      return;
    }
    env_ = {"HOME=" + (dir_ / "home").string(), "TMPDIR=" + (dir_ / "tmp").string(),
            "PATH=" + std::string(getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin")};
    // PAPPL's main loop puts the socket of a server run by root in /run, shared by every such
    // server, unless SNAP_COMMON names a directory: root's servers here use their own.
    if (geteuid() == 0) env_.push_back("SNAP_COMMON=" + (dir_ / "tmp").string());
    // Under the sanitizers: what PAPPL and libcups leave unfreed at exit is theirs.
    env_.push_back("LSAN_OPTIONS=suppressions=" + std::string(PIXSPOOL_SOURCE_DIR) +
                   "/tests/support/pappl_leaks.supp:print_suppressions=0");
    env_.push_back("ASAN_OPTIONS=suppressions=" + std::string(PIXSPOOL_SOURCE_DIR) +
                   "/tests/support/pappl_asan.supp");
    for (const std::string& setting : environment) env_.push_back(setting);
    Start();
  }
  ~PrinterAppServer() { Stop(); }
  PrinterAppServer(const PrinterAppServer&) = delete;
  PrinterAppServer& operator=(const PrinterAppServer&) = delete;

  bool Ok() const { return error_.empty(); }
  const std::string& Error() const { return error_; }
  int Port() const { return port_; }
  const std::filesystem::path& Dir() const { return dir_.path(); }
  /// The server's log (at log-level debug), with the part PAPPL has moved aside at 1 MB.
  std::string Log() const {
    return ReadFile(dir_ / "server.log.O") + ReadFile(dir_ / "server.log");
  }
  /// The URI of printer `name` as IPP clients reach it.
  std::string PrinterUri(const std::string& name) const {
    return "ipp://localhost:" + std::to_string(port_) + "/ipp/print/" + name;
  }

  /// A shell command line's prefix giving a program the server's environment.
  std::string Environment() const {
    std::string prefix = "env -i";
    for (const std::string& setting : env_) prefix += " " + Quote(setting);
    return prefix + " ";
  }
  /// Runs `pixspool-printer-app ARGS` against this server; its exit status, its output and
  /// errors in `output`.
  int Command(const std::string& args, std::string* output = nullptr) const {
    return Shell(Quote(PIXSPOOL_PRINTER_APP_BINARY) + " " + args, output);
  }
  /// Runs a shell command line in the server's environment; its exit status and output.
  int Shell(const std::string& command, std::string* output = nullptr) const {
    return RunShell(Environment() + command, output);
  }
  /// Adds printer `name` with `driver` on `device_uri`; "" or what went wrong.
  std::string AddPrinter(const std::string& name, const std::string& driver,
                         const std::string& device_uri) const {
    std::string output;
    if (Command("add -d " + Quote(name) + " -m " + Quote(driver) + " -v " + Quote(device_uri),
                &output) != 0)
      return "add " + name + ": " + output;
    return "";
  }
  /// Stops the server (SIGTERM, as a service manager stops it); it saves its state.
  void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    pid_ = -1;
    CheckSanitizerReports();
  }
  /// Waits (at most `seconds`) for the server to end by itself; true when it has.
  bool WaitForExit(int seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (pid_ > 0) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        CheckSanitizerReports();
        break;
      }
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }
  /// Stops the server and starts it again in the same directory, on the same port.
  void Restart() {
    Stop();
    Start();
  }
  /// Kills the server at once (SIGKILL), as a crash or a power cut ends it: nothing saved.
  void Kill() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }
  /// Runs ipptool at printer `name` with `args` (options, then test files); its exit status.
  int Ipptool(const std::string& name, const std::string& args, std::string* output) const {
    return Shell("ipptool -T 60 " + Quote(PrinterUri(name)) + " " + args, output);
  }

  /// Starts the server (again, after Kill) in its directory, on its port.
  void Start() {
    error_.clear();
    const std::string binary = PIXSPOOL_PRINTER_APP_BINARY;
    std::vector<std::string> args = {
        binary, "server", "-o", "server-port=" + std::to_string(port_),
        "-o", "log-file=" + (dir_ / "server.log").string(), "-o", "log-level=debug"};
    if (!listen_hostname_.empty()) {
      args.push_back("-o");
      args.push_back("listen-hostname=" + listen_hostname_);
    }
    pid_ = fork();
    if (pid_ < 0) {
      error_ = "fork: " + std::string(std::strerror(errno));
      return;
    }
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGTERM);  // never outlives a test that dies
      const int out = open((dir_ / "server.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(out, 1);
      dup2(out, 2);
      std::vector<char*> argv, envp;
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      for (const std::string& e : env_) envp.push_back(const_cast<char*>(e.c_str()));
      envp.push_back(nullptr);
      execve(binary.c_str(), argv.data(), envp.data());
      _exit(127);
    }
    // Ready once it answers on its port and its local socket (the sub-commands' way in).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        error_ = "the server ended at start:\n" + ReadFile(dir_ / "server.out");
        return;
      }
      if (Answers() && Command("status") == 0) break;
      if (std::chrono::steady_clock::now() > deadline) {
        error_ = "the server does not answer:\n" + ReadFile(dir_ / "server.out");
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
 private:
  /// A server built with the sanitizers reports a fault on its standard error: a test failure,
  /// with the whole report (and the server's log) kept in a file that outlives the test's
  /// directory, in the test's working directory.
  void CheckSanitizerReports() const {
    const std::string out = ReadFile(dir_ / "server.out");
    for (const char* report : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:",
                               "WARNING: ThreadSanitizer"}) {
      if (out.find(report) == std::string::npos) continue;
      const std::string kept = "printer-app-report-" + std::to_string(getpid()) + "-" +
                               std::to_string(port_) + ".txt";
      std::ofstream(kept) << out << "\n---- the server's log ----\n" << ReadFile(dir_ / "server.log");
      ADD_FAILURE() << "the server reported (" << out.size() << " bytes, kept whole with its log in "
                    << std::filesystem::absolute(kept).string() << "):\n" << out;
      return;
    }
  }
  bool Answers() const {
    const int fd = ConnectTo("127.0.0.1", port_);
    if (fd >= 0) close(fd);
    return fd >= 0;
  }

  TempDir dir_;
  std::string listen_hostname_;
  int port_ = 0;
  std::vector<std::string> env_;
  std::string error_;
  pid_t pid_ = -1;
};

}  // namespace pixspool::testing
