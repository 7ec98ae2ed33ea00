// Fuzz target of the command line: a table of command tails and what each must set, then, for
// every input, what the rules promise whatever the tail: the 80-character cut, blanks that do not
// count, letters and arguments in either case, later options winning, and a refusal exactly when
// a -d time is no number from 0 to 30.
#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "run/settings.h"

namespace {

using pixspool::console::DumpSettingsRecord;

constexpr size_t kTailKept = 80;

// Every field in words, so that two readings compare whole and a table names only what it changes.
std::string Described(const DumpSettingsRecord& s) {
  return "help=" + std::to_string(s.ShowHelp) + " high=" + std::to_string(s.HighResolution) +
         " small=" + std::to_string(s.SmallSize) + " prn=" + std::to_string(s.ToPrinter) +
         " name=" + s.OutputName + " preview=" + std::to_string(s.Preview) +
         " negative=" + std::to_string(s.Negative) + " sixel=" + std::to_string(s.SixelProtocol) +
         " go=" + std::to_string(s.StartImmediately) +
         " corrected=" + std::to_string(s.EpsonCorrected) +
         " la100=" + std::to_string(s.La100Aspect) + " millis=" + std::to_string(s.PreviewMillis);
}

// `described` with each "key=value" of `changes` put in place of its key's.
std::string WithChanges(std::string described, const std::string& changes) {
  size_t at = 0;
  while (at < changes.size()) {
    size_t end = changes.find(' ', at);
    if (end == std::string::npos) end = changes.size();
    const std::string change = changes.substr(at, end - at);
    const std::string key = " " + change.substr(0, change.find('=') + 1);
    const size_t from = (" " + described).find(key);
    FUZZ_CHECK(from != std::string::npos, "a change names a field");
    const size_t to = described.find(' ', from);
    described.replace(from, (to == std::string::npos ? described.size() : to) - from, change);
    at = end + 1;
  }
  return described;
}

std::string DefaultsWith(const std::string& changes) {
  return WithChanges(Described(DumpSettingsRecord{}), changes);
}

struct Reading {
  bool goes_on;
  std::string settings;  // Described; empty when refused
};

Reading Read(const std::string& tail) {
  DumpSettingsRecord got;
  got.Negative = true;  // left over from before: every field must be set
  got.OutputName = "LEFT.OVR";
  if (!pixspool::run::ParseOptions(tail, got)) return {false, ""};
  return {true, Described(got)};
}

struct Case {
  const char* tail;
  const char* changes;  // "key=value ..." against the defaults; nullptr: refused
};

// The rules' own examples.
const Case kCases[] = {
    {"", ""},
    {"   ", ""},
    {"xyz", ""},
    {"-d", "preview=1"},
    {"-d0", ""},
    {"-d30", "preview=1 millis=30000"},
    {"-d1", "preview=1 millis=1000"},
    {"-d 7", "preview=1 millis=7000"},
    {"-d+12", "preview=1 millis=12000"},
    {"-d$1E", "preview=1 millis=30000"},
    {"-d$1e", "preview=1 millis=30000"},
    {"-d$a", "preview=1 millis=10000"},
    {"-d0000000030", "preview=1 millis=30000"},
    {"-d00000000005", ""},
    {"-d31", nullptr},
    {"-dx", nullptr},
    {"-d99999", nullptr},
    {"-d$1F", nullptr},
    {"-d$", nullptr},
    {"-d+", nullptr},
    {"-d1.5", nullptr},
    {"-d\t5", nullptr},
    {"-d-5", "preview=1"},
    {"-d5 -d", "preview=1"},
    {"-d5 -d0", ""},
    {"-fout.six", "prn=0 name=OUT.SIX"},
    {"-fprn", ""},
    {"-f PRN", ""},
    {"-fout.six -f", ""},
    {"-fmy-nfile", "prn=0 name=MY negative=1"},
    {"-f my file.six", "prn=0 name=MYFILE.SIX"},
    {"-fprn.six", "prn=0 name=PRN.SIX"},
    {"-e", "sixel=0"},
    {"-ei", "sixel=0 corrected=0"},
    {"-eI", "sixel=0 corrected=0"},
    {"-ex", "sixel=0"},
    {"-ei -e", "sixel=0 corrected=0"},
    {"-ei -ec", "sixel=0"},
    {"-e -l", "la100=1"},
    {"-l -e", "sixel=0 la100=1"},
    {"-r", ""},
    {"-r1", "high=0"},
    {"-r 1", "high=0"},
    {"-r12", "high=0"},
    {"-r2", ""},
    {"-r1 -r", ""},
    {"xyz -r1", "high=0"},
    {"--r1", "high=0"},
    {"-r1-", "high=0"},
    {"-", ""},
    {"-s", ""},
    {"-sl", "small=0"},
    {"-SL", "small=0"},
    {"-sx", ""},
    {"-slarge -s", ""},
    {"-g", "go=1"},
    {"-gxyz", "go=1"},
    {"-h", "help=1"},
    {"-H", "help=1"},
    {"-n", "negative=1"},
    {"-q -z -1", ""},
    {"-N -G -H -L -E", "help=1 negative=1 sixel=0 go=1 la100=1"},
};

void CheckTable() {
  for (const Case& c : kCases) {
    const Reading got = Read(c.tail);
    if (c.changes == nullptr) {
      FUZZ_CHECK(!got.goes_on, c.tail);
    } else {
      FUZZ_CHECK(got.goes_on, c.tail);
      FUZZ_CHECK(got.settings == DefaultsWith(c.changes), c.tail);
    }
  }
  // Options past the 80th character of the tail, blanks counted, are lost.
  FUZZ_CHECK(Read(std::string(79, ' ') + "-n").settings == DefaultsWith(""), "the cut");
  FUZZ_CHECK(Read(std::string(78, ' ') + "-n").settings == DefaultsWith("negative=1"), "the cut");
  // Options past the 20th are lost.
  std::string twenty;
  for (int i = 0; i < pixspool::run::kMaxOptions; ++i) twenty += "-x";
  FUZZ_CHECK(Read(twenty + "-n").settings == DefaultsWith(""), "the 21st option");
  FUZZ_CHECK(Read(twenty.substr(2) + "-n").settings == DefaultsWith("negative=1"), "the 20th");
}

std::string WithoutBlanks(const std::string& text) {
  std::string kept;
  for (char c : text)
    if (c != ' ') kept += c;
  return kept;
}

std::string CaseSwapped(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
    else if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// The options of a tail without blanks: the texts after each '-' (a '-' never stands inside one).
std::vector<std::string> Options(const std::string& kept) {
  std::vector<std::string> options;
  for (size_t dash = kept.find('-'); dash != std::string::npos;) {
    const size_t next = kept.find('-', dash + 1);
    options.push_back(kept.substr(dash + 1, next == std::string::npos ? next : next - dash - 1));
    dash = next;
  }
  return options;
}

// A -d time's first ten characters that are a number from 0 to 30, decimal or '$' and hexadecimal,
// with an optional '+' (a '-' would have opened the next option).
bool PreviewTimeAccepted(const std::string& argument) {
  static const std::regex kAccepted(
      R"(\+?(0*([0-9]|[12][0-9]|30)|\$0*([0-9A-Fa-f]|1[0-9A-Ea-e])))");
  return std::regex_match(argument.substr(0, 10), kAccepted);
}

}  // namespace

// The input is the command tail.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool table_checked = (CheckTable(), true);
  (void)table_checked;
  const std::string tail(reinterpret_cast<const char*>(data), size);
  const std::string cut = tail.substr(0, kTailKept);
  const std::string kept = WithoutBlanks(cut);

  // The split: each '-' opens an option, at most 20 kept, in order, with no blank in one.
  pixspool::run::OptionListRecord list;
  int count = -1;
  pixspool::run::SplitCommandLine(tail, list, count);
  const std::vector<std::string> options = Options(kept);
  FUZZ_CHECK(count >= 0 && count <= pixspool::run::kMaxOptions, "at most 20 options");
  FUZZ_CHECK(static_cast<size_t>(count) ==
                 std::min(options.size(), static_cast<size_t>(pixspool::run::kMaxOptions)),
             "an option for each '-', up to 20");
  for (int i = 0; i < count; ++i) FUZZ_CHECK(list.Options[i] == options[i], "the options in order");

  const Reading reading = Read(tail);
  bool refused = false;
  for (int i = 0; i < count; ++i)
    if (!options[i].empty() && (options[i][0] == 'd' || options[i][0] == 'D') &&
        options[i].size() > 1 && !PreviewTimeAccepted(options[i].substr(1)))
      refused = true;
  FUZZ_CHECK(reading.goes_on == !refused, "refused exactly for a -d time not from 0 to 30");

  // Only the first 80 characters count, and of them none of the blanks.
  FUZZ_CHECK(Read(cut).settings == reading.settings, "the 80-character cut");
  FUZZ_CHECK(Read(kept).settings == reading.settings, "blanks deleted");
  if (kept.size() < kTailKept) {
    std::string spaced = kept;
    spaced.insert(size % (kept.size() + 1), " ");
    FUZZ_CHECK(Read(spaced).settings == reading.settings, "a blank inserted");
  }
  if (tail.size() >= kTailKept)
    FUZZ_CHECK(Read(cut + "-h-n-d99").settings == reading.settings, "text past the cut");
  // Letters and the arguments that are read are the same in either case.
  FUZZ_CHECK(Read(CaseSwapped(tail)).settings == reading.settings, "either case");
  // Text before the first '-' is ignored.
  if (kept.size() + 3 <= kTailKept)
    FUZZ_CHECK(Read("abc" + kept).settings == reading.settings, "text before the first '-'");
  if (!reading.goes_on) return 0;

  // What the settings hold whatever the tail.
  DumpSettingsRecord got;
  pixspool::run::ParseOptions(tail, got);
  FUZZ_CHECK(got.OutputName.size() <= kTailKept, "OutputName is at most 80 characters");
  FUZZ_CHECK(got.OutputName.find_first_of("abcdefghijklmnopqrstuvwxyz -") == std::string::npos,
             "OutputName in upper case, without blanks or '-'");
  FUZZ_CHECK(got.ToPrinter == (got.OutputName == "PRN"), "ToPrinter exactly for PRN");
  FUZZ_CHECK(got.PreviewMillis % 1000 == 0 && got.PreviewMillis >= 1000 &&
                 got.PreviewMillis <= 30000,
             "PreviewMillis whole seconds from 1 to 30");
  FUZZ_CHECK(got.Preview || got.PreviewMillis == 5000, "without a preview, 5000");

  // A later option wins: one more at the end changes exactly what it sets.
  struct Appended {
    const char* option;
    const char* changes;
  };
  static const Appended kAppended[] = {
      {"-h", "help=1"},   {"-n", "negative=1"}, {"-g", "go=1"},      {"-r1", "high=0"},
      {"-r", "high=1"},   {"-sl", "small=0"},   {"-s", "small=1"},   {"-f", "prn=1 name=PRN"},
      {"-fa.b", "prn=0 name=A.B"}, {"-d", "preview=1 millis=5000"}, {"-d0", "preview=0 millis=5000"},
      {"-d9", "preview=1 millis=9000"}, {"-l", "sixel=1 la100=1"}, {"-ei", "sixel=0 corrected=0"},
      {"-ec", "sixel=0 corrected=1"}, {"-e", "sixel=0"}, {"-x", ""}, {"-", ""},
  };
  const Appended& one = kAppended[size % (sizeof kAppended / sizeof kAppended[0])];
  const std::string longer = kept + one.option;
  if (longer.size() <= kTailKept && static_cast<size_t>(count) < pixspool::run::kMaxOptions) {
    const std::string expected = WithChanges(reading.settings, one.changes);
    FUZZ_CHECK(Read(longer).settings == expected, "a later option wins");
  }
  return 0;
}
