#pragma once
// The console's line-drawing cell codes (0 to 31, drawn from the terminal's line-drawing set)
// that the program writes.
#include <cstdint>

namespace pixspool::terminal {

constexpr uint8_t kCellBlank = 0;
constexpr uint8_t kCellLowerRight = 11;
constexpr uint8_t kCellUpperRight = 12;
constexpr uint8_t kCellUpperLeft = 13;
constexpr uint8_t kCellLowerLeft = 14;
constexpr uint8_t kCellHorizontal = 18;
constexpr uint8_t kCellBottomTee = 23;
constexpr uint8_t kCellTopTee = 24;
constexpr uint8_t kCellVertical = 25;
/// The last line-drawing code; codes above it are characters.
constexpr uint8_t kLastCellCode = 31;

}  // namespace pixspool::terminal
