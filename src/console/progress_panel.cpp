// The panel on rows 21 to 24 while a dump runs, and the closing ABORTED! or DONE!.
#include "console/progress_panel.h"

#include <cmath>
#include <string_view>

#include "console/firmware.h"
#include "console/panels.h"
#include "console/terminal.h"

namespace pixspool {
namespace {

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

void ShowProgressPanel(std::string_view warning_line) {
  WriteAtColumn7(21, warning_line);
  WriteAtColumn7(kBarRow, kProgressLine);
  HighlightCells(kBarRow, kBarFirst, kBarLast);
  WriteAtColumn7(23, kBlankLine);
  WriteAtColumn7(24, kKeyHint);
}

void ShowProgress(double percent) {
  // Half-way tenths round up. The value is first taken to millionths, so that a value that
  // reads as a half in decimal (6.25, or 0.15 held as 0.1499...) rounds up like the digits say.
  long long millionths = std::llround(percent * 1e6);
  long long tenths = (millionths + 50000) / 100000;
  char field[5];
  int i = 4;
  field[i--] = static_cast<char>('0' + tenths % 10);
  field[i--] = '.';
  long long whole = tenths / 10;
  do {
    field[i--] = static_cast<char>('0' + whole % 10);
    whole /= 10;
  } while (whole > 0 && i >= 0);
  while (i >= 0) field[i--] = ' ';
  SendToScreen(kBarRow, kPercentColumn, std::string_view(field, 5), "");
}

void ShowAborted() {
  WriteAtColumn7(21, kBlankLine);
  PlainCells(kBarRow, kBarFirst, kBarLast);
  WriteAtColumn7(kBarRow, kAbortedLine);
  WriteAtColumn7(23, kBlankLine);
  WriteAtColumn7(24, kBlankLine);
  Delay(kHoldMillis);
}

void ShowDone() {
  WriteAtColumn7(21, kBlankLine);
  WriteAtColumn7(kBarRow, kDoneLine);
  WriteAtColumn7(23, kBlankLine);
  WriteAtColumn7(24, kBlankLine);
  Delay(kHoldMillis);
}

}  // namespace pixspool
