#pragma once
// The attribute codes of the Rainbow console's cells that the program writes.
#include <cstdint>

namespace pixspool::terminal {

/// Plain text; also the attribute of an erased cell and of text written through the terminal.
constexpr uint8_t AttrNormal = 14;
/// The first emphasis: the current option's marker and name (bold on the terminal).
constexpr uint8_t AttrMarked = 12;
/// The second emphasis: the chosen setting and the progress bar (reverse video on the terminal).
constexpr uint8_t AttrSelected = 13;

}  // namespace pixspool::terminal
