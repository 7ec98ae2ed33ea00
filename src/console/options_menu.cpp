// The options screen: drawing, the key loop, file name entry and the write-back of the settings.
#include "console/options_menu.h"

#include <cstddef>
#include <string>
#include <string_view>

#include "console/firmware.h"
#include "console/panels.h"
#include "terminal/cell_codes.h"
#include "terminal/rainbow_keys.h"

namespace pixspool::console {

namespace {

constexpr size_t kMaxText = 80;
constexpr std::string_view kTitle = "PIXSPOOL V4.2";
constexpr std::string_view kMakerLine = "Linux port 1.0 -- screen dump to Sixel or Epson";
constexpr std::string_view kAlterHint = "   (press <SELECT> to alter)";

// The six options sit on every second row from 8 to 18; OptionAt, BuildOptions and the digit keys
// in RunKeyLoop repeat this spacing in their own arithmetic, so a change here has to reach them
// too.
constexpr int16_t kFirstRow = 8;
constexpr int16_t kLastRow = 18;
constexpr int16_t kFileRow = 12;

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
  // Only the 80-character limit shortens a text: one already longer than `length` stays whole.
  const size_t padded = length < kMaxText ? length : kMaxText;
  if (r.size() < padded) r.append(padded - r.size(), ' ');
  return r;
}

std::string Blanks(size_t count) { return std::string(count, ' '); }

// Splits the sixteen colour numbers into two comma-separated lists. With only colours 1 and 3
// selected, `printed` starts " 1,3" and `others` starts " 0,2,4,5". The leading blank keeps back()
// valid for a list without numbers, which then stays blank.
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
    // The trailing blanks wipe the other list when the setting is switched: an empty list still
    // gets 47 characters, and a list of all sixteen colours (38 characters) is cut from 84 to 80.
    text = Cut(text + Blanks(46));
  }
  printed = std::move(texts[0]);
  others = std::move(texts[1]);
}

std::string PreviewOnText(const DumpSettingsRecord& s) {
  // Whole seconds, the remainder dropped: 5000 shows 5 and 2500 shows 2.
  int seconds = s.PreviewMillis / 1000;
  std::string text = " On   (" + std::to_string(seconds);
  if (s.PreviewMillis == 1000) return Cut(text + " second)" + Blanks(28));
  return Cut(text + " seconds)" + Blanks(27));
}

std::string UpperCase(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

}  // namespace

// Turns a screen row into its entry, the inverse of the row formula in BuildOptions: row 12 gives
// (12 - 6) / 2 - 1 = 2, the Destination option. Nothing checks the range, so `row` has to be one
// of the option rows 8 to 18.
OptionsMenu::MenuOption& OptionsMenu::OptionAt(int16_t row) { return options_[(row - 6) / 2 - 1]; }

void OptionsMenu::WriteStdout(std::string_view bytes) {
  terminal_.Out().Write(bytes.data(), bytes.size());
}

void OptionsMenu::ShowTitle() {
  // A double-height line is made of two screen rows, each showing one half, so the same text has
  // to go out on both rows at the same column.
  terminal_.GotoColumnRow(14, 1);
  // ESC # 3: double-height line, upper half
  WriteStdout(std::string("\x1b#3").append(kTitle));
  terminal_.GotoColumnRow(14, 2);
  // ESC # 4: double-height line, lower half
  WriteStdout(std::string("\x1b#4").append(kTitle));
  firmware_.SendToScreen(4, 24, kMakerLine,
                         std::string(kMakerLine.size(), static_cast<char>(terminal::AttrNormal)));
}

void OptionsMenu::KeyLegend() {
  WriteAtColumn7(firmware_, 21, "  <UP-ARROW>/<DOWN-ARROW>/<RETURN>   to select option");
  WriteAtColumn7(firmware_, 22, "  <LEFT-ARROW>/<RIGHT-ARROW>/<SPACE> to select setting of option");
  WriteAtColumn7(firmware_, 23, "  <DO>                               to begin output");
  WriteAtColumn7(firmware_, 24, "  <EXIT>/<CANCEL>                    to quit PIXSPOOL");
}

void OptionsMenu::Mark(int16_t row) {
  ShowMarker(firmware_, row);
  HighlightSetting(firmware_, row);
  HighlightName(firmware_, row);
}

void OptionsMenu::Unmark(int16_t row) {
  HideMarker(firmware_, row);
  PlainSetting(firmware_, row);
  PlainName(firmware_, row);
}

void OptionsMenu::MoveTo(int16_t row) {
  // The old row is unmarked before current_row_ changes, because that field is the only record of
  // which row carries the marker.
  Unmark(current_row_);
  current_row_ = row;
  Mark(current_row_);
}

void OptionsMenu::ShowChoice(int16_t row) {
  const MenuOption& option = OptionAt(row);
  WriteAtColumn35(firmware_, row, option.SettingText[option.Choice - 1]);
  // a 45-character text covers the right frame line
  PutCell(firmware_, row, 79, terminal::kCellVertical);
}

/// The File setting's text as the menu starts, with the name it offers.
std::string OptionsMenu::EntryDestinationText(DumpSettingsRecord& s) {
  // With the printer as destination the name becomes PRN and the File setting merely offers a
  // default that suits the protocol; otherwise the current name is offered, or that default if it
  // is empty. The offer is also remembered, as EnterFileName falls back on it when nothing is
  // typed.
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

// Fills the six entries from the settings. The order of the options and the meaning of choices 1
// and 2 must agree with WriteBack, which reads them back by index. It can also change `s` itself,
// since EntryDestinationText may replace OutputName.
void OptionsMenu::BuildOptions(DumpSettingsRecord& s, const bool (&colour_selection)[16]) {
  for (int16_t i = 0; i < 6; ++i) options_[i].Row = static_cast<int16_t>(6 + 2 * (i + 1));

  options_[0].Title = "1. Resolution";
  // Both texts of an option are padded with blanks so that drawing the shorter one wipes what is
  // left of the longer.
  options_[0].SettingText[0] = Padded(" High   (800 x 240)", 45);
  options_[0].SettingText[1] = Padded(" Medium   (384 x 240)", 45);
  options_[0].Choice = s.HighResolution ? 1 : 2;

  options_[1].Title = "2. Size";
  options_[1].SettingText[0] = Padded(" Small   (dot-for-dot reproduction)", 45);
  options_[1].SettingText[1] = Padded(" Large   (full page with expanded dots)", 45);
  options_[1].Choice = s.SmallSize ? 1 : 2;

  options_[2].Title = "3. Destination";
  options_[2].SettingText[0] = Padded(" Printer", 45);
  options_[2].SettingText[1] = EntryDestinationText(s);
  options_[2].Choice = s.ToPrinter ? 1 : 2;

  options_[3].Title = "4. Graphics protocol";
  // The aspect ratios are only shown here: the menu switches between Sixel and Epson, and
  // WriteBack leaves La100Aspect and EpsonCorrected as they were.
  options_[3].SettingText[0] = s.La100Aspect
                                  ? Padded(" DEC Sixel   (LA100 2.5/1 aspect ratio)", 47)
                                  : Padded(" DEC Sixel   (LA50 2/1 aspect ratio)", 47);
  options_[3].SettingText[1] = s.EpsonCorrected ? Padded(" Epson   (corrected aspect ratio)", 47)
                                               : Padded(" Epson   (uncorrected aspect ratio)", 47);
  options_[3].Choice = s.SixelProtocol ? 1 : 2;

  options_[4].Title = "5. Colours to print";
  BuildColourTexts(colour_selection, options_[4].SettingText[0], options_[4].SettingText[1]);
  // Choice 2 shows the list of colours that are not selected, because a negative dump prints
  // exactly those black.
  options_[4].Choice = s.Negative ? 2 : 1;

  options_[5].Title = "6. Preview display";
  options_[5].SettingText[0] = Padded(" Off", 45);
  options_[5].SettingText[1] = PreviewOnText(s);
  options_[5].Choice = s.Preview ? 2 : 1;
}

void OptionsMenu::DrawFrame() {
  HorizontalLine(firmware_, 6, 1, 80);
  HorizontalLine(firmware_, 20, 1, 80);
  VerticalLine(firmware_, 32, 6, 20);
  VerticalLine(firmware_, 1, 6, 20);
  VerticalLine(firmware_, 79, 6, 20);
  // The tees and corners come after the lines, as they replace line cells where the lines meet.
  PutCell(firmware_, 6, 32, terminal::kCellTopTee);
  PutCell(firmware_, 20, 32, terminal::kCellBottomTee);
  PutCell(firmware_, 6, 1, terminal::kCellUpperLeft);
  PutCell(firmware_, 6, 79, terminal::kCellUpperRight);
  PutCell(firmware_, 20, 1, terminal::kCellLowerLeft);
  PutCell(firmware_, 20, 79, terminal::kCellLowerRight);
}

// Borrows the key legend's rows for the prompt, reads a name, then restores the legend and redraws
// the File setting. The name goes into `s` at once, whereas the other choices wait for WriteBack.
void OptionsMenu::EnterFileName(DumpSettingsRecord& s) {
  firmware_.CursorOn();
  firmware_.FlushKeyboard();
  // Two overlapping pieces, 47 cells from column 7 and 44 from column 35, blank each row up to
  // column 78 and leave the frame's column 79 alone.
  for (int16_t row = 21; row <= 24; ++row) {
    WriteAtColumn7(firmware_, row, Blanks(47));
    WriteAtColumn35(firmware_, row, Blanks(44));
  }
  WriteAtColumn7(firmware_, 21, "   Filename <RET>: ");
  terminal_.GotoColumnRow(29, 21);

  char line[kMaxText];
  size_t length = terminal_.Keys().ReadLine(terminal_.Out(), line, sizeof line);
  s.OutputName.assign(line, length);
  std::string upper = UpperCase(s.OutputName);
  // An empty entry keeps the name offered before; anything else is stored in capitals and becomes
  // the next offer, so "dump.six" turns into "DUMP.SIX".
  if (length == 0) {
    s.OutputName = RememberedFileName;
  } else {
    s.OutputName = upper;
    RememberedFileName = s.OutputName;
  }

  WriteAtColumn35(firmware_, 21, Blanks(45));
  firmware_.FlushKeyboard();
  firmware_.CursorOff();
  WriteAtColumn7(firmware_, 21, Blanks(48));
  WriteAtColumn35(firmware_, kFileRow, Blanks(45));
  KeyLegend();

  MenuOption& destination = OptionAt(kFileRow);
  std::string text = " File " + s.OutputName + std::string(kAlterHint) + Blanks(15);
  // Cuts the shown text to the setting's width, never the stored name. " File " and the hint take
  // 34 characters, so a name of up to 11 shows the hint whole, and a longer one pushes its end
  // off.
  text.resize(45);
  destination.SettingText[1] = text;
  WriteAtColumn7(firmware_, kFileRow, destination.Title);
  WriteAtColumn35(firmware_, kFileRow, destination.SettingText[1]);
  // The 45-character text has just run over the right frame line, so column 79 is drawn again,
  // with a blank beside it.
  PutCell(firmware_, kFileRow, 78, terminal::kCellBlank);
  PutCell(firmware_, kFileRow, 79, terminal::kCellVertical);
}

void OptionsMenu::RunKeyLoop(DumpSettingsRecord& s, uint16_t& key) {
  do {
    key = firmware_.ReadKeyCode();
    MenuOption& option = OptionAt(current_row_);
    if (key == terminal::kKeyLeft) {
      // With two settings, left and right both come down to switching to the other one.
      option.Choice = option.Choice == 1 ? 2 : 1;
      ShowChoice(current_row_);
    } else if (key == terminal::kKeyRight || key == terminal::kKeySpace) {
      option.Choice = option.Choice == 2 ? 1 : 2;
      ShowChoice(current_row_);
    } else if (key == terminal::kKeyUp || key == terminal::kKeyUpAlternate) {
      // Moving up from the first row wraps to the last, and moving down from the last wraps to the
      // first.
      MoveTo(current_row_ == kFirstRow ? kLastRow : static_cast<int16_t>(current_row_ - 2));
    } else if (key == terminal::kKeyDown || key == terminal::kKeyReturn ||
               key == terminal::kKeyDownAlternate) {
      MoveTo(current_row_ == kLastRow ? kFirstRow : static_cast<int16_t>(current_row_ + 2));
    } else if (key >= terminal::kKeyDigit1 && key <= terminal::kKeyDigit6) {
      // Digit 3 gives (2 + 1) * 2 + 6 = 12, the third option's row.
      MoveTo(static_cast<int16_t>((key - terminal::kKeyDigit1 + 1) * 2 + 6));
    } else if (key == terminal::kKeySelect && current_row_ == kFileRow && option.Choice == 2) {
      EnterFileName(s);
    }
  } while (key != terminal::kKeyCancel && key != terminal::kKeyDo && key != terminal::kKeyExit);
}

// Runs whichever key ended the menu, so EXIT and CANCEL also leave the changed choices in `s`; the
// caller has to tell quitting from starting by the key that Run returns.
void OptionsMenu::WriteBack(DumpSettingsRecord& s) {
  s.HighResolution = options_[0].Choice == 1;
  s.SmallSize = options_[1].Choice == 1;
  // Choosing the printer discards a file name typed earlier, as PRN takes its place.
  if (options_[2].Choice == 1) {
    s.ToPrinter = true;
    s.OutputName = "PRN";
  } else {
    s.ToPrinter = false;
    if (s.OutputName == "PRN" || s.OutputName.empty()) s.OutputName = "OUT.SIX";
  }
  s.SixelProtocol = options_[3].Choice == 1;
  s.Negative = options_[4].Choice == 2;
  s.Preview = options_[5].Choice == 2;
  Unmark(current_row_);
}

uint16_t OptionsMenu::Run(DumpSettingsRecord& settings, const bool (&colour_selection)[16]) {
  // The value returned when StartImmediately skips the key loop, so that the caller goes straight
  // on to the output.
  uint16_t key = terminal::kKeyDo;
  terminal_.NormalVideo();
  terminal_.ClearScreen();
  ShowTitle();
  current_row_ = kFirstRow;
  ShowMarker(firmware_, current_row_);
  HighlightName(firmware_, current_row_);
  HighlightSetting(firmware_, current_row_);
  KeyLegend();
  // Has to come before the drawing loop, RunKeyLoop and WriteBack, which all read options_. When
  // the key loop is skipped, WriteBack works on the choices set here.
  BuildOptions(settings, colour_selection);
  for (const MenuOption& option : options_) {
    WriteAtColumn7(firmware_, option.Row, option.Title);
    WriteAtColumn35(firmware_, option.Row, option.SettingText[option.Choice - 1]);
  }
  // Drawn after the setting texts, because those of 45 characters or more cover the right frame
  // line.
  DrawFrame();

  if (!settings.StartImmediately) RunKeyLoop(settings, key);
  WriteBack(settings);
  return key;
}

}  // namespace pixspool::console
