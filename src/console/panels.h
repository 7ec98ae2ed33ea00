#pragma once
// Fixed-position drawing operations of the options screen and the progress panel.
// Highlights write attributes only, texts characters only, so each survives a rewrite of the other.
#include <cstdint>
#include <string_view>

namespace pixspool {

void ShowMarker(int16_t row);        // "-> " at column 4, attribute 12 (both layers)
void HideMarker(int16_t row);        // three blanks at column 4, attribute 14 (both layers)
void HighlightName(int16_t row);     // attributes of columns 2-31 := 12
void PlainName(int16_t row);         // attributes of columns 2-31 := 14
void HighlightSetting(int16_t row);  // attributes of columns 34-77 := 13
void PlainSetting(int16_t row);      // attributes of columns 34-77 := 14
void HighlightCells(int16_t row, int16_t first, int16_t last);  // attributes := 13
void PlainCells(int16_t row, int16_t first, int16_t last);      // attributes := 14
void WriteAtColumn7(int16_t row, std::string_view text);         // characters only
void WriteAtColumn35(int16_t row, std::string_view text);        // characters only
void PutCell(int16_t row, int16_t column, uint8_t code);         // one cell, attribute 14
void VerticalLine(int16_t column, int16_t first_row, int16_t last_row);  // code 25
void HorizontalLine(int16_t row, int16_t first, int16_t last);            // code 18

}  // namespace pixspool
