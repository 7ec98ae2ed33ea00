// The run's settings, from PIXSHADE and the command line.
#include "run/settings.h"

#include "dump/dump.h"
#include "platform/environment.h"

namespace pixspool::run {

namespace {

constexpr size_t kMaxTail = 80;
constexpr size_t kMaxEnvironmentValue = 255;
constexpr size_t kMaxPreviewText = 10;

char UpperCase(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Applies one option; false for a -d time that is not a number from 0 to 30.
bool ApplyOption(const std::string& option, console::DumpSettingsRecord& s) {
  // Two dashes in a row, or a dash at the end of the tail, give an empty option; it is skipped, so
  // option[0] below has a character to read.
  if (option.empty()) return true;
  char letter = UpperCase(option[0]);
  std::string argument = option.substr(1);
  bool has_argument = !argument.empty();
  char first = has_argument ? argument[0] : '\0';
  switch (letter) {
    case 'D': {
      s.Preview = true;
      if (!has_argument) {
        s.PreviewMillis = 5000;
        break;
      }
      long seconds = 0;
      // The range test comes before the narrowing below: 30 s becomes 30000 ms, which still fits
      // an int16_t (at most 32767).
      if (!ConvertPreviewTime(argument, seconds) || seconds < 0 || seconds > 30) return false;
      // A time of 0 turns the preview off, also one that an earlier -d turned on.
      if (seconds == 0) {
        s.Preview = false;
        s.PreviewMillis = 5000;
      } else {
        s.PreviewMillis = static_cast<int16_t>(seconds * 1000);
      }
      break;
    }
    case 'E':
      s.SixelProtocol = false;
      if (has_argument) s.EpsonCorrected = !(first == 'I' || first == 'i');
      break;
    case 'F':
      if (!has_argument) {
        s.ToPrinter = true;
        s.OutputName = "PRN";
      } else {
        s.OutputName = argument;
        for (char& c : s.OutputName) c = UpperCase(c);
        s.ToPrinter = s.OutputName == "PRN";
      }
      break;
    case 'G':
      s.StartImmediately = true;
      break;
    case 'H':
      s.ShowHelp = true;
      break;
    case 'L':
      s.SixelProtocol = true;
      // A later -e leaves this set, which does no harm: the plan and the size estimate use it only
      // together with SixelProtocol.
      s.La100Aspect = true;
      break;
    case 'N':
      s.Negative = true;
      break;
    case 'R':
      s.HighResolution = !has_argument || first != '1';
      break;
    case 'S':
      s.SmallSize = !has_argument || !(first == 'L' || first == 'l');
      break;
    default:
      break;
  }
  return true;
}

}  // namespace

void ReadColourSelection(platform::Environment& environment, bool (&table)[16]) {
  bool flags[16] = {};
  std::string value;
  if (!environment.Lookup("PIXSHADE", value)) value.clear();
  if (value.size() > kMaxEnvironmentValue) value.resize(kMaxEnvironmentValue);
  for (char c : value) {
    // Characters that are not hexadecimal digits are skipped and repeats change nothing: "1,3,3"
    // selects colours 1 and 3. A value with no such digit at all selects no colour, since the
    // default below is for an empty value only.
    int colour = HexDigit(c);
    if (colour >= 0) flags[colour] = true;
  }
  if (value.empty()) {
    const dump::DumpPlan defaults;  // the dump's own default: every colour but 0
    for (int i = 0; i < 16; ++i) flags[i] = defaults.colour_selection[i];
  }
  for (int i = 0; i < 16; ++i) table[i] = flags[i];
}

void SplitCommandLine(const std::string& command_tail, OptionListRecord& option_list, int& option_count) {
  // The cut comes before the blanks are dropped, so blanks count towards the 80 characters.
  std::string tail = command_tail.substr(0, kMaxTail);
  std::string kept;
  for (char c : tail)
    if (c != ' ') kept += c;
  option_count = 0;
  // Text before the first dash is ignored. "-d 5 -e i" is kept as "-d5-ei" and gives "d5" and
  // "ei"; a dash inside an argument likewise starts a new option.
  size_t dash = kept.find('-');
  while (dash != std::string::npos) {
    size_t next = kept.find('-', dash + 1);
    size_t end = next == std::string::npos ? kept.size() : next;
    if (option_count < kMaxOptions) option_list.Options[option_count++] = kept.substr(dash + 1, end - dash - 1);
    dash = next;
  }
}

bool ParseOptions(const std::string& command_tail, console::DumpSettingsRecord& settings) {
  // Options apply from left to right over the defaults, so the later of two conflicting ones wins;
  // on failure the settings hold what was applied before the bad option.
  settings = console::DumpSettingsRecord{};
  OptionListRecord option_list;
  int option_count = 0;
  SplitCommandLine(command_tail, option_list, option_count);
  for (int i = 0; i < option_count; ++i)
    if (!ApplyOption(option_list.Options[i], settings)) return false;
  return true;
}

bool ConvertPreviewTime(const std::string& argument, long& value) {
  std::string text = argument.substr(0, kMaxPreviewText);
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  }
  // A sign or '$' with no digit after it is not a number.
  if (i == text.size()) return false;
  long result = 0;
  for (; i < text.size(); ++i) {
    int digit = HexDigit(text[i]);
    // One digit reader serves both bases: "$1E" gives 1 * 16 + 14 = 30, while "1E" fails because
    // 14 is not below 10.
    if (digit < 0 || digit >= base) return false;
    result = result * base + digit;
  }
  value = negative ? -result : result;
  return true;
}

}  // namespace pixspool::run
