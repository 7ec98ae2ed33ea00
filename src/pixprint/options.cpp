// pixprint's command line, read with getopt_long, and its help text.
#include "pixprint/options.h"

#include <getopt.h>

namespace pixspool::pixprint {

namespace {

// Options without a short letter get values from 256 up, above every character code, so the switch
// in ParseCommandLine cannot confuse them with a letter, ':' or '?'.
constexpr int kRenderOption = 256;
constexpr int kPaperOption = 257;
constexpr int kTextOption = 258;
constexpr int kPitchOption = 259;
constexpr int kLpiOption = 260;
constexpr int kLongLinesOption = 261;

// The all-null entry ends the table for getopt_long. OptionName indexes this same table with the
// position getopt_long reports.
constexpr option kLongOptions[] = {
    {"output", required_argument, nullptr, 'o'},   {"printer", required_argument, nullptr, 'p'},
    {"size", required_argument, nullptr, 's'},     {"resolution", required_argument, nullptr, 'r'},
    {"colours", required_argument, nullptr, 'c'},  {"negative", no_argument, nullptr, 'n'},
    {"dither", required_argument, nullptr, 'd'},   {"fit", required_argument, nullptr, 'f'},
    {"render", no_argument, nullptr, kRenderOption}, {"paper", required_argument, nullptr, kPaperOption},
    {"text", no_argument, nullptr, kTextOption},   {"pitch", required_argument, nullptr, kPitchOption},
    {"lpi", required_argument, nullptr, kLpiOption}, {"long-lines", required_argument, nullptr, kLongLinesOption},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},        {nullptr, 0, nullptr, 0},
};
// The leading ':' makes getopt_long return ':' for a missing value instead of '?', which lets the
// two failures have different messages. A ':' after a letter means that the option needs a value.
constexpr char kShortOptions[] = ":o:p:s:r:c:nd:f:hV";

// -p: a printer's name, or "epson-uncorrected" for the Epson without the aspect correction.
bool ParsePrinterOption(const std::string& value, printer_language::Protocol& protocol) {
  const std::string uncorrected =
      std::string(printer_language::PrinterName(printer_language::PagePrinter::kEpson)) + "-uncorrected";
  printer_language::PagePrinter printer;
  // The uncorrected form is a protocol and not a printer of its own, so it is matched before the
  // printer names. On false `protocol` keeps its earlier value.
  if (value == uncorrected) protocol = printer_language::Protocol::kEpsonUncorrected;
  else if (printer_language::ParsePrinter(value, printer)) protocol = printer_language::ProtocolOf(printer);
  else return false;
  return true;
}


// The option's name as the user gave it, for messages: "-p" or "--printer".
std::string OptionName(int short_name, int long_index) {
  // A long option is named from the table, so an accepted abbreviation is reported in full:
  // `--res=low` is reported as `--resolution`.
  if (long_index >= 0) return std::string("--") + kLongOptions[long_index].name;
  return std::string("-") + static_cast<char>(short_name);
}

}  // namespace

namespace {

// What the options ask for beyond the settings.
struct Asked {
  bool help = false, version = false, render = false;
  bool pitch_given = false;  // --pitch given, to be checked against the printer's pitches
};

// `line` as a usage error: `what` is wrong, as one line's text.
CommandLine UsageError(CommandLine line, const std::string& what) {
  // The fields read so far stay in the returned line, but Main looks only at the action and the
  // cause: it prints the cause and exits with 2.
  line.action = CommandLine::Action::kUsageError;
  line.status = platform::Status::Failure(what);
  return line;
}

// The options read and their inputs checked together: the action asked for, one input but for
// -s page, --paper for pages and text only, text and picture options apart, a pitch the printer
// has, --render alone.
CommandLine Combined(CommandLine line, const Asked& asked) {
  const conversion::ConvertSettings& s = line.settings;
  const bool picture_options = line.picture_options;
  // This moves `line` away, and `s` refers into it, so the result must be returned at once. A
  // message that quotes `line` is still sound, because its string is built before the call.
  auto usage = [&](const std::string& what) { return UsageError(std::move(line), what); };
  // Help, then version, come before the checks between options, so `--help a.png b.png` shows the
  // help. A bad option or value has already returned from ParseCommandLine and does not get this
  // far.
  if (asked.help) {
    line.action = CommandLine::Action::kHelp;
    return line;
  }
  if (asked.version) {
    line.action = CommandLine::Action::kVersion;
    return line;
  }
  if (line.inputs.size() > 1 && !s.page)
    return usage("more than one input file ('" + line.inputs[1] + "'); only -s page takes several");
  // With no input named, `input` stays empty, which means standard input.
  if (!line.inputs.empty()) line.input = line.inputs[0];
  // This catches only what the options alone can tell. `--paper=a4 FILE` passes, since whether
  // FILE is text is known only from its first bytes; Run refuses it there if it is a picture.
  if (line.paper_given && !s.page && (picture_options || asked.render))
    return usage("--paper applies to -s page and to text only");
  if (line.text_options && picture_options)
    return usage("--text, --pitch, --lpi and --long-lines take no picture option (-s, -r, -c, -n, -d, -f)");
  // The pitch is checked after the whole scan because -p may follow --pitch and decides which
  // pitches exist. A default pitch is not checked.
  if (asked.pitch_given && !printer_language::PrinterHasPitch(
                         printer_language::PagePrinterOf(s.plan.protocol), line.pitch))
    return usage("--pitch: this printer's pitches are " +
                 std::string(printer_language::PrinterPitches(
                     printer_language::PagePrinterOf(s.plan.protocol))) +
                 " characters an inch");
  // Since -s counts as a picture option, `--render -s page` is refused here. That matters because
  // Run tests settings.page before it looks at the action.
  if (asked.render) {
    if (picture_options || line.text_options || line.paper_given)
      return usage("--render takes only --printer and --output");
    line.action = CommandLine::Action::kRender;
  }
  return line;
}

}  // namespace

// Scans the options in order, storing each value as it comes, and leaves the rules between options
// to Combined. The first bad option or value ends the scan with a usage error, so the options
// after it are not read.
CommandLine ParseCommandLine(int argc, char** argv) {
  CommandLine line;
  conversion::ConvertSettings& s = line.settings;
  bool& picture_options = line.picture_options;
  Asked asked;
  // As in Combined, this empties `line`, into which `s` and `picture_options` refer; each use must
  // return straight away.
  auto usage = [&](const std::string& what) { return UsageError(std::move(line), what); };
  // In glibc, 0 rather than 1 also resets getopt's internal state, so a second call in the same
  // process starts cleanly.
  optind = 0;  // a fresh scan
  // Keeps getopt_long from printing its own messages; failures are reported through the returned
  // status instead.
  opterr = 0;
  for (;;) {
    // Reset on every round, because getopt_long sets it only for a long option; a value left from
    // the round before would give a short option the wrong name.
    int long_index = -1;
    const int c = getopt_long(argc, argv, kShortOptions, kLongOptions, &long_index);
    if (c == -1) break;
    // optarg is null for an option without a value, and a std::string must not be built from null.
    const std::string value = optarg != nullptr ? optarg : "";
    const std::string name = OptionName(c, long_index);
    // Builds the whole message from the list of choices: `--lpi=7` gives "--lpi: '7' is not 6 or
    // 8".
    auto bad_value = [&](const char* choices) {
      return usage(name + ": '" + value + "' is not " + choices);
    };
    switch (c) {
      case 'o': line.output = value; break;
      case 'p':
        if (!ParsePrinterOption(value, s.plan.protocol)) return bad_value("la50, la100, epson or epson-uncorrected");
        break;
      case 's':
        if (value != "small" && value != "large" && value != "page") return bad_value("small, large or page");
        // Both flags are assigned every time, so a later -s fully replaces an earlier one: `-s
        // page -s small` ends with page false and small_size true.
        s.plan.small_size = value == "small";
        s.page = value == "page";
        picture_options = true;
        break;
      case 'r':
        if (value != "high" && value != "medium") return bad_value("high or medium");
        s.plan.high_resolution = value == "high";
        picture_options = true;
        break;
      case 'c':
        if (!conversion::ParseColours(value, s.plan.colour_selection))
          return bad_value("hexadecimal colour digits");
        picture_options = true;
        break;
      case 'n':
        s.plan.negative = true;
        picture_options = true;
        break;
      case 'd':
        if (!picture::ParseHalftone(value, s.dither))
          return bad_value("auto, none, floyd-steinberg or ordered");
        picture_options = true;
        break;
      case 'f':
        if (!picture::ParseFit(value, s.fit)) return bad_value("fit, fill or stretch");
        picture_options = true;
        break;
      case kPaperOption:
        if (!printer_language::ParsePaper(value, s.paper)) return bad_value("letter, a4 or legal");
        line.paper_given = true;
        break;
      case kTextOption:
        // `text` forces the input to be read as text, while `text_options` only bars picture
        // options. --pitch, --lpi and --long-lines set just the second, so Run still judges their
        // input by its first bytes.
        line.text = line.text_options = true;
        break;
      case kPitchOption:
        if (!printer_language::ParseTextPitch(value, line.pitch))
          return bad_value("10, 12, 16.5 or 17");
        line.text_options = asked.pitch_given = true;
        break;
      case kLpiOption:
        if (value != "6" && value != "8") return bad_value("6 or 8");
        line.lines_per_inch = value == "8" ? 8 : 6;
        line.text_options = true;
        break;
      case kLongLinesOption:
        if (value != "wrap" && value != "cut") return bad_value("wrap or cut");
        line.long_lines =
            value == "cut" ? printer_language::LongLines::kCut : printer_language::LongLines::kWrap;
        line.text_options = true;
        break;
      case kRenderOption: asked.render = true; break;
      case 'h': asked.help = true; break;
      case 'V': asked.version = true; break;
      case ':':
        // The option lacking its value is the last argument, and optind is already past it: for
        // `pixprint -o` optind is 2 and argv[1] is "-o".
        return usage("option '" + std::string(argv[optind - 1]) + "' needs a value");
      default: {
        // A long option's text is in argv; a short one in optopt. A known long option with
        // optopt set was given a value it does not take.
        const std::string last = argv[optind - 1];
        const bool long_form = last.rfind("--", 0) == 0;
        // For `--help=yes` the part before '=' is kept, "--help"; with no '=' find returns npos
        // and substr keeps the whole text.
        const std::string given =
            long_form ? last.substr(0, last.find('=')) : std::string("-") + static_cast<char>(optopt);
        if (long_form && optopt != 0) return usage("option '" + given + "' takes no value");
        return usage("unknown option '" + given + "'");
      }
    }
  }
  // By default glibc's getopt_long moves the operands behind the options, so `a.png -n` works like
  // `-n a.png` and everything from optind on is an input.
  line.inputs.assign(argv + optind, argv + argc);
  return Combined(std::move(line), asked);
}

// Returns a string literal, which the caller must not free. It is not generated from kLongOptions,
// so a new option, choice or default has to be entered here by hand as well.
const char* HelpText() {
  return "Usage: pixprint [OPTION]... [PICTURE]\n"
         "       pixprint -s page [OPTION]... [PICTURE]...\n"
         "       pixprint [--text] [TEXT OPTION]... [TEXT]\n"
         "       pixprint --render [-p PRINTER] [-o FILE] [STREAM]\n"
         "Print a PNG, PNM, JPEG or GIF picture on a DEC LA50 or LA100 (Sixel) or an Epson-compatible\n"
         "printer, through the Rainbow Graphics Option's layout, or show what a printer stream prints.\n"
         "A text file (UTF-8 or Latin-1) is printed in the printer's own characters.\n"
         "PICTURE (or STREAM) absent or '-' is standard input; the output goes to standard output.\n"
         "\n"
         "  -o, --output=FILE         write to FILE, replaced only once the whole output is made\n"
         "  -p, --printer=PRINTER     la50 (default), la100, epson, epson-uncorrected\n"
         "  -s, --size=SIZE           small: dot for dot (default); large: a full page, turned;\n"
         "                            page: the paper's printable area at the printer's own dots,\n"
         "                            one page a PICTURE\n"
         "      --paper=PAPER         letter, a4 or legal for -s page and text (default: the\n"
         "                            system's paper)\n"
         "  -r, --resolution=RES      high: 800 x 240 in 4 colours (default); medium: 384 x 240 in 16\n"
         "  -c, --colours=HEX         the colours that print black (default: all but 0)\n"
         "  -n, --negative            print the other colours black\n"
         "  -d, --dither=DITHER       auto (default), none, floyd-steinberg, ordered\n"
         "  -f, --fit=FIT             fit (default): proportions kept on paper; fill; stretch\n"
         "      --text                print the input as text, whatever its bytes\n"
         "      --pitch=CPI           text: 10 (default), 12, 16.5 (LA50, LA100) or 17 (Epson)\n"
         "                            characters an inch\n"
         "      --lpi=LPI             text: 6 (default) or 8 lines an inch\n"
         "      --long-lines=HOW      text: wrap (default) or cut lines longer than the paper\n"
         "      --render              read a printer stream, write a PNG of the paper\n"
         "  -h, --help                show this help and end\n"
         "  -V, --version             show the version and end\n"
         "\n"
         "Exit status: 0 when the whole output was written, 1 when the input could not be read or\n"
         "was refused or the output could not be written, 2 for a bad option.\n";
}

}  // namespace pixspool::pixprint
