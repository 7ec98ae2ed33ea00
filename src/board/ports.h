#pragma once
// The Graphics Option's byte-wide I/O ports, as the program reaches them.
// Abstract so tests can put a scripted, recording bus behind them; on Linux the emulated option
// (emulated_option.h) answers.
#include <cstdint>

namespace pixspool::board {

class PortBus {
 public:
  virtual ~PortBus() = default;
  /// Reads one byte from `port`.
  virtual uint8_t In(uint16_t port) = 0;
  /// Writes `value` to `port`.
  virtual void Out(uint16_t port, uint8_t value) = 0;
};

}  // namespace pixspool::board
