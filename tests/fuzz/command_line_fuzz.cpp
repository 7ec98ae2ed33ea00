// Fuzz target of the command line: the split into options against a plain reference split,
// and the settings the options give against a plain reading of the option table, including
// which preview times are refused.
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "run/settings.h"

namespace {

using pixspool::DumpSettingsRecord;

constexpr size_t kTailKept = 80;

// The options of a command tail: its first 80 characters, blanks deleted, each '-' opening one.
std::vector<std::string> ReferenceSplit(const std::string& tail) {
  std::vector<std::string> options;
  bool in_option = false;
  for (char c : tail.substr(0, kTailKept)) {
    if (c == ' ') continue;
    if (c == '-') {
      options.emplace_back();
      in_option = true;
    } else if (in_option) {
      options.back() += c;
    }
  }
  if (options.size() > pixspool::kMaxOptions) options.resize(pixspool::kMaxOptions);
  return options;
}

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// A -d argument: its first ten characters, an optional sign, decimal digits or '$' and
// hexadecimal digits, nothing else. False when it is no such number or outside 0 to 30.
bool ReferencePreviewSeconds(std::string text, long& seconds) {
  text = text.substr(0, 10);
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.erase(0, 1);
  }
  const bool hexadecimal = !text.empty() && text[0] == '$';
  if (hexadecimal) text.erase(0, 1);
  const std::string digits = hexadecimal ? "0123456789ABCDEFabcdef" : "0123456789";
  if (text.empty() || text.find_first_not_of(digits) != std::string::npos) return false;
  const long value = std::stol(text, nullptr, hexadecimal ? 16 : 10);
  seconds = negative ? -value : value;
  return seconds >= 0 && seconds <= 30;
}

// The settings the options give; false when a preview time is refused.
bool ReferenceSettings(const std::vector<std::string>& options, DumpSettingsRecord& s) {
  s = DumpSettingsRecord{};
  for (const std::string& option : options) {
    if (option.empty()) continue;
    const std::string argument = option.substr(1);
    const char first = argument.empty() ? '\0' : argument[0];
    switch (Upper(option[0])) {
      case 'D': {
        s.Preview = true;
        s.PreviewMillis = 5000;
        if (argument.empty()) break;
        long seconds = 0;
        if (!ReferencePreviewSeconds(argument, seconds)) return false;
        if (seconds == 0)
          s.Preview = false;
        else
          s.PreviewMillis = static_cast<int16_t>(seconds * 1000);
        break;
      }
      case 'E':
        s.SixelProtocol = false;
        if (!argument.empty()) s.EpsonCorrected = first != 'I' && first != 'i';
        break;
      case 'F':
        s.OutputName.clear();
        for (char c : argument) s.OutputName += Upper(c);
        if (s.OutputName.empty()) s.OutputName = "PRN";
        s.ToPrinter = s.OutputName == "PRN";
        break;
      case 'G':
        s.StartImmediately = true;
        break;
      case 'H':
        s.ShowHelp = true;
        break;
      case 'L':
        s.SixelProtocol = true;
        s.La100Aspect = true;
        break;
      case 'N':
        s.Negative = true;
        break;
      case 'R':
        s.HighResolution = first != '1';
        break;
      case 'S':
        s.SmallSize = first != 'L' && first != 'l';
        break;
      default:
        break;
    }
  }
  return true;
}

}  // namespace

// The input is the command tail.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string tail(reinterpret_cast<const char*>(data), size);

  pixspool::OptionListRecord list;
  int count = -1;
  pixspool::SplitCommandLine(tail, list, count);
  const std::vector<std::string> want = ReferenceSplit(tail);
  FUZZ_CHECK(count == static_cast<int>(want.size()), "as many options as the reference split");
  for (int i = 0; i < count; ++i) FUZZ_CHECK(list.Options[i] == want[i], "the same options");

  DumpSettingsRecord expected;
  const bool goes_on = ReferenceSettings(want, expected);
  DumpSettingsRecord got;
  got.Negative = !got.Negative;  // left over from before: every field must be set
  got.OutputName = "LEFT.OVR";
  const bool went_on = pixspool::ParseOptions(tail, got);
  FUZZ_CHECK(went_on == goes_on, "refused exactly for an invalid preview time");
  if (!went_on) return 0;
  FUZZ_CHECK(got.ShowHelp == expected.ShowHelp, "ShowHelp");
  FUZZ_CHECK(got.HighResolution == expected.HighResolution, "HighResolution");
  FUZZ_CHECK(got.SmallSize == expected.SmallSize, "SmallSize");
  FUZZ_CHECK(got.ToPrinter == expected.ToPrinter, "ToPrinter");
  FUZZ_CHECK(got.OutputName == expected.OutputName, "OutputName");
  FUZZ_CHECK(got.OutputName.size() <= kTailKept, "OutputName is at most 80 characters");
  FUZZ_CHECK(got.Preview == expected.Preview, "Preview");
  FUZZ_CHECK(got.Negative == expected.Negative, "Negative");
  FUZZ_CHECK(got.SixelProtocol == expected.SixelProtocol, "SixelProtocol");
  FUZZ_CHECK(got.StartImmediately == expected.StartImmediately, "StartImmediately");
  FUZZ_CHECK(got.EpsonCorrected == expected.EpsonCorrected, "EpsonCorrected");
  FUZZ_CHECK(got.La100Aspect == expected.La100Aspect, "La100Aspect");
  FUZZ_CHECK(got.PreviewMillis == expected.PreviewMillis, "PreviewMillis");
  FUZZ_CHECK(got.PreviewMillis >= 1000 && got.PreviewMillis <= 30000, "PreviewMillis in range");
  return 0;
}
