#pragma once
// Fixed-position drawing operations of the options screen and the progress panel, through the
// firmware's cell writes. Highlights write attributes only, texts characters only, so each
// survives a rewrite of the other.
#include <cstdint>
#include <string_view>

#include "console/firmware.h"

namespace pixspool::console {

/// "-> " at column 4, attribute 12 (both layers).
void ShowMarker(Firmware& firmware, int16_t row);
/// Three blanks at column 4, attribute 14 (both layers).
void HideMarker(Firmware& firmware, int16_t row);
/// Attributes of columns 2-31 := 12.
void HighlightName(Firmware& firmware, int16_t row);
/// Attributes of columns 2-31 := 14.
void PlainName(Firmware& firmware, int16_t row);
/// Attributes of columns 34-77 := 13.
void HighlightSetting(Firmware& firmware, int16_t row);
/// Attributes of columns 34-77 := 14.
void PlainSetting(Firmware& firmware, int16_t row);
/// Attributes of columns `first` to `last` := 13.
void HighlightCells(Firmware& firmware, int16_t row, int16_t first, int16_t last);
/// Attributes of columns `first` to `last` := 14.
void PlainCells(Firmware& firmware, int16_t row, int16_t first, int16_t last);
/// `text` from column 7, characters only.
void WriteAtColumn7(Firmware& firmware, int16_t row, std::string_view text);
/// `text` from column 35, characters only.
void WriteAtColumn35(Firmware& firmware, int16_t row, std::string_view text);
/// One cell: `code`, attribute 14.
void PutCell(Firmware& firmware, int16_t row, int16_t column, uint8_t code);
/// kCellVertical in `column` from `first_row` to `last_row`, attribute 14.
void VerticalLine(Firmware& firmware, int16_t column, int16_t first_row, int16_t last_row);
/// kCellHorizontal in `row` from `first` to `last`, attribute 14.
void HorizontalLine(Firmware& firmware, int16_t row, int16_t first, int16_t last);

}  // namespace pixspool::console
