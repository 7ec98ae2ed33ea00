// The option's ports, registers, status waits, cursor arithmetic and plane reads.
#include "rgo/graphics_option.h"

#include "platform/ports.h"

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

// Plane reads: FIGS directions and RDAT types.
constexpr uint8_t kAlongScanLine = 0x02;
constexpr uint8_t kDownWordColumn = 0x00;
constexpr uint8_t kReadWords = 0xA0;      // RDAT: low byte, then high byte of each word
constexpr uint8_t kReadLowBytes = 0xB0;   // RDAT: low byte of each word only
constexpr uint8_t kReadHighBytes = 0xB8;  // RDAT: high byte of each word only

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

void ComputeCursorAddress(uint16_t x, uint16_t y, int16_t resolution_shift) {
  CursorWordAddress =
      static_cast<uint16_t>((x >> 4) + static_cast<uint16_t>(y << (resolution_shift + 4)));
  CursorDotByte = static_cast<uint8_t>((x & 0x0F) << 4);
}

void SendCursorCommand() {
  WaitControllerReady();
  PortOut(kCommandPort, kCursCommand);
  PortOut(kParameterPort, static_cast<uint8_t>(CursorWordAddress & 0xFF));
  PortOut(kParameterPort, static_cast<uint8_t>(CursorWordAddress >> 8));
  PortOut(kParameterPort, CursorDotByte);
}

void SetCursor(uint16_t x, uint16_t y, int16_t resolution_shift) {
  ComputeCursorAddress(x, y, resolution_shift);
  SendCursorCommand();
}

void ReadPlaneBytes(int16_t resolution_shift, uint8_t plane, uint16_t x, uint16_t y,
                    uint8_t direction, uint8_t command, uint8_t read_count,
                    std::span<uint8_t> bytes) {
  RegisterBFValue = static_cast<uint8_t>(0x61 + 4 * plane);
  if (resolution_shift == 1) ClearBit(0, RegisterBFValue);
  WriteRegisterBF();
  SetCursor(x, y, resolution_shift);
  RegisterEFValue = 0x0F;
  WriteRegisterEF();

  PortOut(kCommandPort, kMaskCommand);
  PortOut(kParameterPort, 0xFF);
  PortOut(kParameterPort, 0xFF);

  PortOut(kCommandPort, kFigsCommand);
  PortOut(kParameterPort, direction);
  PortOut(kParameterPort, read_count);
  PortOut(kParameterPort, 0x00);

  WaitControllerReady();
  PortOut(kCommandPort, command);

  platform::PortBus& bus = platform::Ports();
  for (uint8_t& byte : bytes) {
    do {
      StatusByte = bus.In(kStatusPort);
    } while ((StatusByte & kDataReady) == 0);
    byte = bus.In(kReadDataPort);
  }
}

void OptionPlaneSource::ReadScanLine(int plane, int y, std::span<uint8_t> bytes) {
  ReadPlaneBytes(resolution_shift_, static_cast<uint8_t>(plane), 0, static_cast<uint16_t>(y),
                 kAlongScanLine, kReadWords, static_cast<uint8_t>(bytes.size() / 2), bytes);
}

void OptionPlaneSource::ReadByteColumn(int plane, int column, bool low_byte,
                                       std::span<uint8_t> bytes) {
  ReadPlaneBytes(resolution_shift_, static_cast<uint8_t>(plane), static_cast<uint16_t>(8 * column),
                 0, kDownWordColumn, low_byte ? kReadLowBytes : kReadHighBytes,
                 static_cast<uint8_t>(bytes.size()), bytes);
}

}  // namespace pixspool
