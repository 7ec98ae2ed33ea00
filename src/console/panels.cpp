#include "console/panels.h"

namespace pixspool {
void ShowMarker(int16_t) {}
void HideMarker(int16_t) {}
void HighlightName(int16_t) {}
void PlainName(int16_t) {}
void HighlightSetting(int16_t) {}
void PlainSetting(int16_t) {}
void HighlightCells(int16_t, int16_t, int16_t) {}
void PlainCells(int16_t, int16_t, int16_t) {}
void WriteAtColumn7(int16_t, std::string_view) {}
void WriteAtColumn35(int16_t, std::string_view) {}
void PutCell(int16_t, int16_t, uint8_t) {}
void VerticalLine(int16_t, int16_t, int16_t) {}
void HorizontalLine(int16_t, int16_t, int16_t) {}
}  // namespace pixspool
