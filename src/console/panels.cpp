// Fixed-position drawing operations of the options screen and the progress panel.
#include "console/panels.h"

#include <string>

#include "console/firmware.h"

namespace pixspool {
namespace {

constexpr int kTextMax = 80;
constexpr uint8_t kCodeHorizontal = 18;
constexpr uint8_t kCodeVertical = 25;

// A text of `count` copies of `code`, cut to the 80 a screen text can hold; empty when count < 1.
std::string_view Repeated(uint8_t code, int count) {
  static char text[kTextMax];
  if (count < 0) count = 0;
  if (count > kTextMax) count = kTextMax;
  for (int i = 0; i < count; ++i) text[i] = static_cast<char>(code);
  return std::string_view(text, static_cast<size_t>(count));
}

void AttributeBar(int16_t row, int16_t first, int count, uint8_t attr) {
  if (count < 1) return;
  SendToScreen(row, first, "", Repeated(attr, count));
}

void Marker(int16_t row, std::string_view chars, uint8_t attr) {
  const char attrs[3] = {static_cast<char>(attr), static_cast<char>(attr), static_cast<char>(attr)};
  SendToScreen(row, 4, chars, std::string_view(attrs, 3));
}

}  // namespace

void ShowMarker(int16_t row) { Marker(row, "-> ", AttrMarked); }
void HideMarker(int16_t row) { Marker(row, "   ", AttrNormal); }
void HighlightName(int16_t row) { AttributeBar(row, 2, 30, AttrMarked); }
void PlainName(int16_t row) { AttributeBar(row, 2, 30, AttrNormal); }
void HighlightSetting(int16_t row) { AttributeBar(row, 34, 44, AttrSelected); }
void PlainSetting(int16_t row) { AttributeBar(row, 34, 44, AttrNormal); }

void HighlightCells(int16_t row, int16_t first, int16_t last) {
  AttributeBar(row, first, last - first + 1, AttrSelected);
}

void PlainCells(int16_t row, int16_t first, int16_t last) {
  AttributeBar(row, first, last - first + 1, AttrNormal);
}

void WriteAtColumn7(int16_t row, std::string_view text) { SendToScreen(row, 7, text, ""); }
void WriteAtColumn35(int16_t row, std::string_view text) { SendToScreen(row, 35, text, ""); }

void PutCell(int16_t row, int16_t column, uint8_t code) {
  const char ch = static_cast<char>(code);
  const char attr = static_cast<char>(AttrNormal);
  SendToScreen(row, column, std::string_view(&ch, 1), std::string_view(&attr, 1));
}

void VerticalLine(int16_t column, int16_t first_row, int16_t last_row) {
  for (int16_t row = first_row; row <= last_row; ++row) PutCell(row, column, kCodeVertical);
}

void HorizontalLine(int16_t row, int16_t first, int16_t last) {
  int count = last - first + 1;
  if (count < 1) return;
  static char chars[kTextMax];
  std::string_view line = Repeated(kCodeHorizontal, count);
  line.copy(chars, line.size());
  SendToScreen(row, first, std::string_view(chars, line.size()), Repeated(AttrNormal, count));
}

}  // namespace pixspool
