#pragma once
// The hardware layer: the Graphics Option's ports and registers and its display controller's
// commands. PortIn and PortOut are the only operations that touch the hardware.
#include <cstdint>
#include <span>

#include "board/ports.h"
#include "dump/plane_source.h"

namespace pixspool::rgo {

extern const uint8_t BitMask[8];       // 01h, 02h, ... 80h
extern const uint8_t BitClearMask[8];  // FEh, FDh, ... 7Fh
void SetBit(int bit, uint8_t& target);
void ClearBit(int bit, uint8_t& target);

/// The option behind one port bus, with the registers the program keeps for it.
class GraphicsOption {
 public:
  explicit GraphicsOption(board::PortBus& ports) : bus_(ports) {}

  void PortIn(uint16_t port, uint8_t& value);
  void PortOut(uint16_t port, uint8_t value);

  /// True when bit 2 of port 08h reads 0.
  bool GraphicsOptionPresent();
  /// Returns at the start of a vertical-sync period. Unbounded.
  void WaitVerticalSync();
  void WriteRegisterEF();
  void WriteRegisterBF();
  void DisplayOn();
  void DisplayOff();
  /// Port 54h := second, then port 55h := first.
  void WritePorts54And55(uint8_t first, uint8_t second);
  /// Returns when the controller's FIFO is empty, or after its three bounded phases.
  void WaitControllerReady();
  /// CursorWordAddress and CursorDotByte for pixel (x, y); `resolution_shift` is 2 at high
  /// resolution (64 words per scan line), 1 at medium (32).
  void ComputeCursorAddress(uint16_t x, uint16_t y, int16_t resolution_shift);
  void SendCursorCommand();
  void SetCursor(uint16_t x, uint16_t y, int16_t resolution_shift);

  /// Reads `bytes.size()` bytes of `plane` from pixel (x, y) in `direction` (02h along the scan
  /// line, 00h down the word column) with read `command` (A0h, B0h, B8h) and the FIGS count
  /// `read_count`, into `bytes` in the order read.
  void ReadPlaneBytes(int16_t resolution_shift, uint8_t plane, uint16_t x, uint16_t y,
                      uint8_t direction, uint8_t command, uint8_t read_count,
                      std::span<uint8_t> bytes);

  uint8_t StatusByte = 0;        // the status byte last read from port 56h
  uint8_t RegisterEFValue = 0;   // what WriteRegisterEF sends
  uint8_t RegisterBFValue = 0;   // what WriteRegisterBF sends
  uint16_t CursorWordAddress = 0;
  uint8_t CursorDotByte = 0;

 private:
  void ReadStatus();
  board::PortBus& bus_;
};

/// The picture in the option's bitmap memory, read through its ports at one resolution.
class OptionPlaneSource final : public dump::PlaneSource {
 public:
  OptionPlaneSource(GraphicsOption& option, bool high_resolution)
      : option_(option), resolution_shift_(high_resolution ? 2 : 1) {}
  /// One plane read along the scan line, A0h (both bytes of each word).
  void ReadScanLine(int plane, int y, std::span<uint8_t> bytes) override;
  /// One plane read down the word column, B0h (low bytes) or B8h (high bytes), 240 words.
  void ReadByteColumn(int plane, int column, bool low_byte, std::span<uint8_t> bytes) override;

 private:
  GraphicsOption& option_;
  int16_t resolution_shift_;
};

}  // namespace pixspool::rgo
