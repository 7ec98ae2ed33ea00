#pragma once
// A keyboard nobody types on, for the benchmarks: nothing waits, input has ended.
#include <cstddef>

#include "platform/standard_output.h"
#include "terminal/keyboard.h"

namespace pixspool::bench {

class SilentKeyboard : public terminal::Keyboard {
 public:
  bool ByteWaiting() override { return false; }
  bool WaitForByte(int) override { return false; }
  bool WaitForInput() override { return false; }
  int ReadByte() override { return -1; }
  bool InputEnded() override { return true; }
  size_t ReadLine(platform::StandardOutput&, char*, size_t) override { return 0; }
};

}  // namespace pixspool::bench
