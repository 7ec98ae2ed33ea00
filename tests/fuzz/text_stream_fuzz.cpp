// Fuzz target of the text stream and its render: any text under any settings makes the same
// stream whole and in two pieces, of bounded length, sending no control character but its own
// (ESC, CR, LF, FF, SI); rendered back it has as many pages as it ended, each the printer's line
// wide; and any bytes rendered as a text stream give pages within the printer's line.
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "pixprint/render_text.h"
#include "printer_language/text_stream.h"

namespace {

using namespace pixspool;

std::string Stream(const printer_language::TextSettings& settings, const uint8_t* data, size_t size,
                   size_t cut, int& pages) {
  printer_language::MemorySink sink;
  printer_language::TextStream text(sink, settings);
  FUZZ_CHECK(text.Begin().Ok(), "memory takes the set-up");
  FUZZ_CHECK(text.Feed(data, cut).Ok(), "memory takes the first piece");
  FUZZ_CHECK(text.Feed(data + cut, size - cut).Ok(), "memory takes the rest");
  FUZZ_CHECK(text.Finish().Ok(), "memory takes the end");
  pages = text.Pages();
  return std::string(sink.Bytes().begin(), sink.Bytes().end());
}

// Renders `bytes` as a text stream of `printer`; the pages it ends.
int RenderedPages(printer_language::PagePrinter printer, const uint8_t* bytes, size_t size) {
  int pages = 0;
  pixprint::TextDecoder decoder(printer, [&](const pixprint::DotCanvas& page) {
    FUZZ_CHECK(page.Width() <= printer_language::LineDots(printer),
               "a page within the printer's line");
    FUZZ_CHECK(page.Height() <= 1000 * 72 / 2, "a page within the longest form");
    ++pages;
    return platform::Status();
  });
  FUZZ_CHECK(decoder.Feed(bytes, size).Ok(), "the render takes any bytes");
  FUZZ_CHECK(decoder.Finish().Ok(), "the render ends");
  return pages;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // The first byte chooses the settings, the second where the text is cut in two.
  const uint8_t choice = data[0];
  printer_language::TextSettings settings;
  constexpr printer_language::PagePrinter kPrinters[] = {printer_language::PagePrinter::kLa50,
                                                         printer_language::PagePrinter::kLa100,
                                                         printer_language::PagePrinter::kEpson};
  settings.printer = kPrinters[choice % 3];
  settings.pitch = (choice >> 2) % 3 == 0   ? printer_language::TextPitch::k10
                   : (choice >> 2) % 3 == 1 ? printer_language::TextPitch::k12
                   : settings.printer == printer_language::PagePrinter::kEpson
                       ? printer_language::TextPitch::k17
                       : printer_language::TextPitch::k16_5;
  settings.lines_per_inch = choice & 0x10 ? 8 : 6;
  settings.long_lines =
      choice & 0x20 ? printer_language::LongLines::kCut : printer_language::LongLines::kWrap;
  settings.paper =
      printer_language::PaperSizeOf(choice & 0x40   ? printer_language::Paper::kA4
                                    : choice & 0x80 ? printer_language::Paper::kLegal
                                                    : printer_language::Paper::kLetter);
  const uint8_t* text = data + 2;
  const size_t length = size - 2;
  const size_t cut = length == 0 ? 0 : data[1] % (length + 1);

  int pages = 0, pieces_pages = 0;
  const std::string whole = Stream(settings, text, length, length, pages);
  const std::string pieces = Stream(settings, text, length, cut, pieces_pages);
  FUZZ_CHECK(whole == pieces, "the same stream whole and in pieces");
  FUZZ_CHECK(pages == pieces_pages, "the same pages whole and in pieces");
  // A byte of text makes at most a line's end, a page's end and the next page's start.
  FUZZ_CHECK(whole.size() <= 64 * length + 64, "the stream's length bounded by the text's");
  const bool epson = settings.printer == printer_language::PagePrinter::kEpson;
  for (size_t i = 0; i < whole.size(); ++i) {
    const unsigned char b = static_cast<unsigned char>(whole[i]);
    // Epson's ESC R n, ESC C n, ESC 3 n and ESC - n take a byte of any value.
    if (epson && b == 0x1B && i + 2 < whole.size() && std::string("RC3-").find(whole[i + 1]) != std::string::npos) {
      i += 2;
      continue;
    }
    FUZZ_CHECK(b >= 0x20 || b == 0x1B || b == '\r' || b == '\n' || b == '\f' || (epson && b == 0x0F),
               "no control character but the stream's own");
  }
  FUZZ_CHECK(RenderedPages(settings.printer, reinterpret_cast<const uint8_t*>(whole.data()), whole.size()) == pages,
             "rendered back, the pages it ended");
  // Any bytes as a text stream.
  RenderedPages(settings.printer, data, size);
  return 0;
}
