#pragma once
// The Graphics Option's port numbers, register selects, bits and controller commands.
// The program and the emulated option both name them from here.
#include <cstdint>

namespace pixspool::board {

// Ports.
constexpr uint16_t kOptionPresentPort = 0x08;    // in: option-present flags (a set bit: absent)
constexpr uint16_t kVideoControlPort = 0x0A;     // out: what the monitor shows
constexpr uint16_t kRegisterValuePort = 0x51;    // out: the value of the selected option register
constexpr uint16_t kRegisterSelectPort = 0x53;   // out: the one 0 bit names the option register
constexpr uint16_t kWriteMaskLowPort = 0x54;     // out: write mask, low byte
constexpr uint16_t kWriteMaskHighPort = 0x55;    // out: write mask, high byte
constexpr uint16_t kStatusParameterPort = 0x56;  // in: controller status; out: parameter bytes
constexpr uint16_t kCommandDataPort = 0x57;      // out: controller commands; in: read data

/// Port 08h: set when no Graphics Option is fitted.
constexpr uint8_t kOptionAbsentBit = 0x04;

// Port 0Ah: the option's picture on the monitor, or the text screen again.
constexpr uint8_t kVideoShowGraphics = 0x87;
constexpr uint8_t kVideoShowText = 0x83;
constexpr uint8_t kVideoGraphicsToMonitor = 0x04;  // set: the option's picture; clear: the text
constexpr uint8_t kVideoDisplayOn = 0x02;          // clear: the display blanked

// Option register selects (one-hot inverted).
constexpr uint8_t kSelectAluRegister = 0xEF;   // ALU / plane write inhibits
constexpr uint8_t kSelectModeRegister = 0xBF;  // mode

// Mode register.
constexpr uint8_t kModeHighResolution = 0x01;   // 800 x 240, 2 planes; clear: 384 x 240, 4 planes
constexpr int kModeHighResolutionBit = 0;
constexpr int kModePlaneShift = 2;              // bits 2-3: the plane that reads return
constexpr uint8_t kModeScrollMapProtect = 0x20;
constexpr uint8_t kModeSyncInterrupt = 0x40;
constexpr uint8_t kModeColourOn = 0x80;         // red and blue outputs on: colour on the monitor
constexpr int kModeColourOnBit = 7;

/// ALU register: writes to all four planes inhibited.
constexpr uint8_t kAluInhibitAllPlanes = 0x0F;

// Controller status bits.
constexpr uint8_t kStatusDataReady = 0x01;
constexpr uint8_t kStatusFifoFull = 0x02;
constexpr uint8_t kStatusFifoEmpty = 0x04;
constexpr uint8_t kStatusVerticalSync = 0x20;

// Controller commands.
constexpr uint8_t kCommandBlank = 0x0C;          // BCTRL: display off
constexpr uint8_t kCommandEnable = 0x0D;         // BCTRL: display on
constexpr uint8_t kCommandCurs = 0x49;           // three parameters: the execute address
constexpr uint8_t kCommandMask = 0x4A;           // two parameters: the drawing mask
constexpr uint8_t kCommandFigs = 0x4C;           // three parameters: direction, count
constexpr uint8_t kCommandReadWords = 0xA0;      // RDAT: low byte, then high byte of each word
constexpr uint8_t kCommandReadLowBytes = 0xB0;   // RDAT: the low byte of each word only
constexpr uint8_t kCommandReadHighBytes = 0xB8;  // RDAT: the high byte of each word only

// FIGS directions of the plane reads.
constexpr uint8_t kDirectionDownWordColumn = 0x00;  // the same word of the next scan line
constexpr uint8_t kDirectionAlongScanLine = 0x02;   // the next word of the scan line

}  // namespace pixspool::board
