// Form lengths: DEC's DECSLPP in lines, Epson's ESC C in lines of a chosen spacing.
#include "printer_language/form_length.h"

#include <algorithm>

namespace pixspool::printer_language {
namespace {

// Lengths are counted in 1/216 inch, the finest step either printer's spacing takes; a point
// (1/72 inch) is three of them.
constexpr int kUnitsPerPoint = 3;
// A DEC printer's power-on line spacing, 6 lines an inch, in units: DECSLPP counts these lines.
constexpr int kDecLine = 36;
// Epson: ESC C n takes 1 to 127 lines at the spacing set before it (ESC 3 k: k/216 inch, k up
// to 255), and keeps that length when the spacing changes afterwards. Lines of k/216 inch reach
// Letter (66 x 36) and Legal (84 x 36) exactly, and A4 (2526) within one unit on each side
// (101 x 25 and 19 x 133), where whole inches (ESC C 0 n) would miss A4 by 0.3 inch a page.
constexpr int kEpsonMostLines = 127;
constexpr int kEpsonMostSpacing = 255;
constexpr int kLongestLength = kEpsonMostLines * kEpsonMostSpacing;

// A settable length: `lines` lines of `spacing` units.
struct Setting {
  int lines = 0;
  int spacing = 0;
  int Length() const { return lines * spacing; }
};

// The settable lengths nearest `length` from below and from above (the same when exact).
void NearestSettings(PagePrinter printer, int length, Setting& below, Setting& above) {
  if (printer != PagePrinter::kEpson) {
    below = {std::max(1, length / kDecLine), kDecLine};
    above = {std::max(1, (length + kDecLine - 1) / kDecLine), kDecLine};
    return;
  }
  below = {1, 1};
  above = {kEpsonMostLines, kEpsonMostSpacing};
  for (int lines = 1; lines <= kEpsonMostLines; ++lines) {
    const int down = std::min(length / lines, kEpsonMostSpacing);
    const int up = std::min((length + lines - 1) / lines, kEpsonMostSpacing);
    if (down >= 1 && lines * down > below.Length()) below = {lines, down};
    if (lines * up >= length && lines * up < above.Length()) above = {lines, up};
  }
}

// The setting for page `page`: of the first `page` pages, round(page * share) take the longer
// length, so the top of every page lies within half the difference of where it belongs.
Setting SettingFor(PagePrinter printer, int length_points, int64_t page) {
  const int length = std::clamp(length_points, 1, kLongestLength / kUnitsPerPoint) * kUnitsPerPoint;
  Setting below, above;
  NearestSettings(printer, length, below, above);
  const int64_t step = above.Length() - below.Length();
  if (step == 0) return below;
  const int64_t excess = length - below.Length();  // 0 < excess < step
  auto longer_before = [&](int64_t pages) { return (2 * pages * excess + step) / (2 * step); };
  page = std::max<int64_t>(page, 0);
  return longer_before(page + 1) > longer_before(page) ? above : below;
}

}  // namespace

FormLengthBytes FormLengthFor(PagePrinter printer, int length_points, int64_t page) {
  const Setting setting = SettingFor(printer, length_points, page);
  FormLengthBytes out;
  uint8_t* at = out.bytes;
  if (printer == PagePrinter::kEpson) {
    // ESC 3 k: line spacing k/216 inch; ESC C n: form length n lines; ESC 2: spacing 1/6 inch.
    const uint8_t bytes[] = {0x1B, '3', static_cast<uint8_t>(setting.spacing),
                             0x1B, 'C', static_cast<uint8_t>(setting.lines),
                             0x1B, '2'};
    at = std::copy(std::begin(bytes), std::end(bytes), at);
  } else {
    // CSI Pn t: DECSLPP, set lines per physical page, Pn lines at 6 lines an inch.
    *at++ = 0x1B;
    *at++ = '[';
    char digits[4];
    int n = 0;
    for (int k = setting.lines; k > 0; k /= 10) digits[n++] = static_cast<char>('0' + k % 10);
    while (n > 0) *at++ = static_cast<uint8_t>(digits[--n]);
    *at++ = 't';
  }
  out.size = static_cast<int>(at - out.bytes);
  return out;
}

int FormLength216(PagePrinter printer, int length_points, int64_t page) {
  return SettingFor(printer, length_points, page).Length();
}

platform::Status WriteFormLength(ByteSink& sink, PagePrinter printer, int length_points,
                                 int64_t page) {
  const FormLengthBytes setting = FormLengthFor(printer, length_points, page);
  return sink.Write(setting.bytes, static_cast<size_t>(setting.size));
}

}  // namespace pixspool::printer_language
