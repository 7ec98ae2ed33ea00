#pragma once
// The printers' own character sets for text: which set and byte print a character, the bytes that
// put a set in force, the stand-ins for characters no set has, and the way back for the render.
#include <cstddef>
#include <cstdint>

#include "printer_language/page_geometry.h"

namespace pixspool::printer_language {

/// The character printed for one the printer's sets cannot print.
inline constexpr char32_t kTextReplacement = U'?';
/// The set every text stream starts in: ASCII (DEC's G0 ASCII, Epson's USA set).
inline constexpr uint8_t kAsciiSet = 0;
/// The "set" of a byte printed the same whatever set is in force (the LA100's DEC multinational
/// characters, 0A0h to 0FEh, through G1 in the right half).
inline constexpr uint8_t kAnySet = 0xFF;

/// A character as the printer prints it: the set that must be in force and the byte sent.
struct PrinterChar {
  uint8_t set = kAsciiSet;
  uint8_t byte = ' ';
};

/// How `printer` prints `ch` (Unicode): in ASCII where it can, else in the first of its sets that
/// has it. False when no set of the printer has it.
bool PrinterCharOf(PagePrinter printer, char32_t ch, PrinterChar& printed);
/// The byte that prints `ch` on `printer` with `set` in force (kAnySet bytes included); false
/// when that set does not print it.
bool ByteInSet(PagePrinter printer, uint8_t set, char32_t ch, uint8_t& byte);
/// The character `byte` prints on `printer` with set `set` in force; 0 for none.
char32_t PrintedChar(PagePrinter printer, uint8_t set, uint8_t byte);
/// The printer's set that the selection `final_byte` names (DEC: SCS's final byte; Epson: ESC R's
/// n); false for none of its sets.
bool SetOfSelection(PagePrinter printer, uint8_t final_byte, uint8_t& set);
/// Writes the bytes that put `set` in force into `out` (room for 3); returns how many.
/// DEC: SCS ESC ( F designates the national set as G0; Epson: ESC R n.
size_t SelectSet(PagePrinter printer, uint8_t set, uint8_t* out);
/// A plain ASCII stand-in for a typographic character no set may have (dashes, quotes, bullets,
/// spaces, the ligatures of a formatter's output); 0 when there is none.
char32_t AsciiStandIn(char32_t ch);

}  // namespace pixspool::printer_language
