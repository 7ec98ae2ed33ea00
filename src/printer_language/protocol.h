#pragma once
// The printers' protocols: the two Sixel dialects and the two Epson bit-image forms.
#include <cstdint>

namespace pixspool::printer_language {

enum class Protocol : uint8_t { kSixelLa50, kSixelLa100, kEpsonCorrected, kEpsonUncorrected };

/// True for the two Sixel protocols.
constexpr bool IsSixel(Protocol protocol) {
  return protocol == Protocol::kSixelLa50 || protocol == Protocol::kSixelLa100;
}

}  // namespace pixspool::printer_language
