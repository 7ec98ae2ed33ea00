// Fixed-position drawing operations of the options screen and the progress panel.
#include "console/panels.h"

#include "terminal/cell_codes.h"

namespace pixspool::console {
namespace {

constexpr int kTextMax = 80;

// A text of `count` copies of `code` in `text`, cut to the 80 a screen text can hold; empty when
// count < 1.
std::string_view Repeated(uint8_t code, int count, char (&text)[kTextMax]) {
  // A negative count must become 0 here, since the cast to size_t below would turn it into a huge
  // length.
  if (count < 0) count = 0;
  if (count > kTextMax) count = kTextMax;
  for (int i = 0; i < count; ++i) text[i] = static_cast<char>(code);
  // The view points into the caller's array and owns nothing, so that array has to live until the
  // view has been used.
  return std::string_view(text, static_cast<size_t>(count));
}

// Sends attributes alone. A count under 1 returns before any screen write, and Repeated cuts a
// longer one to 80 cells.
void AttributeBar(Firmware& firmware, int16_t row, int16_t first, int count, uint8_t attr) {
  if (count < 1) return;
  char attrs[kTextMax];
  firmware.SendToScreen(row, first, "", Repeated(attr, count, attrs));
}

// Fills columns 4 to 6 in both layers. These cells lie inside the name bar of columns 2 to 31, so
// the later call decides their attribute: HideMarker after HighlightName on one row leaves three
// normal cells in the bar.
void Marker(Firmware& firmware, int16_t row, std::string_view chars, uint8_t attr) {
  const char attrs[3] = {static_cast<char>(attr), static_cast<char>(attr), static_cast<char>(attr)};
  firmware.SendToScreen(row, 4, chars, std::string_view(attrs, 3));
}

}  // namespace

void ShowMarker(Firmware& firmware, int16_t row) {
  Marker(firmware, row, "-> ", terminal::AttrMarked);
}
void HideMarker(Firmware& firmware, int16_t row) {
  Marker(firmware, row, "   ", terminal::AttrNormal);
}
void HighlightName(Firmware& firmware, int16_t row) {
  AttributeBar(firmware, row, 2, 30, terminal::AttrMarked);
}
void PlainName(Firmware& firmware, int16_t row) {
  AttributeBar(firmware, row, 2, 30, terminal::AttrNormal);
}
void HighlightSetting(Firmware& firmware, int16_t row) {
  AttributeBar(firmware, row, 34, 44, terminal::AttrSelected);
}
void PlainSetting(Firmware& firmware, int16_t row) {
  AttributeBar(firmware, row, 34, 44, terminal::AttrNormal);
}

void HighlightCells(Firmware& firmware, int16_t row, int16_t first, int16_t last) {
  // Both ends count, hence the + 1: columns 26 to 50 give 25 cells. With `last` before `first` the
  // count falls below 1 and AttributeBar draws nothing.
  AttributeBar(firmware, row, first, last - first + 1, terminal::AttrSelected);
}

void PlainCells(Firmware& firmware, int16_t row, int16_t first, int16_t last) {
  AttributeBar(firmware, row, first, last - first + 1, terminal::AttrNormal);
}

void WriteAtColumn7(Firmware& firmware, int16_t row, std::string_view text) {
  firmware.SendToScreen(row, 7, text, "");
}
void WriteAtColumn35(Firmware& firmware, int16_t row, std::string_view text) {
  firmware.SendToScreen(row, 35, text, "");
}

void PutCell(Firmware& firmware, int16_t row, int16_t column, uint8_t code) {
  const char ch = static_cast<char>(code);
  const char attr = static_cast<char>(terminal::AttrNormal);
  firmware.SendToScreen(row, column, std::string_view(&ch, 1), std::string_view(&attr, 1));
}

void VerticalLine(Firmware& firmware, int16_t column, int16_t first_row, int16_t last_row) {
  for (int16_t row = first_row; row <= last_row; ++row)
    PutCell(firmware, row, column, terminal::kCellVertical);
}

void HorizontalLine(Firmware& firmware, int16_t row, int16_t first, int16_t last) {
  int count = last - first + 1;
  if (count < 1) return;
  // Each layer needs its own buffer because both views are in use in the same call; with a shared
  // one, the second fill would overwrite the first.
  char chars[kTextMax], attrs[kTextMax];
  firmware.SendToScreen(row, first, Repeated(terminal::kCellHorizontal, count, chars),
                        Repeated(terminal::AttrNormal, count, attrs));
}

}  // namespace pixspool::console
