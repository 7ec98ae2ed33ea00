#pragma once
// A serial printer that is not there: the far side of a pseudo-terminal that takes whatever the
// near side (the slave, which a program opens as the printer's line) sends into a buffer drained
// at a baud rate, sends XOFF when the buffer is half full and XON when it has drained, and
// records every byte that arrives and how many overran the buffer.
//
//   PtyPrinter printer(4'000'000);          // drains 400,000 bytes a second
//   write to printer.LinePath() ...          // or serial:LinePath()?flow=xonxoff
//   printer.WaitForBytes(n, 30);
//   EXPECT_EQ(printer.Received(), stream);  // and printer.Overrun() == 0
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>

namespace pixspool::testing {

class PtyPrinter {
 public:
  /// XOFF (DC3) and XON (DC1), the printer's flow-control bytes.
  static constexpr char kXoff = 0x13;
  static constexpr char kXon = 0x11;
  /// Past the pseudo-terminal's own queue (up to 64 KB), which still arrives after an XOFF, on
  /// top of the half buffer at which the XOFF is sent, with room for the XOFF to take a while.
  static constexpr size_t kDefaultBuffer = 512 * 1024;

  /// A printer taking `baud` bits a second (ten bits a byte: start, eight data bits, stop) into
  /// a buffer of `buffer` bytes.
  explicit PtyPrinter(long baud, size_t buffer = kDefaultBuffer)
      : bytes_per_second_(static_cast<double>(baud) / 10.0), capacity_(buffer) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    line_path_ = ptsname(master_);
    // Held open for the printer's life, so that the line stays up between a program's opens.
    // The line's settings are left as a new terminal has them.
    held_line_ = open(line_path_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    thread_ = std::thread([this] { Run(); });
  }
  ~PtyPrinter() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (held_line_ >= 0) close(held_line_);
    if (master_ >= 0) close(master_);
  }
  PtyPrinter(const PtyPrinter&) = delete;
  PtyPrinter& operator=(const PtyPrinter&) = delete;

  bool Ok() const { return held_line_ >= 0; }
  /// The printer's line as programs open it (the pseudo-terminal's slave).
  const std::string& LinePath() const { return line_path_; }
  /// A printer that has sent XOFF sends XON again only while this is true (true at first).
  void SetSendsXon(bool sends) { sends_xon_ = sends; }

  /// Every byte that arrived, in order (also those that overran the buffer).
  std::string Received() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
  }
  size_t ReceivedCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_.size();
  }
  /// Bytes that arrived while the buffer was full.
  size_t Overrun() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return overrun_;
  }
  /// How many XOFFs the printer has sent.
  int XoffsSent() const { return xoffs_; }
  /// Whether the printer holds the line back now (has sent XOFF and no XON since).
  bool Holding() const { return holding_; }
  /// Whether everything that arrived has been printed.
  bool Drained() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return filled_ <= 0;
  }

  /// Waits (at most `seconds`) until `done()` holds; whether it does.
  template <typename Done>
  static bool WaitUntil(Done done, int seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  }
  /// Waits (at most `seconds`) until `count` bytes have arrived and been printed.
  bool WaitForBytes(size_t count, int seconds) const {
    return WaitUntil([&] { return ReceivedCount() >= count && Drained(); }, seconds);
  }

 private:
  void Run() {
    auto last = std::chrono::steady_clock::now();
    // Small reads, so that the XOFF goes soon after the buffer is half full.
    char chunk[4096];
    while (!stop_) {
      pollfd arriving = {master_, POLLIN, 0};
      poll(&arriving, 1, 2);
      const ssize_t n = (arriving.revents & POLLIN) != 0 ? read(master_, chunk, sizeof chunk) : 0;
      const auto now = std::chrono::steady_clock::now();
      const double seconds = std::chrono::duration<double>(now - last).count();
      last = now;
      char answer = 0;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        filled_ = std::max(0.0, filled_ - seconds * bytes_per_second_);
        if (n > 0) {
          received_.append(chunk, static_cast<size_t>(n));
          filled_ += static_cast<double>(n);
          const double capacity = static_cast<double>(capacity_);
          if (filled_ > capacity) {
            overrun_ += static_cast<size_t>(filled_ - capacity);
            filled_ = capacity;
          }
        }
        if (!holding_ && filled_ >= static_cast<double>(capacity_) / 2) answer = kXoff;
        if (holding_ && filled_ <= 0 && sends_xon_) answer = kXon;
      }
      if (answer != 0 && write(master_, &answer, 1) == 1) {
        holding_ = answer == kXoff;
        if (answer == kXoff) ++xoffs_;
      }
    }
  }

  const double bytes_per_second_;
  const size_t capacity_;
  int master_ = -1;
  int held_line_ = -1;
  std::string line_path_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> sends_xon_{true};
  std::atomic<bool> holding_{false};
  std::atomic<int> xoffs_{0};
  mutable std::mutex mutex_;
  std::string received_;
  size_t overrun_ = 0;
  double filled_ = 0;  // bytes in the buffer, not yet printed
  std::thread thread_;
};

}  // namespace pixspool::testing
