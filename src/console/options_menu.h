#pragma once
// The options screen shown before every dump.
#include <cstdint>
#include <string>

#include "console/dump_settings.h"
#include "console/firmware.h"

namespace pixspool::console {

class OptionsMenu {
 public:
  /// Draws through `firmware` and its terminal, and reads the file name from its keyboard.
  explicit OptionsMenu(Firmware& firmware) : firmware_(firmware), terminal_(firmware.Term()) {}

  /// Draws the options screen for `settings` and `colour_selection` (entry i true: colour i
  /// prints black), runs its key loop (skipped with StartImmediately), writes the chosen settings
  /// back into `settings` and returns the ending key: 1 begin output, 11 or 15 quit. Expects the
  /// cursor hidden and leaves it hidden.
  uint16_t Run(DumpSettingsRecord& settings, const bool (&colour_selection)[16]);

  /// The file name the File setting offers; kept while the menu lives.
  std::string RememberedFileName;

 private:
  struct MenuOption {
    std::string Title;
    std::string SettingText[2];  // settings 1 and 2
    int16_t Row = 0;
    int16_t Choice = 1;  // 1 or 2
  };

  MenuOption& OptionAt(int16_t row);
  void WriteStdout(std::string_view bytes);
  void ShowTitle();
  void KeyLegend();
  void Mark(int16_t row);
  void Unmark(int16_t row);
  void MoveTo(int16_t row);
  void ShowChoice(int16_t row);
  std::string EntryDestinationText(DumpSettingsRecord& s);
  void BuildOptions(DumpSettingsRecord& s, const bool (&colour_selection)[16]);
  void DrawFrame();
  void EnterFileName(DumpSettingsRecord& s);
  void RunKeyLoop(DumpSettingsRecord& s, uint16_t& key);
  void WriteBack(DumpSettingsRecord& s);

  Firmware& firmware_;
  terminal::Terminal& terminal_;
  MenuOption options_[6];
  int16_t current_row_ = 8;
};

}  // namespace pixspool::console
