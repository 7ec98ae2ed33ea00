#pragma once
// Inside the stream decoders: the control bytes both read, their checks, the words of a refusal.
#include <cstdint>
#include <cstdio>
#include <string>

namespace pixspool::pixprint {

inline constexpr uint8_t kEsc = 0x1B;
inline constexpr uint8_t kFormFeed = 0x0C;
inline constexpr uint8_t kDcs8 = 0x90;  // DCS, the 8-bit device control string introducer
inline constexpr uint8_t kCsi8 = 0x9B;  // CSI, the 8-bit control sequence introducer
inline constexpr uint8_t kSt8 = 0x9C;   // ST, the 8-bit string terminator
// The longest command held while its end is awaited: an ESC L record of 65535 columns.
inline constexpr size_t kMaxCommandBytes = 4 + 65535;

/// A byte as two hexadecimal digits and "h", for a refusal's words.
inline std::string Hex(uint8_t byte) {
  char text[8];
  std::snprintf(text, sizeof text, "%02Xh", byte);
  return text;
}

/// A blank between commands; a decimal digit.
inline bool IsBlank(uint8_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
inline bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

/// The refusal of a page beyond the largest.
inline constexpr char kTooLarge[] = "the page it describes is larger than 65535 dots a side or 67108864 dots";

}  // namespace pixspool::pixprint
