#pragma once
// The hardware layer: the Graphics Option's ports and registers and its display controller's
// commands. PortIn and PortOut are the only operations that touch the hardware.
#include <cstdint>

namespace pixspool {

void PortIn(uint16_t port, uint8_t& value);
void PortOut(uint16_t port, uint8_t value);

extern const uint8_t BitMask[8];       // 01h, 02h, ... 80h
extern const uint8_t BitClearMask[8];  // FEh, FDh, ... 7Fh
void SetBit(int bit, uint8_t& target);
void ClearBit(int bit, uint8_t& target);

extern uint8_t StatusByte;        // the status byte last read from port 56h
extern uint8_t RegisterEFValue;   // what WriteRegisterEF sends
extern uint8_t RegisterBFValue;   // what WriteRegisterBF sends
extern uint16_t CursorWordAddress;
extern uint8_t CursorDotByte;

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
void ComputeCursorAddress(uint16_t x, uint16_t y);
void SendCursorCommand();
void SetCursor(uint16_t x, uint16_t y);

/// Receives byte k of a plane read, in the order read.
using PlaneByteSink = void (*)(int k, uint8_t byte);
/// Reads `n` bytes of `plane` from pixel (x, y) in `direction` (02h along the scan line, 00h down
/// the word column) with read `command` (A0h, B0h, B8h); the FIGS count is ReadCount.
void ReadPlaneBytes(uint8_t plane, uint16_t x, uint16_t y, uint8_t direction, uint8_t command,
                    int n, PlaneByteSink sink);

}  // namespace pixspool
