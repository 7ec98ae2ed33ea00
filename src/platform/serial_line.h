#pragma once
// A printer's serial line: the settings a serial: URI gives, the line opened raw with them and
// written under its flow control, a terminal opened by path kept from turning LF into CR LF, and
// the system's serial ports.
#include <termios.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/status.h"

namespace pixspool::platform {

/// How the printer holds the sender back.
enum class FlowControl {
  kNone,
  kXonXoff,  // the printer sends XOFF (DC3) to stop the line and XON (DC1) to start it again
  kRtsCts,   // the printer lowers CTS to stop the line
  kDtrDsr,   // the printer lowers DSR to stop the line
};

enum class Parity { kNone, kEven, kOdd, kMark, kSpace };

/// What a serial: URI asks for. The option words are those of CUPS's serial backend:
/// serial:/dev/ttyUSB0?baud=9600+bits=8+parity=none+flow=xonxoff+stop=1, the options joined by
/// "+" (or "&"), each one optional; flow=soft is xonxoff and flow=hard rtscts.
struct SerialSettings {
  std::string path;
  int baud = 9600;
  int bits = 8;  // 7 or 8
  Parity parity = Parity::kNone;
  int stop_bits = 1;  // 1 or 2
  FlowControl flow = FlowControl::kXonXoff;
};

/// The settings `uri` asks for; a failure naming the part of the URI that is wrong (another
/// scheme, a path that is not absolute, an unknown option or value) and leaving `settings` as
/// they were.
Status ParseSerialUri(const std::string& uri, SerialSettings& settings);

/// The serial: URI with every setting of `settings` spelled out.
std::string SerialUri(const SerialSettings& settings);

/// The line's termios for `settings` over what the line had (`line`): raw (no input or output
/// processing, no echo, no signals, so every byte goes as it is), the speed, character size,
/// parity, stop bits and flow control, the modem's carrier ignored. False for a baud rate the
/// system has no speed for.
bool SerialTermios(const SerialSettings& settings, struct termios& line);

/// Opens the line `settings.path` for reading and writing, without becoming its controlling
/// terminal and without waiting for a carrier, with SerialTermios's settings; DTR and RTS raised.
/// Writes to `fd` block while the printer holds the line back. A failure names the path and the
/// cause (not there, not a terminal, a baud rate it cannot take).
Status OpenSerialLine(const SerialSettings& settings, int& fd);

/// True when the line's hardware flow control holds the sender back now: CTS low under rtscts,
/// DSR low under dtrdsr; false for the other flow controls and for lines without modem lines.
bool HeldByModemLines(int fd, FlowControl flow);

/// Writes all of `bytes` to the line opened by OpenSerialLine, blocking while the printer holds
/// it back (the kernel stops at XOFF and at CTS low; DSR low under dtrdsr is waited for here, a
/// tenth of a second at a time). A failure carries the write's error number.
Status WriteToSerialLine(int fd, FlowControl flow, const uint8_t* bytes, size_t count);

/// The serial ports among `dev_dir`'s ttyS*, ttyUSB* and ttyACM* that answer: a terminal opened
/// without waiting, and for ttyS* one the kernel knows a UART behind. Sorted by name.
std::vector<std::string> SerialPorts(const std::string& dev_dir = "/dev");

/// A terminal that a program opened by path to write a printer's stream to: while held, its
/// output processing is off, so that LF stays LF; Release (or the destructor) puts back what it
/// had. Nothing is touched for a descriptor that is not a terminal, nor for the terminal of the
/// process's own standard input, output or error (a Sixel terminal the program draws on).
class RawTerminalOutput {
 public:
  RawTerminalOutput() = default;
  ~RawTerminalOutput() { Release(); }
  RawTerminalOutput(const RawTerminalOutput&) = delete;
  RawTerminalOutput& operator=(const RawTerminalOutput&) = delete;

  /// Turns `fd`'s output processing off when it is such a terminal; 0, or the error number of
  /// the terminal's settings that could not be changed.
  int Take(int fd);
  /// Puts back the settings the terminal had, if any were changed; call before closing `fd`.
  void Release();

 private:
  int fd_ = -1;  // the terminal changed, or -1
  struct termios saved_ {};
};

}  // namespace pixspool::platform
