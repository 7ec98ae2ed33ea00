// The keyboard on standard input: one queue of bytes, filled by reads that never wait.
#include "terminal/keyboard.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <ctime>

#include "terminal/terminal_session.h"

namespace pixspool::terminal {
namespace {

constexpr uint8_t kCtrlC = 0x03;
constexpr size_t kQueueSize = 4096;  // bytes beyond a full queue are dropped
constexpr int kFailedWaitMillis = 20;  // a wait that failed pauses this long before it answers

// A pipe that signal handlers write a byte into, so that a signal that comes just before a wait
// begins still ends it. Made with the keyboard, before any handler can write to it.
int wake_read = -1;
int wake_write = -1;

// The terminal's answer to a primary device attributes query, ESC [ ? parameters c, taken out
// of the input while one is awaited. Bytes that begin like an answer are held until they turn
// out to be one, or not (then they are keys after all).
class AttributesAnswer {
 public:
  void Await() {
    awaited_ = true;
    answered_ = false;
  }
  /// True once the awaited answer has come; `parameters` gets its numbers.
  bool Answered(std::vector<int>& parameters) const {
    if (answered_) parameters = parameters_;
    return answered_;
  }
  /// Takes `byte` if it belongs to an awaited answer; hands every other byte to `key`.
  template <typename Key>
  void Feed(uint8_t byte, Key&& key) {
    if (!awaited_) return key(byte);
    static constexpr char kOpening[] = "\x1b[?";
    const bool opening = held_ < 3;
    if ((opening && byte == static_cast<uint8_t>(kOpening[held_])) ||
        (!opening && held_ < sizeof held_bytes_ && ((byte >= '0' && byte <= '9') || byte == ';'))) {
      held_bytes_[held_++] = byte;
      return;
    }
    if (!opening && byte == 'c') {
      Finish();
      return;
    }
    for (size_t i = 0; i < held_; ++i) key(held_bytes_[i]);
    const bool restart = held_ > 0;
    held_ = 0;
    if (restart) return Feed(byte, key);  // it may open an answer itself
    key(byte);
  }

 private:
  void Finish() {
    parameters_.clear();
    int value = -1;
    for (size_t i = 3; i < held_; ++i) {
      if (held_bytes_[i] == ';') {
        parameters_.push_back(value < 0 ? 0 : value);
        value = -1;
      } else {
        value = (value < 0 ? 0 : value * 10) + (held_bytes_[i] - '0');
        if (value > 9999) value = 9999;
      }
    }
    parameters_.push_back(value < 0 ? 0 : value);
    held_ = 0;
    awaited_ = false;
    answered_ = true;
  }

  bool awaited_ = false;
  bool answered_ = false;
  uint8_t held_bytes_[64];
  size_t held_ = 0;
  std::vector<int> parameters_;
};

class TerminalKeyboard final : public Keyboard {
 public:
  // Whether standard input is a terminal does not change while the program runs.
  explicit TerminalKeyboard(platform::CtrlC& ctrl_c)
      : ctrl_c_(ctrl_c), terminal_(isatty(STDIN_FILENO) == 1) {
    int fds[2];
    if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) == 0) {
      wake_read = fds[0];
      wake_write = fds[1];
    }
  }
  ~TerminalKeyboard() override {
    const int read_end = wake_read, write_end = wake_write;
    wake_write = -1;  // before the close: a handler never writes into a closed descriptor
    wake_read = -1;
    if (write_end >= 0) close(write_end);
    if (read_end >= 0) close(read_end);
  }
  TerminalKeyboard(const TerminalKeyboard&) = delete;
  TerminalKeyboard& operator=(const TerminalKeyboard&) = delete;

  bool ByteWaiting() override {
    Fill();
    return count_ > 0;
  }

  bool WaitForByte(int max_millis) override {
    Fill();
    if (count_ > 0) return true;
    if (ended_) {
      Sleep(max_millis);
      return false;
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(max_millis);
    for (;;) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                      deadline - std::chrono::steady_clock::now())
                      .count();
      if (left < 0) left = 0;
      struct pollfd in = {STDIN_FILENO, POLLIN, 0};
      int ready = poll(&in, 1, static_cast<int>(left));
      Fill();  // also takes a SIGINT that cut the poll short
      if (count_ > 0) return true;
      if (ended_) {
        Sleep(static_cast<int>(left));
        return false;
      }
      if (ready < 0 && errno != EINTR) {
        Sleep(static_cast<int>(left));
        return false;
      }
      if (left == 0) return false;
    }
  }

  bool WaitForInput() override {
    for (;;) {
      Fill();
      if (count_ > 0) return true;
      if (ended_) return false;
      struct pollfd in[2] = {{STDIN_FILENO, POLLIN, 0}, {wake_read, POLLIN, 0}};
      int ready = poll(in, wake_read >= 0 ? 2 : 1, -1);
      if (ready < 0 && errno != EINTR) {
        Sleep(kFailedWaitMillis);
        return false;
      }
      if (ready < 0 || (in[1].revents & POLLIN) != 0) {
        // A signal: the caller looks at what it changed before it waits again.
        DrainWakeUps();
        Fill();
        return count_ > 0;
      }
    }
  }

  int ReadByte() override {
    for (;;) {
      Fill();
      if (count_ > 0) return Pop();
      if (ended_) return -1;
      WaitForByte(1000);
    }
  }

  bool InputEnded() override {
    Fill();
    return ended_ && count_ == 0;
  }

  int InputDescriptor() override { return ended_ ? -1 : STDIN_FILENO; }

  bool AwaitDeviceAttributes(int max_millis, std::vector<int>& parameters) override {
    if (!isatty(STDIN_FILENO)) return false;
    answer_.Await();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(max_millis);
    for (;;) {
      Fill();
      if (answer_.Answered(parameters)) return true;
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                      deadline - std::chrono::steady_clock::now())
                      .count();
      if (left <= 0 || ended_) return false;
      struct pollfd in = {STDIN_FILENO, POLLIN, 0};
      poll(&in, 1, static_cast<int>(left));
    }
  }

  size_t ReadLine(platform::StandardOutput& screen, char* buffer, size_t capacity) override {
    const bool terminal = terminal_;
    size_t stored = 0;
    bool done = false;
    // Keys already taken off the terminal begin the line.
    while (count_ > 0 && !done) {
      uint8_t ch = static_cast<uint8_t>(Pop());
      if (ch == '\r' || ch == '\n') {
        if (ch == '\r' && count_ > 0 && queue_[head_] == '\n') Pop();
        done = true;
      } else if (stored < capacity) {
        buffer[stored++] = static_cast<char>(ch);
      }
    }
    // The terminal never showed them.
    if (terminal && stored > 0) screen.Write(buffer, stored);
    if (!done && !ended_) {
      if (terminal) SetLineInputMode(true);
      for (;;) {
        uint8_t ch;
        ssize_t n = read(STDIN_FILENO, &ch, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
          struct pollfd in = {STDIN_FILENO, POLLIN, 0};
          poll(&in, 1, 100);
          continue;
        }
        if (n <= 0) {
          if (!terminal) ended_ = true;
          break;
        }
        if (ch == '\n') break;
        if (ch == '\r') continue;
        if (ch == kCtrlC && terminal) {
          RunCtrlCVector();
          continue;
        }
        if (terminal) screen.NoteEcho(reinterpret_cast<const char*>(&ch), 1);
        if (stored < capacity) buffer[stored++] = static_cast<char>(ch);
      }
      if (terminal) SetLineInputMode(false);
    }
    // Without a terminal nothing was echoed; the screen shows the line as the console would.
    if (!terminal) screen.NoteEcho(buffer, stored);
    screen.NoteEcho("\r\n", 2);
    return stored;
  }

 private:
  static void Sleep(int millis) {
    if (millis <= 0) return;
    struct timespec pause = {millis / 1000, (millis % 1000) * 1000000L};
    while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
  }

  static void DrainWakeUps() {
    if (wake_read < 0) return;
    char drained[64];
    while (read(wake_read, drained, sizeof drained) > 0) {
    }
  }

  int Pop() {
    uint8_t b = queue_[head_];
    head_ = (head_ + 1) % kQueueSize;
    --count_;
    return b;
  }

  void Push(uint8_t b) {
    if (count_ == kQueueSize) return;
    queue_[(head_ + count_) % kQueueSize] = b;
    ++count_;
  }

  void RunCtrlCVector() {
    head_ = 0;
    count_ = 0;
    in_vector_ = true;
    ctrl_c_.Run();
    in_vector_ = false;
  }

  // Takes everything standard input has now, without waiting.
  void Fill() {
    if (in_vector_) return;
    if (platform::TakeInterruptSignal()) RunCtrlCVector();
    if (ended_) return;
    const bool terminal = terminal_;
    for (;;) {
      struct pollfd in = {STDIN_FILENO, POLLIN, 0};
      int ready = poll(&in, 1, 0);
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) return;
      if (in.revents & POLLNVAL) {
        ended_ = true;
        return;
      }
      uint8_t chunk[256];
      ssize_t n = read(STDIN_FILENO, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno == EAGAIN) return;
      if (n <= 0) {
        // End of file, or a terminal that is gone: no key will come again.
        if (!terminal || n < 0 || (in.revents & POLLHUP)) ended_ = true;
        return;
      }
      for (ssize_t i = 0; i < n; ++i) {
        answer_.Feed(chunk[i], [this, terminal](uint8_t b) {
          if (b == kCtrlC && terminal) {
            RunCtrlCVector();
          } else {
            Push(b);
          }
        });
      }
    }
  }

  platform::CtrlC& ctrl_c_;
  const bool terminal_;
  uint8_t queue_[kQueueSize];
  size_t head_ = 0;
  size_t count_ = 0;
  bool ended_ = false;
  bool in_vector_ = false;
  AttributesAnswer answer_;
};

}  // namespace

std::unique_ptr<Keyboard> MakeProcessKeyboard(platform::CtrlC& ctrl_c) {
  return std::make_unique<TerminalKeyboard>(ctrl_c);
}

void WakeKeyboardWait() {
  if (wake_write < 0) return;
  const int saved_errno = errno;
  const char byte = 0;
  ssize_t n = write(wake_write, &byte, 1);  // a full pipe already wakes the wait
  (void)n;
  errno = saved_errno;
}

}  // namespace pixspool::terminal
