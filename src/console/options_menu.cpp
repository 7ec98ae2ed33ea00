// The options screen: drawing, the key loop, file name entry and the write-back of the settings.
#include "console/options_menu.h"

#include <cstddef>
#include <string>
#include <string_view>

#include "console/firmware.h"
#include "console/panels.h"
#include "console/terminal.h"
#include "terminal/keyboard.h"
#include "terminal/rainbow_keys.h"
#include "platform/standard_output.h"

namespace pixspool {

std::string RememberedFileName;

namespace {

constexpr size_t kMaxText = 80;
constexpr std::string_view kTitle = "PIXSPOOL V4.2";
constexpr std::string_view kMakerLine = "Linux port 1.0 -- screen dump to Sixel or Epson";
constexpr std::string_view kAlterHint = "   (press <SELECT> to alter)";

constexpr int16_t kFirstRow = 8;
constexpr int16_t kLastRow = 18;
constexpr int16_t kFileRow = 12;

using namespace platform;  // the Rainbow key codes

// Cell codes of the line-drawing set.
constexpr uint8_t kCellBlank = 0;
constexpr uint8_t kCellLowerRight = 11;
constexpr uint8_t kCellUpperRight = 12;
constexpr uint8_t kCellUpperLeft = 13;
constexpr uint8_t kCellLowerLeft = 14;
constexpr uint8_t kCellBottomTee = 23;
constexpr uint8_t kCellTopTee = 24;
constexpr uint8_t kCellVertical = 25;

struct MenuOption {
  std::string Title;
  std::string SettingText[2];  // settings 1 and 2
  int16_t Row = 0;
  int16_t Choice = 1;  // 1 or 2
};

MenuOption options[6];
int16_t CurrentRow = kFirstRow;

/// Keeps the first 80 characters of `text`.
std::string Cut(std::string text) {
  if (text.size() > kMaxText) text.resize(kMaxText);
  return text;
}

/// `text` followed by blanks up to `length`, cut to 80.
std::string Padded(std::string_view text, size_t length) {
  // Cut before it is padded: the same text, and no resize that GCC 12 at -O3 takes for an
  // overflow (-Wstringop-overflow).
  std::string r(text.substr(0, kMaxText));
  const size_t padded = length < kMaxText ? length : kMaxText;
  if (r.size() < padded) r.append(padded - r.size(), ' ');
  return r;
}

std::string Blanks(size_t count) { return std::string(count, ' '); }

MenuOption& OptionAt(int16_t row) { return options[(row - 6) / 2 - 1]; }

void WriteStdout(std::string_view bytes) { platform::Stdout().Write(bytes.data(), bytes.size()); }

void ShowTitle() {
  GotoColumnRow(14, 1);
  // ESC # 3: double-height line, upper half
  WriteStdout(std::string("\x1b#3").append(kTitle));
  GotoColumnRow(14, 2);
  // ESC # 4: double-height line, lower half
  WriteStdout(std::string("\x1b#4").append(kTitle));
  SendToScreen(4, 24, kMakerLine, std::string(kMakerLine.size(), static_cast<char>(AttrNormal)));
}

void KeyLegend() {
  WriteAtColumn7(21, "  <UP-ARROW>/<DOWN-ARROW>/<RETURN>   to select option");
  WriteAtColumn7(22, "  <LEFT-ARROW>/<RIGHT-ARROW>/<SPACE> to select setting of option");
  WriteAtColumn7(23, "  <DO>                               to begin output");
  WriteAtColumn7(24, "  <EXIT>/<CANCEL>                    to quit PIXSPOOL");
}

void Mark(int16_t row) {
  ShowMarker(row);
  HighlightSetting(row);
  HighlightName(row);
}

void Unmark(int16_t row) {
  HideMarker(row);
  PlainSetting(row);
  PlainName(row);
}

void MoveTo(int16_t row) {
  Unmark(CurrentRow);
  CurrentRow = row;
  Mark(CurrentRow);
}

void ShowChoice(int16_t row) {
  const MenuOption& option = OptionAt(row);
  WriteAtColumn35(row, option.SettingText[option.Choice - 1]);
  PutCell(row, 79, kCellVertical);  // a 45-character text covers the right frame line
}

/// The File setting's text as the menu starts, with the name it offers.
std::string EntryDestinationText(DumpSettingsRecord& s) {
  std::string offered;
  if (s.ToPrinter) {
    s.OutputName = "PRN";
    offered = s.SixelProtocol ? "OUT.SIX" : "OUT.EPS";
  } else {
    if (s.OutputName.empty()) s.OutputName = s.SixelProtocol ? "OUT.SIX" : "OUT.EPS";
    offered = s.OutputName;
  }
  RememberedFileName = offered;
  return Cut(" File " + offered + std::string(kAlterHint) + Blanks(4));
}

void BuildColourTexts(const bool (&colour_selection)[16], std::string& printed,
                      std::string& others) {
  // Built in new strings: GCC 12 at -O3 sees an overlap that is not there in assigning a
  // literal to the existing settings' texts (-Wrestrict).
  std::string texts[2] = {std::string(1, ' '), std::string(1, ' ')};  // printed, others
  for (int colour = 0; colour < 16; ++colour) {
    std::string& text = texts[colour_selection[colour] ? 0 : 1];
    text += std::to_string(colour);
    text += ',';
  }
  for (std::string& text : texts) {
    if (text.back() == ',') text.pop_back();
    text = Cut(text + Blanks(46));
  }
  printed = std::move(texts[0]);
  others = std::move(texts[1]);
}

std::string PreviewOnText(const DumpSettingsRecord& s) {
  int seconds = s.PreviewMillis / 1000;
  std::string text = " On   (" + std::to_string(seconds);
  if (s.PreviewMillis == 1000) return Cut(text + " second)" + Blanks(28));
  return Cut(text + " seconds)" + Blanks(27));
}

void BuildOptions(DumpSettingsRecord& s, const bool (&colour_selection)[16]) {
  for (int16_t i = 0; i < 6; ++i) options[i].Row = static_cast<int16_t>(6 + 2 * (i + 1));

  options[0].Title = "1. Resolution";
  options[0].SettingText[0] = Padded(" High   (800 x 240)", 45);
  options[0].SettingText[1] = Padded(" Medium   (384 x 240)", 45);
  options[0].Choice = s.HighResolution ? 1 : 2;

  options[1].Title = "2. Size";
  options[1].SettingText[0] = Padded(" Small   (dot-for-dot reproduction)", 45);
  options[1].SettingText[1] = Padded(" Large   (full page with expanded dots)", 45);
  options[1].Choice = s.SmallSize ? 1 : 2;

  options[2].Title = "3. Destination";
  options[2].SettingText[0] = Padded(" Printer", 45);
  options[2].SettingText[1] = EntryDestinationText(s);
  options[2].Choice = s.ToPrinter ? 1 : 2;

  options[3].Title = "4. Graphics protocol";
  options[3].SettingText[0] = s.La100Aspect
                                  ? Padded(" DEC Sixel   (LA100 2.5/1 aspect ratio)", 47)
                                  : Padded(" DEC Sixel   (LA50 2/1 aspect ratio)", 47);
  options[3].SettingText[1] = s.EpsonCorrected ? Padded(" Epson   (corrected aspect ratio)", 47)
                                               : Padded(" Epson   (uncorrected aspect ratio)", 47);
  options[3].Choice = s.SixelProtocol ? 1 : 2;

  options[4].Title = "5. Colours to print";
  BuildColourTexts(colour_selection, options[4].SettingText[0], options[4].SettingText[1]);
  options[4].Choice = s.Negative ? 2 : 1;

  options[5].Title = "6. Preview display";
  options[5].SettingText[0] = Padded(" Off", 45);
  options[5].SettingText[1] = PreviewOnText(s);
  options[5].Choice = s.Preview ? 2 : 1;
}

void DrawFrame() {
  HorizontalLine(6, 1, 80);
  HorizontalLine(20, 1, 80);
  VerticalLine(32, 6, 20);
  VerticalLine(1, 6, 20);
  VerticalLine(79, 6, 20);
  PutCell(6, 32, kCellTopTee);
  PutCell(20, 32, kCellBottomTee);
  PutCell(6, 1, kCellUpperLeft);
  PutCell(6, 79, kCellUpperRight);
  PutCell(20, 1, kCellLowerLeft);
  PutCell(20, 79, kCellLowerRight);
}

std::string UpperCase(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

void EnterFileName(DumpSettingsRecord& s) {
  CursorOn();
  FlushKeyboard();
  for (int16_t row = 21; row <= 24; ++row) {
    WriteAtColumn7(row, Blanks(47));
    WriteAtColumn35(row, Blanks(44));
  }
  WriteAtColumn7(21, "   Filename <RET>: ");
  GotoColumnRow(29, 21);

  char line[kMaxText];
  size_t length = platform::TheKeyboard().ReadLine(line, sizeof line);
  s.OutputName.assign(line, length);
  std::string upper = UpperCase(s.OutputName);
  if (length == 0) {
    s.OutputName = RememberedFileName;
  } else {
    s.OutputName = upper;
    RememberedFileName = s.OutputName;
  }

  WriteAtColumn35(21, Blanks(45));
  FlushKeyboard();
  CursorOff();
  WriteAtColumn7(21, Blanks(48));
  WriteAtColumn35(kFileRow, Blanks(45));
  KeyLegend();

  MenuOption& destination = OptionAt(kFileRow);
  std::string text = " File " + s.OutputName + std::string(kAlterHint) + Blanks(15);
  text.resize(45);
  destination.SettingText[1] = text;
  WriteAtColumn7(kFileRow, destination.Title);
  WriteAtColumn35(kFileRow, destination.SettingText[1]);
  PutCell(kFileRow, 78, kCellBlank);
  PutCell(kFileRow, 79, kCellVertical);
}

void RunKeyLoop(DumpSettingsRecord& s, uint16_t& key) {
  do {
    key = ReadKeyCode();
    MenuOption& option = OptionAt(CurrentRow);
    if (key == kKeyLeft) {
      option.Choice = option.Choice == 1 ? 2 : 1;
      ShowChoice(CurrentRow);
    } else if (key == kKeyRight || key == kKeySpace) {
      option.Choice = option.Choice == 2 ? 1 : 2;
      ShowChoice(CurrentRow);
    } else if (key == kKeyUp || key == kKeyUpAlternate) {
      MoveTo(CurrentRow == kFirstRow ? kLastRow : static_cast<int16_t>(CurrentRow - 2));
    } else if (key == kKeyDown || key == kKeyReturn || key == kKeyDownAlternate) {
      MoveTo(CurrentRow == kLastRow ? kFirstRow : static_cast<int16_t>(CurrentRow + 2));
    } else if (key >= kKeyDigit1 && key <= kKeyDigit6) {
      MoveTo(static_cast<int16_t>((key - kKeyDigit1 + 1) * 2 + 6));
    } else if (key == kKeySelect && CurrentRow == kFileRow && option.Choice == 2) {
      EnterFileName(s);
    }
  } while (key != kKeyCancel && key != kKeyDo && key != kKeyExit);
}

void WriteBack(DumpSettingsRecord& s) {
  s.HighResolution = options[0].Choice == 1;
  s.SmallSize = options[1].Choice == 1;
  if (options[2].Choice == 1) {
    s.ToPrinter = true;
    s.OutputName = "PRN";
  } else {
    s.ToPrinter = false;
    if (s.OutputName == "PRN" || s.OutputName.empty()) s.OutputName = "OUT.SIX";
  }
  s.SixelProtocol = options[3].Choice == 1;
  s.Negative = options[4].Choice == 2;
  s.Preview = options[5].Choice == 2;
  Unmark(CurrentRow);
}

}  // namespace

uint16_t RunOptionsMenu(DumpSettingsRecord& settings, const bool (&colour_selection)[16]) {
  uint16_t key = kKeyDo;
  NormalVideo();
  ClearScreen();
  ShowTitle();
  CurrentRow = kFirstRow;
  ShowMarker(CurrentRow);
  HighlightName(CurrentRow);
  HighlightSetting(CurrentRow);
  KeyLegend();
  BuildOptions(settings, colour_selection);
  for (const MenuOption& option : options) {
    WriteAtColumn7(option.Row, option.Title);
    WriteAtColumn35(option.Row, option.SettingText[option.Choice - 1]);
  }
  DrawFrame();

  if (!settings.StartImmediately) RunKeyLoop(settings, key);
  WriteBack(settings);
  return key;
}

}  // namespace pixspool
