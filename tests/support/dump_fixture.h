#pragma once
// The interactive dump in-process for the capture tests: the emulated option behind a tap that
// notes every plane read, the percentage shown then, and presses keys after a number of reads.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "board/emulated_option.h"
#include "dump/dump.h"
#include "picture/picture.h"
#include "rgo/graphics_option.h"
#include "run/progress_observer.h"
#include "support/capture_fakes.h"

namespace pixspool::testing {

/// The option's read commands: words, low bytes, high bytes.
inline constexpr uint8_t kReadWords = 0xA0, kReadLow = 0xB0, kReadHigh = 0xB8;

/// The emulated option behind a tap that notes every read command with the cursor sent before it
/// and the percentage the progress panel showed at that moment, and that can have the user press
/// a key after a given number of plane reads.
class TappedOption : public board::PortBus {
 public:
  struct Read {
    uint8_t command;
    uint16_t word;
    uint8_t dot;
  };
  TappedOption(FakePlatform& platform) : platform_(platform) {}
  uint8_t In(uint16_t port) override { return option.In(port); }
  void Out(uint16_t port, uint8_t value) override {
    if (port == 0x57) {
      cursor_bytes_ = value == 0x49 ? 0 : -1;
      if (value == kReadWords || value == kReadLow || value == kReadHigh) NoteRead(value);
    } else if (port == 0x56 && cursor_bytes_ >= 0 && cursor_bytes_ < 3) {
      cursor_[cursor_bytes_++] = value;
    }
    option.Out(port, value);
  }
  /// The keys arrive once `reads` plane reads have been made.
  void PressAfterReads(int reads, const std::string& keys) {
    press_after_ = static_cast<int>(this->reads.size()) + reads;
    keys_ = keys;
    if (reads == 0) {
      platform_.keyboard.Push(keys);
      press_after_ = -1;
    }
  }

  board::EmulatedGraphicsOption option;
  std::vector<Read> reads;
  std::vector<std::string> percentages;  // as shown, each once

 private:
  void NoteRead(uint8_t command) {
    reads.push_back({command, static_cast<uint16_t>(cursor_[0] | cursor_[1] << 8), cursor_[2]});
    std::string field;
    for (int column = 45; column <= 49; ++column)
      field += static_cast<char>(platform_.console.CharAt(22, column));
    if (percentages.empty() || percentages.back() != field) percentages.push_back(field);
    if (static_cast<int>(reads.size()) == press_after_)
      platform_.keyboard.Push(keys_);
  }
  FakePlatform& platform_;
  int cursor_bytes_ = -1;
  uint8_t cursor_[3] = {};
  int press_after_ = -1;
  std::string keys_;
};

/// The capture fixture with the emulated option behind a tap, and the interactive dump.
class DumpTest : public CaptureTest {
 protected:
  void SetUp() override {
    CaptureTest::SetUp();
  }
  void Prepare(bool small, bool high, printer_language::Protocol protocol) {
    plan.small_size = small;
    plan.high_resolution = high;
    plan.protocol = protocol;
    auto picture = picture::BuiltInPicture(high);
    tap_.option.Load(*picture);
  }
  /// The interactive dump, through the option's ports, with the progress panel.
  dump::DumpEnd Dump() {
    rgo::GraphicsOption rgo(tap_);
    rgo::OptionPlaneSource planes(rgo, plan.high_resolution);
    const std::string blank_warning(69, ' ');
    run::ProgressPanelObserver observer(platform.firmware, blank_warning);
    const dump::DumpOutcome outcome = dump::WriteDump(plan, planes, sink, observer);
    EXPECT_NE(outcome.end, dump::DumpEnd::kWriteFailed);
    return outcome.end;
  }
  /// The printer lines of a whole dump.
  static int LinesPerDump(bool small, bool high) { return small ? 40 : (high ? 33 * 4 : 16 * 8); }

  TappedOption tap_{platform};
};

}  // namespace pixspool::testing
