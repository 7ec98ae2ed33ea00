#pragma once
// Text printed in the printer's own characters: UTF-8 or Latin-1 text in, pages of the printer's
// text out (DEC's LA50 and LA100 protocol, Epson's ESC/P), with the paper's form length, margins,
// pitch, line spacing, tabs, long lines and the overstrike of manual pages.
#include <cstddef>
#include <cstdint>
#include <string>

#include "printer_language/byte_sink.h"
#include "printer_language/page_geometry.h"
#include "printer_language/text_charset.h"

namespace pixspool::printer_language {

/// Characters an inch.
enum class TextPitch : uint8_t { k10, k12, k16_5, k17 };
/// What happens to a line longer than the paper's: the rest on the next line, or left out.
enum class LongLines : uint8_t { kWrap, kCut };

/// How a text is printed.
struct TextSettings {
  PagePrinter printer = PagePrinter::kLa50;
  PaperSize paper = PaperSizeOf(Paper::kLetter);
  TextPitch pitch = TextPitch::k10;
  int lines_per_inch = 6;  // 6 or 8 (DEC: DECVERP 1 or 2; Epson: ESC 2 or ESC 0)
  LongLines long_lines = LongLines::kWrap;
};

/// The widest line any printer's text has: 8 inches at 17 characters an inch.
inline constexpr int kMaxTextColumns = 136;
/// The columns of a tab stop.
inline constexpr int kTabColumns = 8;

/// The pitch a value names ("10", "12", "16.5", "17"); false for none.
bool ParseTextPitch(const std::string& value, TextPitch& pitch);
/// Characters an inch in tenths: 100, 120, 165, 170.
int PitchTenths(TextPitch pitch);
/// True when `printer` has `pitch`: the LA50 and LA100 10, 12 and 16.5; the Epson 10, 12 and 17.
bool PrinterHasPitch(PagePrinter printer, TextPitch pitch);
/// The pitches `printer` has, as the options name them ("10, 12 or 16.5").
const char* PrinterPitches(PagePrinter printer);

/// A text page's shape in lines and columns.
struct TextPage {
  int columns = 80;      // characters a line: the printer's line at the pitch
  int form_lines = 66;   // the paper's length in whole lines
  int top_lines = 2;     // blank lines above the text: the page margin, rounded up to lines
  int text_lines = 62;   // lines of text a page: the form less the top and bottom margins
};

/// The page of `settings`: its columns from the printer's line (8 inches, less where the paper
/// ends sooner right of the page's first column), its lines from the paper's height at the line
/// spacing less a margin of kPageMarginPoints at the top and bottom, each rounded up to lines.
TextPage TextPageOf(const TextSettings& settings);

/// Text as the printer's own characters, written to a sink as it is fed. Begin, Feed any number
/// of times, Finish. Holds one line of the text, whatever the input's length.
///
/// The input is UTF-8; a byte that does not begin or continue a well-formed UTF-8 character is
/// Latin-1. LF ends a line, CR returns to its start, FF ends the page, TAB moves to the next
/// multiple of 8 columns, BS back one column: a character struck over itself prints bold, over or
/// under '_' underlined (as manual pages are formatted), over another the later one; SGR
/// ESC [ ... m (0, 1, 4, 22, 24: what a formatter writes for a terminal) sets bold and underline
/// too, any other escape prints as kTextReplacement and what follows it as text. A character
/// none of the printer's sets has prints as its ASCII stand-in or kTextReplacement, as do the
/// other control characters.
///
/// The stream: the printer's reset and pitch (DEC: RIS, DECSHORP; Epson: ESC @, ESC R 0, ESC P /
/// ESC M / SI), then each page the paper's form length (WriteFormLength) and the line spacing
/// (DEC: DECVERP; Epson: ESC 0 for 8 lines an inch), its top margin, its lines ended by CR LF,
/// and FF; at the end the reset again (RIS, ESC @), leaving the printer as at power-on.
class TextStream {
 public:
  TextStream(ByteSink& sink, const TextSettings& settings);
  /// Writes the stream's set-up. Once, first.
  platform::Status Begin();
  /// Prints the next `count` bytes of the text.
  platform::Status Feed(const uint8_t* bytes, size_t count);
  /// Prints what is left of the text, ends its last page, resets the printer.
  platform::Status Finish();
  /// Pages ended so far.
  int Pages() const { return pages_; }
  /// Characters printed as a stand-in or as kTextReplacement so far.
  long Replaced() const { return replaced_; }
  /// Characters left out of cut lines so far.
  long Cut() const { return cut_; }

 private:
  struct Cell {
    char32_t ch = ' ';
    bool bold = false;
    bool underline = false;
  };
  platform::Status Take(char32_t ch);
  platform::Status Put(char32_t ch);
  platform::Status EndLine();
  platform::Status BeginPage();
  platform::Status EndPage();
  platform::Status FormFeed();
  platform::Status Write(const uint8_t* bytes, size_t count);
  platform::Status WriteText(const char* text);
  char32_t Printable(char32_t ch);
  void Rendition();
  platform::Status AbandonEscape(char32_t also);

  ByteSink& sink_;
  TextSettings settings_;
  TextPage page_;
  Cell cells_[kMaxTextColumns];
  int length_ = 0;      // cells of the line in use
  int column_ = 0;      // where the next character goes
  int lines_ = 0;       // lines printed on the page
  bool page_open_ = false;
  bool page_filled_ = false;  // the last page ended full, and no line came after it
  uint8_t set_ = kAsciiSet;    // the printer's set in force
  int pages_ = 0;
  long replaced_ = 0;
  long cut_ = 0;
  // A UTF-8 character begun: its bytes, how many it has and needs.
  uint8_t pending_[4] = {};
  int pending_count_ = 0;
  int pending_need_ = 0;
  // An ESC [ ... m sequence begun, and the rendition the ones before set.
  char escape_[16] = {};
  int escape_length_ = 0;
  bool pen_bold_ = false;
  bool pen_underline_ = false;
};

}  // namespace pixspool::printer_language
