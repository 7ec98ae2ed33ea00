#include "run/settings.h"

namespace pixspool {
DumpSettingsRecord DumpSettings;
bool ColourSelection[16];
void ReadColourSelection(bool (&)[16]) {}
void ParseOptions() {}
void SplitCommandLine(OptionListRecord&, int& option_count) { option_count = 0; }
bool ConvertPreviewTime(const std::string&, long& value) { value = 0; return false; }
}  // namespace pixspool
