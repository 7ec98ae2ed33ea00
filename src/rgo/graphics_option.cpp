#include "rgo/graphics_option.h"

#include "capture/buffers.h"
#include "platform/ports.h"
#include "run/run_sequence.h"

namespace pixspool {

namespace {

constexpr uint16_t kOptionPresentPort = 0x08;
constexpr uint16_t kRegisterValuePort = 0x51;
constexpr uint16_t kRegisterSelectPort = 0x53;
constexpr uint16_t kWriteMaskLowPort = 0x54;
constexpr uint16_t kWriteMaskHighPort = 0x55;
constexpr uint16_t kStatusPort = 0x56;     // in: status, out: parameter bytes
constexpr uint16_t kParameterPort = 0x56;
constexpr uint16_t kCommandPort = 0x57;    // out: command bytes, in: read data
constexpr uint16_t kReadDataPort = 0x57;

constexpr uint8_t kOptionAbsentBit = 0x04;  // port 08h: set means the option is not fitted

// Controller status bits.
constexpr uint8_t kDataReady = 0x01;
constexpr uint8_t kFifoFull = 0x02;
constexpr uint8_t kFifoEmpty = 0x04;
constexpr uint8_t kVerticalSync = 0x20;

// Option register selects (one-hot inverted).
constexpr uint8_t kSelectRegisterEF = 0xEF;  // ALU / plane select
constexpr uint8_t kSelectRegisterBF = 0xBF;  // mode

// Controller commands.
constexpr uint8_t kBlankDisplay = 0x0C;
constexpr uint8_t kEnableDisplay = 0x0D;
constexpr uint8_t kCursCommand = 0x49;
constexpr uint8_t kMaskCommand = 0x4A;
constexpr uint8_t kFigsCommand = 0x4C;

constexpr uint16_t kReadyBound = 32767;  // status reads per phase of WaitControllerReady

void ReadStatus() { PortIn(kStatusPort, StatusByte); }

}  // namespace

const uint8_t BitMask[8] = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80};
const uint8_t BitClearMask[8] = {0xFE, 0xFD, 0xFB, 0xF7, 0xEF, 0xDF, 0xBF, 0x7F};

uint8_t StatusByte = 0;
uint8_t RegisterEFValue = 0;
uint8_t RegisterBFValue = 0;
uint16_t CursorWordAddress = 0;
uint8_t CursorDotByte = 0;

void PortIn(uint16_t port, uint8_t& value) { value = platform::Ports().In(port); }

void PortOut(uint16_t port, uint8_t value) { platform::Ports().Out(port, value); }

void SetBit(int bit, uint8_t& target) { target = static_cast<uint8_t>(target | BitMask[bit]); }

void ClearBit(int bit, uint8_t& target) {
  target = static_cast<uint8_t>(target & BitClearMask[bit]);
}

bool GraphicsOptionPresent() {
  uint8_t flags = 0;
  PortIn(kOptionPresentPort, flags);
  return (flags & kOptionAbsentBit) == 0;
}

void WaitVerticalSync() {
  do {
    ReadStatus();
  } while ((StatusByte & kVerticalSync) != 0);
  do {
    ReadStatus();
  } while ((StatusByte & kVerticalSync) == 0);
}

void WriteRegisterEF() {
  PortOut(kRegisterSelectPort, kSelectRegisterEF);
  WaitVerticalSync();
  PortOut(kRegisterValuePort, RegisterEFValue);
}

void WriteRegisterBF() {
  PortOut(kRegisterSelectPort, kSelectRegisterBF);
  WaitVerticalSync();
  PortOut(kRegisterValuePort, RegisterBFValue);
}

void DisplayOn() { PortOut(kCommandPort, kEnableDisplay); }

void DisplayOff() { PortOut(kCommandPort, kBlankDisplay); }

void WritePorts54And55(uint8_t first, uint8_t second) {
  PortOut(kWriteMaskLowPort, second);
  PortOut(kWriteMaskHighPort, first);
}

void WaitControllerReady() {
  uint16_t count = 0;
  do {
    ++count;
    ReadStatus();
  } while ((StatusByte & kFifoFull) != 0 && count < kReadyBound);
  DisplayOn();

  ReadStatus();  // the uncounted first read
  count = 0;
  while ((StatusByte & kFifoFull) != 0 && count < kReadyBound) {
    ++count;
    ReadStatus();
  }
  DisplayOn();

  count = 0;
  do {
    ++count;
    ReadStatus();
  } while ((StatusByte & kFifoEmpty) == 0 && count < kReadyBound);
}

void ComputeCursorAddress(uint16_t x, uint16_t y) {
  CursorWordAddress =
      static_cast<uint16_t>((x >> 4) + static_cast<uint16_t>(y << (ResolutionShift + 4)));
  CursorDotByte = static_cast<uint8_t>((x & 0x0F) << 4);
}

void SendCursorCommand() {
  WaitControllerReady();
  PortOut(kCommandPort, kCursCommand);
  PortOut(kParameterPort, static_cast<uint8_t>(CursorWordAddress & 0xFF));
  PortOut(kParameterPort, static_cast<uint8_t>(CursorWordAddress >> 8));
  PortOut(kParameterPort, CursorDotByte);
}

void SetCursor(uint16_t x, uint16_t y) {
  ComputeCursorAddress(x, y);
  SendCursorCommand();
}

void ReadPlaneBytes(uint8_t plane, uint16_t x, uint16_t y, uint8_t direction, uint8_t command,
                    int n, PlaneByteSink sink) {
  RegisterBFValue = static_cast<uint8_t>(0x61 + 4 * plane);
  if (ResolutionShift == 1) ClearBit(0, RegisterBFValue);
  WriteRegisterBF();
  SetCursor(x, y);
  RegisterEFValue = 0x0F;
  WriteRegisterEF();

  PortOut(kCommandPort, kMaskCommand);
  PortOut(kParameterPort, 0xFF);
  PortOut(kParameterPort, 0xFF);

  PortOut(kCommandPort, kFigsCommand);
  PortOut(kParameterPort, direction);
  PortOut(kParameterPort, ReadCount);
  PortOut(kParameterPort, 0x00);

  WaitControllerReady();
  PortOut(kCommandPort, command);

  for (int k = 0; k < n; ++k) {
    do {
      ReadStatus();
    } while ((StatusByte & kDataReady) == 0);
    uint8_t byte = 0;
    PortIn(kReadDataPort, byte);
    sink(k, byte);
  }
}

}  // namespace pixspool
