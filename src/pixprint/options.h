#pragma once
// pixprint's command line: its options and their values, the help text.
#include <string>
#include <vector>

#include "conversion/convert.h"
#include "printer_language/text_stream.h"

namespace pixspool::pixprint {

struct CommandLine {
  enum class Action { kConvert, kRender, kHelp, kVersion, kUsageError };
  Action action = Action::kConvert;
  conversion::ConvertSettings settings;  // kRender uses only the protocol
  std::string input;         // "" or "-": standard input; the first of `inputs`
  std::vector<std::string> inputs;  // every picture named (-s page takes several, one a page)
  bool paper_given = false;  // --paper given; else the system's paper applies
  bool picture_options = false;  // an option only a picture takes (-s, -r, -c, -n, -d, -f)
  bool text = false;             // --text: the input is text whatever its bytes
  bool text_options = false;     // --text, --pitch, --lpi or --long-lines given
  printer_language::TextPitch pitch = printer_language::TextPitch::k10;
  int lines_per_inch = 6;
  printer_language::LongLines long_lines = printer_language::LongLines::kWrap;
  std::string output;        // "" or "-": standard output
  platform::Status status;   // kUsageError: the failure, what is wrong as one line's text
};

/// Reads pixprint's arguments with getopt_long; later options override earlier ones.
CommandLine ParseCommandLine(int argc, char** argv);

/// The text of --help.
const char* HelpText();

}  // namespace pixspool::pixprint
