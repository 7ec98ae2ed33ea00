#pragma once
// The built program in a pane of its own tmux server (a private socket), 80 x 24, in a fresh
// directory: start it, send keys, read the pane back, wait for what it shows and for its status.
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "support/process_run.h"  // Run, for the tests that take it from here
#include "support/temp_dir.h"
#include "support/time_scale.h"

namespace pixspool::testing {

/// `text` in single quotes for the shell.
inline std::string Quote(const std::string& text) {
  std::string q = "'";
  for (char c : text) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class TmuxSession {
 public:
  /// `name` tells the temporary directory and the socket apart; `utf8` makes every tmux client
  /// take its terminal as UTF-8 (tmux -u).
  explicit TmuxSession(const std::string& name, bool utf8 = false)
      : tmux_(std::string(utf8 ? "tmux -u -L " : "tmux -L ")), dir_(name) {
    if (dir_.path().empty()) return;
    base_ = dir_.path();
    work_ = base_ / "work";
    std::filesystem::create_directory(work_);
    socket_ =
        "pixspool-" + name + "-" + std::to_string(getpid()) + "-" + std::to_string(counter_++);
    tmux_ += socket_ + " -f /dev/null ";
  }
  ~TmuxSession() { Tmux("kill-server"); }
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  static bool Available() { return std::system("tmux -V >/dev/null 2>&1") == 0; }
  bool Ok() const { return !base_.empty(); }

  /// The command line that runs the program with `args`, in locale `lang`, its printer a file,
  /// its clock at the session's time scale.
  std::string Program(const std::string& args, const std::string& lang = "C.UTF-8") const {
    return "env LANG=" + lang + " " + TimeScale() + " PIXSPOOL_PRINTER=" +
           Quote(Printer().string()) + " " + Quote(PIXSPOOL_BINARY) + " " + args;
  }
  /// The setting of the program's time scale for the programs the session runs.
  std::string TimeScale() const {
    return std::string(platform::kTimeScaleVariable) + "=" + time_scale_;
  }
  /// Makes the programs the session runs from now on take `scale` (kWatchedTimeScale at first).
  void SetTimeScale(const char* scale) { time_scale_ = scale; }
  /// Runs `command` in the work directory in a pane of `columns` x `rows`; the pane stays after
  /// it ends, its status in a file.
  bool Start(const std::string& command, int columns = 80, int rows = 24) {
    std::string line = "cd " + Quote(work_.string()) + " && " + command + "; echo $? > " +
                       Quote(StatusFile().string()) + "; exec sleep 600";
    return Tmux("new-session -d -x " + std::to_string(columns) + " -y " + std::to_string(rows) +
                " -s pix " + Quote(line)) == 0;
  }
  /// Runs `command` as the pane's own process (for its processor time).
  bool Exec(const std::string& command) {
    return Tmux("new-session -d -x 80 -y 24 -s pix " +
                Quote("cd " + Quote(work_.string()) + " && exec " + command)) == 0;
  }

  /// Runs a tmux command on this server, its output dropped; returns the shell's status.
  int Tmux(const std::string& command) const {
    return std::system((tmux_ + command + " >/dev/null 2>&1").c_str());
  }
  /// What a tmux command on this server writes to its standard output.
  std::string Output(const std::string& command) const {
    return Run(tmux_ + command + " 2>/dev/null");
  }
  /// Sends tmux key names (or literal strings) to the pane.
  void Keys(const std::string& keys) const { Tmux("send-keys -t pix " + keys); }
  /// The pane's text, one line per row; with `escapes`, the renditions as SGR sequences too.
  std::string Pane(bool escapes = false) const {
    return Output(escapes ? "capture-pane -p -e -t pix" : "capture-pane -p -t pix");
  }
  /// The cursor as "column,row", counted from 1; empty when tmux does not say.
  std::string Cursor() const {
    std::string text = Output("display-message -p -t pix '#{cursor_x},#{cursor_y}'");
    int x = -1, y = -1;
    if (std::sscanf(text.c_str(), "%d,%d", &x, &y) != 2) return "";
    return std::to_string(x + 1) + "," + std::to_string(y + 1);
  }
  /// The process id of the pane's process, or -1.
  long PanePid() const {
    std::string pid = Output("display -p -t pix '#{pane_pid}'");
    return pid.empty() ? -1 : std::stol(pid);
  }

  /// Looks with `look` every `poll_millis` until `ready` holds for what it returns, at most
  /// `seconds`; returns the last look.
  template <typename Look, typename Ready>
  static auto WaitFor(Look look, Ready ready, int seconds, int poll_millis) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    auto seen = look();
    while (!ready(seen) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(poll_millis));
      seen = look();
    }
    return seen;
  }
  /// The program's exit status once it has ended (at most `seconds`), or -1.
  int WaitForStatus(int seconds) const {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
      std::string text = ReadFile(StatusFile());
      if (!text.empty() && text.back() == '\n') return std::stoi(text);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return -1;
  }

  const std::filesystem::path& Work() const { return work_; }
  std::filesystem::path Printer() const { return base_ / "printer.out"; }
  std::filesystem::path StatusFile() const { return base_ / "status"; }

 private:
  static inline int counter_ = 0;
  std::string tmux_;  // "tmux [-u] -L <socket> -f /dev/null "
  TempDir dir_;
  std::filesystem::path base_;
  std::filesystem::path work_;
  std::string socket_;
  const char* time_scale_ = kWatchedTimeScale;
};

}  // namespace pixspool::testing
