// The help text of -h.
#include "run/help_text.h"

#include <string>

namespace pixspool::run {
namespace {

// One entry is one screen line, kept without a line ending because WriteHelpText adds it; an empty
// string makes a blank line. The array takes its length from the list, so entries can be added or
// removed without changing a count. Keep the comma after each entry: without it, two neighbouring
// literals join into one line. The runs of spaces align the columns and are printed as they stand.
constexpr const char* kHelpLines[] = {
    "PIXSPOOL [-r [{1|2}]] [-s [{s|l}]] [-f [<filespec>]]",
    "         [-e [i]] [-n] [-l] [-d [nn]] [-h]",
    "",
    "PIXSPOOL V4.2 prints out DEC Rainbow graphics memory contents",
    "to a DEC- or Epson-compatible printer, or to a disk file.",
    "Any subset of colours may be specified for printing as black.",
    "",
    "    -r sets the resolution   :         1 = medium",
    "                                       2 = high (default)",
    "",
    "    -s sets the size         :         s = small (default)",
    "                                       l = large ",
    "",
    "    -f sets the output file  :         PRN = printer (default)",
    "                                       <filespec> = named file (w/pathname)",
    "",
    "    -e outputs Epson format  :         i = ignore correction",
    "",
    "    -n gives a \"negative\" printout",
    "",
    "    -l corrects the aspect ratio for LA100 output",
    "",
    "    -dnn shows the picture   :         nn = display time (secs)",
    "",
    "    -h gives this help",
    "",
    "    -g starts the program immediately without pressing <DO>",
    "",
    "",
    "The default is to print out all colours except colour number 0,",
    "the usual background colour.  If the environment variable",
    "PIXSHADE exists, it is used to set the colours to be printed",
    "as black.   For example, entering",
    "",
    "                 SET PIXSHADE=12ACD",
    "",
    "prints colours 1, 2, 10, 12, 13 in black.  Colours are in hex",
    "notation and are 0-3 for high resolution and 0-F for medium",
    "resolution.  Note that the default is equivalent to",
    "",
    "                 SET PIXSHADE=123456789ABCDEF",
    "",
    "Note also that, if -n were invoked on the command line, the default",
    "colour settings could be obtained using",
    "",
    "                 SET PIXSHADE=0",
    "",
    "____________________________________________________________",
    "",
    "",
    // The port's own closing lines.
    "PIXSPOOL for Linux, version 1.0",
    "Prints the Graphics Option picture as Sixel or Epson bit-image data.",
    "",
    "The printer, file names and the emulated option are set up as README.md tells.",
    "",
    "Free software under the MIT licence, without any warranty.",
    "",
};

}  // namespace

// Sends the table in order, with one Write for each line.
void WriteHelpText(platform::StandardOutput& out) {
  for (const char* line : kHelpLines) {
    // The std::string is needed for the +, as two character pointers cannot be added. It also owns
    // the joined bytes until the Write below has returned.
    const std::string text = std::string(line) + "\r\n";
    // The size leaves out the terminating null: the 22 characters of the -h line go out as 24
    // bytes, a blank line as 2.
    out.Write(text.data(), text.size());
  }
}

}  // namespace pixspool::run
