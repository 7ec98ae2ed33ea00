#pragma once
// Strict, recording fakes of the platform services, shared by every test.
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "board/ports.h"
#include "console/firmware.h"
#include "platform/clock.h"
#include "platform/ctrl_c.h"
#include "platform/dos_files.h"
#include "platform/environment.h"
#include "platform/process_end.h"
#include "platform/standard_output.h"
#include "run/run_sequence.h"
#include "terminal/keyboard.h"
#include "terminal/terminal.h"
#include "terminal/terminal_console.h"

namespace pixspool::testing {

/// A clock that never waits: every reading moves it on by `step_hundredths`.
class FakeClock : public platform::Clock {
 public:
  explicit FakeClock(double start_seconds = 12 * 3600.0, int step_hundredths = 1)
      : now_hundredths_(static_cast<long>(start_seconds * 100 + 0.5)), step_(step_hundredths) {}
  platform::TimeOfDay Now() override {
    if (unread_pauses != (readings == 0 ? 0 : 1)) ++irregular_readings;
    unread_pauses = 0;
    ++readings;
    long t = now_hundredths_ % (86400L * 100);
    now_hundredths_ += step_;
    platform::TimeOfDay r;
    r.hours = static_cast<uint8_t>(t / 360000);
    r.minutes = static_cast<uint8_t>(t / 6000 % 60);
    r.seconds = static_cast<uint8_t>(t / 100 % 60);
    r.hundredths = static_cast<uint8_t>(t % 100);
    return r;
  }
  void PauseUntilNextHundredth() override { ++unread_pauses; }
  /// Hundredths of a second since the start reading, as the clock stands.
  long Hundredths() const { return now_hundredths_; }
  void Set(double seconds) { now_hundredths_ = static_cast<long>(seconds * 100 + 0.5); }
  int readings = 0;
  int unread_pauses = 0;       // pauses since the last reading
  int irregular_readings = 0;  // readings after a pause when first, or not after one pause later

 private:
  long now_hundredths_;
  int step_;
};

/// Keys typed by the test. Bytes pushed with a delay become visible only after that many
/// ByteWaiting/WaitForByte/WaitForInput calls, to stand for keys that arrive while the program
/// polls.
class ScriptedKeyboard : public terminal::Keyboard {
 public:
  void Push(const std::string& bytes, int after_polls = 0) {
    for (char c : bytes) pending_.push_back({polls_ + after_polls, static_cast<uint8_t>(c)});
  }
  void PushLine(const std::string& line) { lines_.push_back(line); }
  /// With `ended`, an empty queue means input has ended for good.
  void SetEnded(bool ended) { ended_ = ended; }

  bool ByteWaiting() override {
    ++polls_;
    return Visible();
  }
  bool WaitForByte(int) override {
    ++polls_;
    return Visible();
  }
  bool WaitForInput() override {
    ++polls_;
    return Visible();
  }
  int ReadByte() override {
    while (!pending_.empty()) {
      if (Visible()) {
        uint8_t b = pending_.front().second;
        pending_.pop_front();
        return b;
      }
      ++polls_;
    }
    return -1;
  }
  bool InputEnded() override { return ended_ && pending_.empty(); }
  size_t ReadLine(platform::StandardOutput&, char* buffer, size_t capacity) override {
    ++lines_read;
    if (lines_.empty()) return 0;
    std::string line = lines_.front();
    lines_.pop_front();
    size_t n = std::min(line.size(), capacity);
    line.copy(buffer, n);
    return n;
  }
  bool Empty() const { return pending_.empty(); }
  int lines_read = 0;

 private:
  bool Visible() const { return !pending_.empty() && pending_.front().first <= polls_; }
  std::deque<std::pair<long, uint8_t>> pending_;
  std::deque<std::string> lines_;
  long polls_ = 0;
  bool ended_ = false;
};

/// Files kept in memory, by the name the program gave. Any operation can be made to fail.
class MemoryFiles : public platform::DosFiles {
 public:
  platform::Status Create(const std::string& name, int& handle) override {
    creations.push_back(name);
    if (!fail_create.Ok()) return fail_create;
    contents[name].clear();
    open_[next_handle_] = name;
    handle = next_handle_++;
    return 0;
  }
  platform::Status Write(int handle, const uint8_t* bytes, size_t count) override {
    auto it = open_.find(handle);
    if (it == open_.end()) return 6;  // EBADF-like
    std::string& data = contents[it->second];
    for (size_t i = 0; i < count; ++i) {
      if (write_limit >= 0 && static_cast<long>(data.size()) >= write_limit) return limit_error;
      data.push_back(static_cast<char>(bytes[i]));
    }
    return 0;
  }
  platform::Status Close(int handle) override {
    closes++;
    if (open_.erase(handle) == 0) return 6;
    return fail_close;
  }
  double FreeKilobytes(const std::string& name) override {
    free_queries.push_back(name);
    return free_kilobytes;
  }
  void WatchDuringWaits(platform::WaitWatch* watch) override {
    watched.push_back(watch != nullptr);
    if (watch != nullptr) watched_while_open = !open_.empty();
  }

  std::map<std::string, std::string> contents;
  std::vector<std::string> creations;
  std::vector<std::string> free_queries;
  int closes = 0;
  platform::Status fail_create = 0;
  platform::Status fail_close = 0;
  long write_limit = -1;  // bytes a file may hold before writes fail; -1: no limit
  int limit_error = 28;   // what a write beyond the limit fails with (ENOSPC)
  double free_kilobytes = 1e9;
  std::vector<bool> watched;  // each WatchDuringWaits: a watch (true) or none
  bool watched_while_open = false;

 private:
  std::map<int, std::string> open_;
  int next_handle_ = 1;
};

/// Environment variables set by the test; every other name reads as unset. Records every name
/// looked up, in order.
class FakeEnvironment : public platform::Environment {
 public:
  void Set(const std::string& name, const std::string& value) { values_[name] = value; }
  void Unset(const std::string& name) { values_.erase(name); }
  bool Lookup(const std::string& name, std::string& value) override {
    lookups.push_back(name);
    auto it = values_.find(name);
    if (it == values_.end()) return false;
    value = it->second;
    return true;
  }
  std::vector<std::string> lookups;

 private:
  std::map<std::string, std::string> values_;
};

/// Standard output kept as one string.
class CapturedStdout : public platform::StandardOutput {
 public:
  void Write(const char* bytes, size_t count) override { text.append(bytes, count); }
  std::string text;
};

/// Thrown by the process-end hook the fixture installs, in place of ending the test process.
struct ProcessEnded {
  int status;
};
inline void ThrowProcessEnded(int status) { throw ProcessEnded{status}; }

/// A port bus that logs every access. Reads answer from a per-port script, then a per-port
/// default; a read of a port with neither fails the test.
class RecordingPorts : public board::PortBus {
 public:
  struct Access {
    bool out;
    uint16_t port;
    uint8_t value;
    bool operator==(const Access&) const = default;
  };
  uint8_t In(uint16_t port) override {
    uint8_t v = 0;
    auto s = scripted_.find(port);
    if (s != scripted_.end() && !s->second.empty()) {
      v = s->second.front();
      s->second.pop_front();
    } else if (auto d = defaults_.find(port); d != defaults_.end()) {
      v = d->second;
    } else {
      ADD_FAILURE() << "unscripted read of port " << std::hex << port;
    }
    log.push_back({false, port, v});
    return v;
  }
  void Out(uint16_t port, uint8_t value) override { log.push_back({true, port, value}); }
  void Script(uint16_t port, std::initializer_list<uint8_t> values) {
    for (uint8_t v : values) scripted_[port].push_back(v);
  }
  void Default(uint16_t port, uint8_t value) { defaults_[port] = value; }
  /// Only the writes, in order.
  std::vector<Access> Writes() const {
    std::vector<Access> w;
    for (const Access& a : log)
      if (a.out) w.push_back(a);
    return w;
  }
  std::vector<Access> log;

 private:
  std::map<uint16_t, std::deque<uint8_t>> scripted_;
  std::map<uint16_t, uint8_t> defaults_;
};

/// Fakes for the environment (nothing set), clock, keyboard, files and process end (it throws
/// ProcessEnded), the Ctrl-C state, and a model-only console that is both the firmware console
/// and standard output; the console unit's terminal and firmware over them. The port bus is left
/// to the test.
class FakePlatform {
 public:
  FakePlatform() : console(keyboard, nullptr, false, false) {}
  /// The services of a run over these fakes and `ports`.
  run::RunServices Services(board::PortBus& ports) {
    return run::RunServices{environment, clock, keyboard, files, console,
                            console,     ports, ctrl_c,   end};
  }

  FakeEnvironment environment;
  FakeClock clock;
  ScriptedKeyboard keyboard;
  MemoryFiles files;
  platform::ProcessEnd end{nullptr, &ThrowProcessEnded};
  platform::CtrlC ctrl_c{end};
  terminal::TerminalConsole console;
  terminal::Terminal terminal{keyboard, clock, console};
  console::Firmware firmware{console, terminal};
};

}  // namespace pixspool::testing
