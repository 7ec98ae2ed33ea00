// The panel on rows 21 to 24 while a dump runs, and the closing ABORTED! or DONE!.
#include "console/progress_panel.h"

#include <cmath>
#include <string_view>

#include "console/panels.h"

namespace pixspool::console {
namespace {

// Written from column 7, the label after its 20 blanks takes columns 27 to 40, which leaves 45 to
// 49 blank for the number.
constexpr std::string_view kProgressLine =
    "                    Percent done =                                          ";
constexpr std::string_view kBlankLine =
    "                                                              ";
constexpr std::string_view kKeyHint =
    "          Press <EXIT> or <CANCEL> to quit PIXSPOOL           ";
constexpr std::string_view kAbortedLine =
    "                            ABORTED!                                 ";
constexpr std::string_view kDoneLine =
    "                             DONE!                                  ";
static_assert(kProgressLine.size() == 76 && kBlankLine.size() == 62 && kKeyHint.size() == 62 &&
              kAbortedLine.size() == 69 && kDoneLine.size() == 68);

constexpr int16_t kBarRow = 22;
constexpr int16_t kBarFirst = 26;
constexpr int16_t kBarLast = 50;
constexpr int16_t kPercentColumn = 45;
constexpr uint16_t kHoldMillis = 2500;

}  // namespace

void ShowProgressPanel(Firmware& firmware, std::string_view warning_line) {
  WriteAtColumn7(firmware, 21, warning_line);
  WriteAtColumn7(firmware, kBarRow, kProgressLine);
  // Only attributes change here, so the label stays, and later ShowProgress calls can rewrite the
  // number without redrawing the bar.
  HighlightCells(firmware, kBarRow, kBarFirst, kBarLast);
  WriteAtColumn7(firmware, 23, kBlankLine);
  WriteAtColumn7(firmware, 24, kKeyHint);
}

void ShowProgress(Firmware& firmware, double percent) {
  // Half-way tenths round up. The value is first taken to millionths, so that a value that
  // reads as a half in decimal (6.25, or 0.15 held as 0.1499...) rounds up like the digits say.
  long long millionths = std::llround(percent * 1e6);
  // Adding half a tenth before the truncating division does the rounding: 6.25 is 6250000
  // millionths, plus 50000 gives 6300000, so 63 tenths, shown as 6.3.
  long long tenths = (millionths + 50000) / 100000;
  char field[5];
  // The field is filled from the right, tenths first; its five places just hold 100.0.
  int i = 4;
  field[i--] = static_cast<char>('0' + tenths % 10);
  field[i--] = '.';
  long long whole = tenths / 10;
  // The body runs at least once, so a value below 1 still gets its leading 0, as in 0.2.
  do {
    field[i--] = static_cast<char>('0' + whole % 10);
    whole /= 10;
  } while (whole > 0 && i >= 0);
  while (i >= 0) field[i--] = ' ';
  // The length is fixed at five, so the padding blanks wipe digits left by a wider number.
  firmware.SendToScreen(kBarRow, kPercentColumn, std::string_view(field, 5), "");
}

void ShowAborted(Firmware& firmware) {
  WriteAtColumn7(firmware, 21, kBlankLine);
  // Text writes leave attributes alone, so the bar has to be cleared separately; ShowDone omits
  // this and keeps it.
  PlainCells(firmware, kBarRow, kBarFirst, kBarLast);
  WriteAtColumn7(firmware, kBarRow, kAbortedLine);
  WriteAtColumn7(firmware, 23, kBlankLine);
  WriteAtColumn7(firmware, 24, kBlankLine);
  firmware.Term().Delay(kHoldMillis);
}

void ShowDone(Firmware& firmware) {
  WriteAtColumn7(firmware, 21, kBlankLine);
  WriteAtColumn7(firmware, kBarRow, kDoneLine);
  WriteAtColumn7(firmware, 23, kBlankLine);
  WriteAtColumn7(firmware, 24, kBlankLine);
  firmware.Term().Delay(kHoldMillis);
}

}  // namespace pixspool::console
