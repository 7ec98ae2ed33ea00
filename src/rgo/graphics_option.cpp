// The option's ports, registers, status waits, cursor arithmetic and plane reads.
#include "rgo/graphics_option.h"

#include "board/option_ports.h"

namespace pixspool::rgo {

namespace {

// The third FIGS parameter: count bits 8 to 13, never needed by the plane reads.
constexpr uint8_t kFigsCountHigh = 0x00;
// The drawing mask: every dot of the word.
constexpr uint8_t kMaskEveryDot = 0xFF;

// Bounds the polling loops in WaitControllerReady. A wait that runs out everywhere makes 32767 + 1
// + 32767 + 32767 = 98302 status reads.
constexpr uint16_t kReadyBound = 32767;  // status reads per phase of WaitControllerReady

}  // namespace

// Indexed by bit number, so the index must lie in 0 to 7; each entry of BitClearMask is the
// complement of the one in BitMask. The header's extern declarations give these const arrays the
// external linkage other files need.
const uint8_t BitMask[8] = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80};
const uint8_t BitClearMask[8] = {0xFE, 0xFD, 0xFB, 0xF7, 0xEF, 0xDF, 0xBF, 0x7F};

void GraphicsOption::PortIn(uint16_t port, uint8_t& value) { value = bus_.In(port); }

void GraphicsOption::PortOut(uint16_t port, uint8_t value) { bus_.Out(port, value); }

void GraphicsOption::ReadStatus() { PortIn(board::kStatusParameterPort, StatusByte); }

// Other bits keep their value: bit 3 on 41h gives 49h. The bit number is not checked against the
// table's length.
void SetBit(int bit, uint8_t& target) { target = static_cast<uint8_t>(target | BitMask[bit]); }

void ClearBit(int bit, uint8_t& target) {
  target = static_cast<uint8_t>(target & BitClearMask[bit]);
}

// The line is active low: a set bit means there is no option.
bool GraphicsOption::GraphicsOptionPresent() {
  uint8_t flags = 0;
  PortIn(board::kOptionPresentPort, flags);
  return (flags & board::kOptionAbsentBit) == 0;
}

// Two loops catch the edge. The first lets a period already running finish; without it, a call in
// mid-period would return at once with only part of the period left.
void GraphicsOption::WaitVerticalSync() {
  do {
    ReadStatus();
  } while ((StatusByte & board::kStatusVerticalSync) != 0);
  do {
    ReadStatus();
  } while ((StatusByte & board::kStatusVerticalSync) == 0);
}

// The register is selected before the wait, so only the value write remains when the sync period
// starts. Nothing may write the select port in between; the wait itself only reads status.
void GraphicsOption::WriteRegisterEF() {
  PortOut(board::kRegisterSelectPort, board::kSelectAluRegister);
  WaitVerticalSync();
  PortOut(board::kRegisterValuePort, RegisterEFValue);
}

void GraphicsOption::WriteRegisterBF() {
  PortOut(board::kRegisterSelectPort, board::kSelectModeRegister);
  WaitVerticalSync();
  PortOut(board::kRegisterValuePort, RegisterBFValue);
}

void GraphicsOption::DisplayOn() { PortOut(board::kCommandDataPort, board::kCommandEnable); }

void GraphicsOption::DisplayOff() { PortOut(board::kCommandDataPort, board::kCommandBlank); }

void GraphicsOption::WritePorts54And55(uint8_t first, uint8_t second) {
  PortOut(board::kWriteMaskLowPort, second);
  PortOut(board::kWriteMaskHighPort, first);
}

// Waits for room in the FIFO twice, then for it to drain. A phase that reaches its bound simply
// passes on to the next, so a return does not prove the FIFO is empty. DisplayOn is sent after
// each of the first two phases, so any call also turns the display on.
void GraphicsOption::WaitControllerReady() {
  uint16_t count = 0;
  do {
    ++count;
    ReadStatus();
  } while ((StatusByte & board::kStatusFifoFull) != 0 && count < kReadyBound);
  DisplayOn();

  // Refreshes StatusByte after the command, because the loop below tests it before reading.
  ReadStatus();  // the uncounted first read
  count = 0;
  while ((StatusByte & board::kStatusFifoFull) != 0 && count < kReadyBound) {
    ++count;
    ReadStatus();
  }
  DisplayOn();

  count = 0;
  do {
    ++count;
    ReadStatus();
  } while ((StatusByte & board::kStatusFifoEmpty) == 0 && count < kReadyBound);
}

void GraphicsOption::ComputeCursorAddress(uint16_t x, uint16_t y, int16_t resolution_shift) {
  CursorWordAddress =
      static_cast<uint16_t>((x >> 4) + static_cast<uint16_t>(y << (resolution_shift + 4)));
  // The dot within the word goes in the high nibble: x = 100 is dot 4, giving 40h.
  CursorDotByte = static_cast<uint8_t>((x & 0x0F) << 4);
}

void GraphicsOption::SendCursorCommand() {
  WaitControllerReady();
  PortOut(board::kCommandDataPort, board::kCommandCurs);
  // Low byte first: word address 646 (0286h) goes out as 86h, then 02h.
  PortOut(board::kStatusParameterPort, static_cast<uint8_t>(CursorWordAddress & 0xFF));
  PortOut(board::kStatusParameterPort, static_cast<uint8_t>(CursorWordAddress >> 8));
  PortOut(board::kStatusParameterPort, CursorDotByte);
}

void GraphicsOption::SetCursor(uint16_t x, uint16_t y, int16_t resolution_shift) {
  ComputeCursorAddress(x, y, resolution_shift);
  SendCursorCommand();
}

// Sets mode, cursor, write inhibit, mask and count, and issues the read command last, since it
// acts on all of them. RegisterBFValue and RegisterEFValue are overwritten, so a caller that needs
// other values must set them again afterwards.
void GraphicsOption::ReadPlaneBytes(int16_t resolution_shift, uint8_t plane, uint16_t x,
                                    uint16_t y, uint8_t direction, uint8_t command,
                                    uint8_t read_count, std::span<uint8_t> bytes) {
  RegisterBFValue =
      static_cast<uint8_t>(board::kModeSyncInterrupt | board::kModeScrollMapProtect |
                           board::kModeHighResolution | plane << board::kModePlaneShift);
  if (resolution_shift == 1) ClearBit(board::kModeHighResolutionBit, RegisterBFValue);
  WriteRegisterBF();
  SetCursor(x, y, resolution_shift);
  RegisterEFValue = board::kAluInhibitAllPlanes;
  WriteRegisterEF();

  PortOut(board::kCommandDataPort, board::kCommandMask);
  PortOut(board::kStatusParameterPort, kMaskEveryDot);
  PortOut(board::kStatusParameterPort, kMaskEveryDot);

  PortOut(board::kCommandDataPort, board::kCommandFigs);
  PortOut(board::kStatusParameterPort, direction);
  PortOut(board::kStatusParameterPort, read_count);
  PortOut(board::kStatusParameterPort, kFigsCountHigh);

  // Lets the controller take the queued parameters before the read command follows.
  WaitControllerReady();
  PortOut(board::kCommandDataPort, command);

  // The span's length decides how many bytes are fetched, so it must agree with `command` and
  // `read_count`. The ready bit is polled before each byte without a bound.
  for (uint8_t& byte : bytes) {
    do {
      StatusByte = bus_.In(board::kStatusParameterPort);
    } while ((StatusByte & board::kStatusDataReady) == 0);
    byte = bus_.In(board::kCommandDataPort);
  }
}

void OptionPlaneSource::ReadScanLine(int plane, int y, std::span<uint8_t> bytes) {
  // The count is in words, two bytes each: a 128-byte line asks for 64.
  option_.ReadPlaneBytes(resolution_shift_, static_cast<uint8_t>(plane), 0,
                         static_cast<uint16_t>(y), board::kDirectionAlongScanLine,
                         board::kCommandReadWords, static_cast<uint8_t>(bytes.size() / 2), bytes);
}

void OptionPlaneSource::ReadByteColumn(int plane, int column, bool low_byte,
                                       std::span<uint8_t> bytes) {
  // Columns are 8 dots wide, so two share a word: columns 4 and 5 give x = 32 and 40, both word 2.
  // `low_byte` picks the half. One byte comes from each word, so the count is the span's length,
  // at most 255.
  option_.ReadPlaneBytes(resolution_shift_, static_cast<uint8_t>(plane),
                         static_cast<uint16_t>(8 * column), 0, board::kDirectionDownWordColumn,
                         low_byte ? board::kCommandReadLowBytes : board::kCommandReadHighBytes,
                         static_cast<uint8_t>(bytes.size()), bytes);
}

}  // namespace pixspool::rgo
