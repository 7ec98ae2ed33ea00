// The text stream: its set-up and end byte for byte, the characters of each printer's sets and
// their stand-ins, overstrikes, tabs, long lines, form feeds and pages, the page shapes, UTF-8
// fed in pieces, a failed write.
#include "printer_language/text_stream.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "printer_language/form_length.h"

namespace pixspool::testing {
namespace {

// Runs text through a TextStream into a memory sink and compares the bytes with what each printer
// should receive. Every run follows the same order: Begin, then Feed once or more, then Finish,
// which also completes a last line that has no newline. Most tests go through Stream, which
// returns all the bytes, or FirstPageLines, which strips the set-up and top margin so that a case
// can name just its printed lines. Others keep the stream itself to read its counts, or ask the
// page geometry and pitch functions directly.
constexpr printer_language::PagePrinter kPrinters[] = {printer_language::PagePrinter::kLa50,
                                                       printer_language::PagePrinter::kLa100,
                                                       printer_language::PagePrinter::kEpson};

// Only the printer is set. Tests that use these settings as they are rely on the defaults giving a
// letter page at 6 lines an inch with 80 columns.
printer_language::TextSettings SettingsFor(printer_language::PagePrinter printer) {
  printer_language::TextSettings settings;
  settings.printer = printer;
  return settings;
}

std::string Stream(const printer_language::TextSettings& settings, const std::string& text,
                   printer_language::TextStream** keep = nullptr) {
  printer_language::MemorySink sink;
  printer_language::TextStream stream(sink, settings);
  EXPECT_TRUE(stream.Begin().Ok());
  // The size is passed along with the pointer, so zero bytes inside the text reach the stream too.
  EXPECT_TRUE(stream.Feed(reinterpret_cast<const uint8_t*>(text.data()), text.size()).Ok());
  EXPECT_TRUE(stream.Finish().Ok());
  (void)keep;
  return std::string(sink.Bytes().begin(), sink.Bytes().end());
}

// The lines of the text's first page as sent, without CR LF: what follows the page's top margin.
std::vector<std::string> FirstPageLines(const printer_language::TextSettings& settings,
                                        const std::string& text) {
  const std::string stream = Stream(settings, text);
  const std::string start = Stream(settings, "\n");  // set-up, page top, one empty line
  // The top margin is made of bare line feeds, so the first CR LF is the end of the empty line.
  // Its position is therefore the length of everything sent before the first line's text.
  const size_t body = start.find("\r\n");
  // The cut at body is right only if this text's stream opens with the same bytes, so that is
  // checked before slicing.
  EXPECT_EQ(stream.compare(0, body, start, 0, body), 0) << "the page starts differently";
  std::vector<std::string> lines;
  for (size_t at = body; at < stream.size();) {
    const size_t end = stream.find("\r\n", at);
    // A form feed where a line would begin marks the end of the page. Running out of CR LF ends
    // the loop as well, which leaves out the closing reset.
    if (end == std::string::npos || stream.compare(at, 1, "\f") == 0) break;
    lines.push_back(stream.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

std::string FormLength(printer_language::PagePrinter printer, int points, int page) {
  const printer_language::FormLengthBytes bytes =
      printer_language::FormLengthFor(printer, points, page);
  // Built from a pointer and a length, so a zero byte in the sequence would not end the string
  // early.
  return std::string(reinterpret_cast<const char*>(bytes.bytes), bytes.size);
}

TEST(TextStreamTest, SetUpLinesAndResetByteForByte) {
  struct Case {
    printer_language::PagePrinter printer;
    printer_language::TextPitch pitch;
    int lpi;
    // An octal escape takes at most three digits, so "\0330" is ESC followed by the character 0.
    // Strings holding a zero byte are given their length: ESC @ ESC R NUL ESC P makes 7.
    std::string set_up, page_start, page_end, reset;
  } cases[] = {
      // RIS, DECSHORP; each page its form length (at 6 lines an inch), DECVERP for 8.
      {printer_language::PagePrinter::kLa50, printer_language::TextPitch::k10, 6, "\033c\033[1w",
       "", "\f", "\033c"},
      {printer_language::PagePrinter::kLa50, printer_language::TextPitch::k16_5, 8, "\033c\033[4w",
       "\033[2z", "\f\033[1z", "\033c"},
      // The LA100 also puts DEC supplemental in the right half.
      {printer_language::PagePrinter::kLa100, printer_language::TextPitch::k12, 6,
       "\033c\033[2w\033)<\033~", "", "\f", "\033c"},
      // ESC @, ESC R 0, ESC P / ESC M / ESC P SI; ESC 0 for 8 lines an inch.
      {printer_language::PagePrinter::kEpson, printer_language::TextPitch::k10, 6,
       std::string("\033@\033R\0\033P", 7), "", "\f", "\033@"},
      {printer_language::PagePrinter::kEpson, printer_language::TextPitch::k12, 8,
       std::string("\033@\033R\0\033M", 7), "\0330", "\f\0332", "\033@"},
      {printer_language::PagePrinter::kEpson, printer_language::TextPitch::k17, 6,
       std::string("\033@\033R\0\033P\017", 8), "", "\f", "\033@"},
  };
  for (const Case& c : cases) {
    printer_language::TextSettings settings = SettingsFor(c.printer);
    settings.pitch = c.pitch;
    settings.lines_per_inch = c.lpi;
    SCOPED_TRACE(::testing::Message()
                 << int(c.printer) << " pitch " << printer_language::PitchTenths(c.pitch) << " lpi "
                 << c.lpi);
    // The margin comes from the same page geometry the stream is set up with, one bare line feed
    // for each top line.
    const std::string margin(printer_language::TextPageOf(settings).top_lines, '\n');
    // 792 points are 11 inches, the letter page. The form length goes out before the switch to 8
    // lines an inch, and page_end restores 6 after the form feed, so that the next page's form
    // length is again counted at 6. The last line, there, gets its CR LF although the text has no
    // newline after it.
    EXPECT_EQ(Stream(settings, "Hi\nthere"),
              c.set_up + FormLength(c.printer, 792, 0) + c.page_start + margin + "Hi\r\nthere\r\n" + c.page_end + c.reset);
    // Nothing to print: the set-up and the reset only.
    EXPECT_EQ(Stream(settings, ""), c.set_up + c.reset);
  }
}

TEST(TextStreamTest, CharactersInEachPrintersSets) {
  struct Case {
    const char* what;
    std::string text;
    // National sets put their letters at ASCII positions: in the German set { | } ~ print as the
    // umlauts and sharp s. A real { after a sharp s therefore needs a switch back to ASCII first,
    // while three umlauts in a row need a single switch. No switch back is sent merely because the
    // line ends. The LA100 needs none of this for Latin letters, as it takes them as single bytes
    // in the right half.
    std::string la50, la100, epson;  // the first line as sent
  } cases[] = {
      {"ASCII", "az{|}~#@", "az{|}~#@", "az{|}~#@", "az{|}~#@"},
      {"e acute", "caf\xC3\xA9", "caf\033(R{", "caf\xE9", std::string("caf\033R\1{", 7)},
      {"sharp s, then ASCII at a national position", "\xC3\x9F{",
       "\033(K~\033(B{", "\xDF{", std::string("\033R\2~\033R\0{", 8)},
      {"a national set kept while it serves", "\xC3\xA4\xC3\xB6\xC3\xBC", "\033(K{|}", "\xE4\xF6\xFC",
       std::string("\033R\2{|}", 6)},
      {"pound", "\xC2\xA3", "\033(A#", "\xA3", std::string("\033R\3#", 4)},
      {"e circumflex: the LA100's, else its letter", "\xC3\xAA", "e", "\xEA", "e"},
      {"oe ligature: DEC multinational has it", "\xC5\x93", "?", "\xF7", "?"},
      {"euro: no set has it", "\xE2\x82\xAC", "?", "?", "?"},
      {"typographic stand-ins", "\xE2\x80\x9Cq\xE2\x80\x9D \xE2\x80\x90 \xE2\x80\x98", "\"q\" - '",
       "\"q\" - '", "\"q\" - '"},
      {"a Latin-1 byte", "caf\xE9", "caf\033(R{", "caf\xE9", std::string("caf\033R\1{", 7)},
      {"a UTF-8 character cut short is Latin-1", "\xC3(", "A(", "\xC3(", "A("},
      {"controls and DEL shown, not sent", std::string("a\0b\033c\x7F", 6), "a?b?c?", "a?b?c?", "a?b?c?"},
      {"a C1 control", "\xC2\x85", "?", "?", "?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The order must match kPrinters, because p indexes both arrays.
    const std::string* expected[] = {&c.la50, &c.la100, &c.epson};
    for (int p = 0; p < 3; ++p) {
      const std::vector<std::string> lines = FirstPageLines(SettingsFor(kPrinters[p]), c.text);
      // A fatal check, since the next line reads lines[0].
      ASSERT_EQ(lines.size(), 1u) << p;
      EXPECT_EQ(lines[0], *expected[p]) << p;
    }
  }
}

TEST(TextStreamTest, ReplacedCharactersAreCounted) {
  printer_language::MemorySink sink;
  printer_language::TextStream stream(sink, SettingsFor(printer_language::PagePrinter::kLa50));
  const std::string text = "\xE2\x82\xAC \xE2\x80\x9C \xC3\xA9 x";  // euro, a quote, e acute
  ASSERT_TRUE(stream.Begin().Ok());
  ASSERT_TRUE(stream.Feed(reinterpret_cast<const uint8_t*>(text.data()), text.size()).Ok());
  ASSERT_TRUE(stream.Finish().Ok());
  // The euro became ? and the typographic quote became a plain one, which makes two. The e acute
  // is printed from a national set, so it does not count as replaced.
  EXPECT_EQ(stream.Replaced(), 2);
}

TEST(TextStreamTest, OverstrikesTabsAndLongLines) {
  // Exactly the default line: 80 columns, 8 inches at 10 characters an inch. One more character
  // must wrap or be cut.
  const std::string eighty(80, 'x');
  struct Case {
    const char* what;
    printer_language::LongLines long_lines;
    std::string text;
    // The DEC printers take all attributes in one sequence that starts with 0, so each change
    // states the full new state. The Epson switches bold and underline separately, with an on and
    // an off code for each. For the tab case, a stands in column 0 and b in column 8, then two
    // tabs lead through 16 to 24, so 15 blanks separate b and c. In the case of 78 letters and a
    // tab, the tab reaches column 80, so z opens a new line and the blanks before it are dropped.
    std::vector<std::string> dec, epson;
  } cases[] = {
      {"bold: struck twice",
       printer_language::LongLines::kWrap,
       "B\bBo\bo d",
       {"\033[0;1mBo\033[0m d"},
       {"\033EBo\033F d"}},
      {"underline: _ then the letter, or after it",
       printer_language::LongLines::kWrap,
       "_\bax\b_.",
       {"\033[0;4max\033[0m."},
       {"\033-1ax\033-0."}},
      {"bold and underlined",
       printer_language::LongLines::kWrap,
       "_\bq\bq",
       {"\033[0;1;4mq\033[0m"},
       {"\033E\033-1q\033F\033-0"}},
      {"another letter over one: the later",
       printer_language::LongLines::kWrap,
       "a\bb",
       {"b"},
       {"b"}},
      {"CR strikes the line again",
       printer_language::LongLines::kWrap,
       "ab\r__",
       {"\033[0;4mab\033[0m"},
       {"\033-1ab\033-0"}},
      {"tabs to multiples of 8",
       printer_language::LongLines::kWrap,
       "a\tb\t\tc",
       {"a       b               c"},
       {"a       b               c"}},
      {"trailing blanks dropped", printer_language::LongLines::kWrap, "a   \t", {"a"}, {"a"}},
      {"wrapped",
       printer_language::LongLines::kWrap,
       eighty + "yz",
       {eighty, "yz"},
       {eighty, "yz"}},
      {"exactly a line: no empty one after",
       printer_language::LongLines::kWrap,
       eighty + "\nz",
       {eighty, "z"},
       {eighty, "z"}},
      {"a tab past the end wraps the next character",
       printer_language::LongLines::kWrap,
       std::string(78, 'x') + "\tz",
       {std::string(78, 'x'), "z"},
       {std::string(78, 'x'), "z"}},
      {"SGR in the text: bold, underline, their ends",
       printer_language::LongLines::kWrap,
       "\033[1mB\033[22m \033[4mu\033[0m.",
       {"\033[0;1mB\033[0m \033[0;4mu\033[0m."},
       {"\033EB\033F \033-1u\033-0."}},
      {"SGR with several values, and none",
       printer_language::LongLines::kWrap,
       "\033[1;4mb\033[mn",
       {"\033[0;1;4mb\033[0mn"},
       {"\033E\033-1b\033F\033-0n"}},
      {"another escape shown, what follows it printed",
       printer_language::LongLines::kWrap,
       "\033[2Jx\033(0q\033[1",
       {"?[2Jx?(0q?[1"},
       {"?[2Jx?(0q?[1"}},
      {"cut", printer_language::LongLines::kCut, eighty + "yz\nn", {eighty, "n"}, {eighty, "n"}},
      {"cut, an overstrike at the end still counts",
       printer_language::LongLines::kCut,
       eighty + "\bq",
       {std::string(79, 'x') + "q"},
       {std::string(79, 'x') + "q"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // One DEC printer and the Epson are enough here, since the expected lines come in just these
    // two forms.
    for (printer_language::PagePrinter printer :
         {printer_language::PagePrinter::kLa50, printer_language::PagePrinter::kEpson}) {
      printer_language::TextSettings settings = SettingsFor(printer);
      settings.long_lines = c.long_lines;
      // Wrapping and cutting are visible in the number of lines as well as in their content, so
      // the whole vector is compared.
      EXPECT_EQ(FirstPageLines(settings, c.text),
                printer == printer_language::PagePrinter::kEpson ? c.epson : c.dec);
    }
  }
}

TEST(TextStreamTest, FormFeedsAndFullPagesMakeThePages) {
  const printer_language::TextSettings settings = SettingsFor(printer_language::PagePrinter::kLa50);
  // The number of lines is asked for, not written down, so that full stays exactly one page if the
  // margins change.
  const int lines = printer_language::TextPageOf(settings).text_lines;
  std::string full;
  for (int i = 0; i < lines; ++i) full += "l\n";
  struct Case {
    const char* what;
    std::string text;
    // A form feed ends the page that is open. After a full page it closes that same page and adds
    // none, but a second one makes a blank page. At the very start there is no page to end, so
    // nothing is printed for it.
    int pages;
  } cases[] = {
      {"one line", "a", 1},
      {"a form feed between", "a\fb", 2},
      {"a form feed at the end", "a\n\f", 1},
      {"two form feeds: an empty page between", "a\f\fb", 3},
      {"a form feed first prints no blank page", "\fa", 1},
      {"a full page", full, 1},
      {"a full page and its form feed", full + "\f", 1},
      {"a full page and one line", full + "x", 2},
      {"a full page, its form feed and a blank page", full + "\f\f", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    printer_language::MemorySink sink;
    printer_language::TextStream stream(sink, settings);
    ASSERT_TRUE(stream.Begin().Ok());
    ASSERT_TRUE(stream.Feed(reinterpret_cast<const uint8_t*>(c.text.data()), c.text.size()).Ok());
    ASSERT_TRUE(stream.Finish().Ok());
    EXPECT_EQ(stream.Pages(), c.pages);
    const std::string bytes(sink.Bytes().begin(), sink.Bytes().end());
    // Every page sets the form length at its top and ends with a form feed.
    size_t form_lengths = 0, feeds = 0;
    // 66 lines is the letter form at 6 lines an inch. Moving on by one after each find keeps the
    // search from returning the same match for ever.
    for (size_t at = 0; (at = bytes.find("\033[66t", at)) != std::string::npos; ++at) ++form_lengths;
    for (char b : bytes) feeds += b == '\f';
    // Blank pages are counted too: a, two form feeds and b must give three form lengths and three
    // form feeds.
    EXPECT_EQ(form_lengths, size_t(c.pages));
    EXPECT_EQ(feeds, size_t(c.pages));
  }
}

TEST(TextStreamTest, PageShapes) {
  struct Case {
    printer_language::Paper paper;
    int lpi;
    // The form is the paper's height times the lines an inch, rounded down: A4 is about 11.69
    // inches, so 93.5 lines at 8 an inch become 93. Two lines stay free at the top and two at the
    // bottom, as in 66 - 2 - 2 = 62.
    int form_lines, top_lines, text_lines;
    // The width used is 8 inches for all three papers, so 16.5 characters an inch give 132
    // columns.
    int columns[3];  // 10, 12, and 16.5 (DEC) or 17 (Epson) characters an inch
  } cases[] = {
      {printer_language::Paper::kLetter, 6, 66, 2, 62, {80, 96, 132}},
      {printer_language::Paper::kLetter, 8, 88, 2, 84, {80, 96, 132}},
      {printer_language::Paper::kA4, 6, 70, 2, 66, {80, 96, 132}},
      {printer_language::Paper::kA4, 8, 93, 2, 89, {80, 96, 132}},
      {printer_language::Paper::kLegal, 6, 84, 2, 80, {80, 96, 132}},
      {printer_language::Paper::kLegal, 8, 112, 2, 108, {80, 96, 132}},
  };
  for (const Case& c : cases) {
    for (printer_language::PagePrinter printer : kPrinters) {
      SCOPED_TRACE(::testing::Message() << printer_language::PaperSizeOf(c.paper).name << " "
                                        << c.lpi << " lpi, printer " << int(printer));
      printer_language::TextSettings settings = SettingsFor(printer);
      settings.paper = printer_language::PaperSizeOf(c.paper);
      settings.lines_per_inch = c.lpi;
      // The condensed pitch differs by printer: 17 belongs to the Epson and 16.5 to the DEC
      // printers.
      const printer_language::TextPitch condensed = printer == printer_language::PagePrinter::kEpson
                                                        ? printer_language::TextPitch::k17
                                                        : printer_language::TextPitch::k16_5;
      // Kept in the order of the columns array, since i indexes both.
      const printer_language::TextPitch pitches[] = {printer_language::TextPitch::k10,
                                                     printer_language::TextPitch::k12, condensed};
      for (int i = 0; i < 3; ++i) {
        settings.pitch = pitches[i];
        const printer_language::TextPage page = printer_language::TextPageOf(settings);
        EXPECT_EQ(page.form_lines, c.form_lines);
        EXPECT_EQ(page.top_lines, c.top_lines);
        EXPECT_EQ(page.text_lines, c.text_lines);
        // 17 an inch: 136 columns in 8 inches.
        const int columns =
            condensed == printer_language::TextPitch::k17 && i == 2 ? 136 : c.columns[i];
        EXPECT_EQ(page.columns, columns) << i;
      }
    }
  }
}

TEST(TextStreamTest, PitchesByPrinter) {
  for (printer_language::PagePrinter printer : kPrinters) {
    const bool dec = printer != printer_language::PagePrinter::kEpson;
    EXPECT_TRUE(printer_language::PrinterHasPitch(printer, printer_language::TextPitch::k10));
    EXPECT_TRUE(printer_language::PrinterHasPitch(printer, printer_language::TextPitch::k12));
    // The two condensed pitches exclude each other, so each printer has exactly three of the four
    // pitches tested.
    EXPECT_EQ(printer_language::PrinterHasPitch(printer, printer_language::TextPitch::k16_5), dec);
    EXPECT_EQ(printer_language::PrinterHasPitch(printer, printer_language::TextPitch::k17), !dec);
  }
  printer_language::TextPitch pitch;
  EXPECT_TRUE(printer_language::ParseTextPitch("16.5", pitch));
  // Pitches are given in tenths, which keeps 16.5 a whole number.
  EXPECT_EQ(printer_language::PitchTenths(pitch), 165);
  // A pitch must be named in full; 16 is not taken as short for 16.5.
  EXPECT_FALSE(printer_language::ParseTextPitch("16", pitch));
}

TEST(TextStreamTest, FedInPiecesAsWhole) {
  // The text gathers what a stream must remember between calls: UTF-8 characters of two, three and
  // four bytes, a lone Latin-1 byte that only the next byte tells apart, overstrikes, an SGR with
  // two values and an escape still unfinished at the end. The literal is split before the e of
  // Grüße because e is a hex digit and would be read as part of \x9F.
  const std::string text =
      "Gr\xC3\xBC\xC3\x9F" "e \xE2\x80\x9Cx\xE2\x80\x9D\tcaf\xE9\nB\bB_\bu\f\xF0\x9F\x98\x80.\033[1;4mx\033[0m\033(";
  for (printer_language::PagePrinter printer : kPrinters) {
    const std::string whole = Stream(SettingsFor(printer), text);
    // Every byte position is tried as the cut, both ends included, so the first or the second
    // piece is empty at the extremes and each multi-byte character is divided at each of its inner
    // bytes.
    for (size_t cut = 0; cut <= text.size(); ++cut) {
      printer_language::MemorySink sink;
      printer_language::TextStream stream(sink, SettingsFor(printer));
      ASSERT_TRUE(stream.Begin().Ok());
      ASSERT_TRUE(stream.Feed(reinterpret_cast<const uint8_t*>(text.data()), cut).Ok());
      ASSERT_TRUE(stream.Feed(reinterpret_cast<const uint8_t*>(text.data()) + cut, text.size() - cut).Ok());
      ASSERT_TRUE(stream.Finish().Ok());
      // The pieces must give the same bytes as a single Feed, page breaks and replaced characters
      // included.
      EXPECT_EQ(std::string(sink.Bytes().begin(), sink.Bytes().end()), whole) << cut;
    }
  }
}

// A sink that fails every write after the first `good` ones.
class FailingSink final : public printer_language::ByteSink {
 public:
  explicit FailingSink(int good) : good_(good) {}
  platform::Status Write(const uint8_t*, size_t) override {
    // The count drops on every call, so with good at 2 the first two writes succeed and all later
    // ones fail.
    if (good_-- > 0) return {};
    return platform::Status(ENOSPC, "no space");
  }

 private:
  int good_;
};

TEST(TextStreamTest, AFailedWriteIsReturned) {
  // Moving the failure along by one write each time reaches different points of the job. Each
  // round must fail, so the whole job has to make at least four writes.
  for (int good = 0; good < 4; ++good) {
    FailingSink sink(good);
    printer_language::TextStream stream(sink, SettingsFor(printer_language::PagePrinter::kLa50));
    const std::string text = "one\ntwo\n";
    platform::Status status = stream.Begin();
    // Each step runs only if the one before succeeded, so the first error is kept in status and
    // not overwritten by a later call.
    if (status.Ok()) status = stream.Feed(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    if (status.Ok()) status = stream.Finish();
    EXPECT_EQ(status.error, ENOSPC) << good;
  }
}

}  // namespace
}  // namespace pixspool::testing
