#pragma once
// Fixed-position drawing operations of the options screen and the progress panel, through the
// firmware's cell writes. Highlights write attributes only, texts characters only, so each
// survives a rewrite of the other.
#include <cstdint>
#include <string_view>

#include "console/firmware.h"

namespace pixspool {

void ShowMarker(Firmware& firmware, int16_t row);        // "-> " at column 4, attribute 12 (both layers)
void HideMarker(Firmware& firmware, int16_t row);        // three blanks at column 4, attribute 14 (both layers)
void HighlightName(Firmware& firmware, int16_t row);     // attributes of columns 2-31 := 12
void PlainName(Firmware& firmware, int16_t row);         // attributes of columns 2-31 := 14
void HighlightSetting(Firmware& firmware, int16_t row);  // attributes of columns 34-77 := 13
void PlainSetting(Firmware& firmware, int16_t row);      // attributes of columns 34-77 := 14
void HighlightCells(Firmware& firmware, int16_t row, int16_t first, int16_t last);  // attributes := 13
void PlainCells(Firmware& firmware, int16_t row, int16_t first, int16_t last);      // attributes := 14
void WriteAtColumn7(Firmware& firmware, int16_t row, std::string_view text);   // characters only
void WriteAtColumn35(Firmware& firmware, int16_t row, std::string_view text);  // characters only
void PutCell(Firmware& firmware, int16_t row, int16_t column, uint8_t code);   // one cell, attribute 14
void VerticalLine(Firmware& firmware, int16_t column, int16_t first_row, int16_t last_row);  // kCellVertical
void HorizontalLine(Firmware& firmware, int16_t row, int16_t first, int16_t last);  // kCellHorizontal

}  // namespace pixspool
