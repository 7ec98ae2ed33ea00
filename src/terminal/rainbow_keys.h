#pragma once
// The Rainbow keyboard's key codes the program acts on, and what EXIT and CANCEL send.
#include <cstdint>
#include <string_view>

namespace pixspool::terminal {

// Key codes: the low byte of a firmware key word.
constexpr uint8_t kKeyDo = 1;
constexpr uint8_t kKeyExit = 11;
constexpr uint8_t kKeyReturn = 13;
constexpr uint8_t kKeyCancel = 15;
constexpr uint8_t kKeySpace = 32;
constexpr uint8_t kKeySelect = 33;
constexpr uint8_t kKeyUpAlternate = 35;
constexpr uint8_t kKeyDownAlternate = 37;
constexpr uint8_t kKeyUp = 39;
constexpr uint8_t kKeyDown = 41;
constexpr uint8_t kKeyRight = 43;
constexpr uint8_t kKeyLeft = 45;
constexpr uint8_t kKeyDigit1 = 49;
constexpr uint8_t kKeyDigit6 = 54;

/// The high byte of a function key's word.
constexpr uint16_t kFunctionKeyWord = 0x0100;

/// What the EXIT (F10) and CANCEL (F8) keys send.
constexpr std::string_view kExitKeySequence = "\x1b[21~";
constexpr std::string_view kCancelKeySequence = "\x1b[19~";

}  // namespace pixspool::terminal
