// Fuzz target of the raster filter's reading: a choice byte (the printer and the halftone), then a
// CUPS raster stream read by libcups's reader. Properties: every page begun is ended, so the
// stream ends in text mode; its pages are as many as its form feeds, and decode within the
// printable area; the same input gives the same stream again.
#include <algorithm>
#include <string>

#include "cups/raster_pages.h"
#include "fuzz/fuzz_check.h"
#include "pixprint/stream_decoder.h"
#include "printer_language/byte_sink.h"
#include "printer_language/page_stream.h"
#include "support/page_split.h"
#include "support/raster_files.h"
#include "support/status_answer.h"

namespace {

using namespace pixspool;
namespace support = pixspool::testing;

// Never asks for a stop and ignores finished pages, so how far a run gets depends on the raster
// and the settings alone.
class NoStop final : public cups::RasterObserver {
 public:
  bool StopRequested() override { return false; }
  void PageDone(int) override {}
};

struct Printed {
  cups::RasterResult result;
  std::string stream;
};

Printed Print(const std::string& raster, printer_language::PagePrinter printer,
              picture::Halftone halftone) {
  support::RasterReader reader{&raster};
  cups_raster_t* in = cupsRasterOpenIO(support::RasterReader::Read, &reader, CUPS_RASTER_READ);
  printer_language::MemorySink sink;
  printer_language::PageStream pages(sink, printer);
  pages.BeginStream();
  NoStop observer;
  Printed printed;
  if (in != nullptr) {
    printed.result = cups::PrintRasterPages(in, printer, halftone, pages, observer);
    cupsRasterClose(in);
  }
  pages.EndStream();
  printed.stream.assign(sink.Bytes().begin(), sink.Bytes().end());
  return printed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const printer_language::PagePrinter printer =
      static_cast<printer_language::PagePrinter>(data[0] % 3);
  const auto halftone = static_cast<picture::Halftone>((data[0] / 3) % 3);
  const std::string raster(reinterpret_cast<const char*>(data + 1), size - 1);
  const Printed printed = Print(raster, printer, halftone);
  FUZZ_CHECK(printed.result.end != cups::RasterEnd::kWriteFailed, "memory never fails a write");
  const bool sixel = printer != printer_language::PagePrinter::kEpson;
  const std::string& stream = printed.stream;
  const std::vector<std::string> pages = support::SplitPages(stream, sixel);
  FUZZ_CHECK(stream.empty() || stream == "\x1b@\x1bP" || stream.back() == '\f', "the stream ends with a page's form feed");
  FUZZ_CHECK(static_cast<int>(pages.size()) >= printed.result.pages, "a page for every page printed");
  if (sixel) {
    size_t begins = 0, ends = 0;
    // ESC P q, or the LA100's ESC P 4 q.
    const std::string introducer =
        printer == printer_language::PagePrinter::kLa100 ? "\x1bP4q" : "\x1bPq";
    for (size_t at = stream.find(introducer); at != std::string::npos; at = stream.find(introducer, at + 1)) ++begins;
    for (size_t at = stream.find("\x1b\\"); at != std::string::npos; at = stream.find("\x1b\\", at + 1)) ++ends;
    FUZZ_CHECK(begins == ends && begins == pages.size(), "every Sixel page begun is ended");
  }
  const printer_language::PrintableArea letter_width =
      printer_language::PrintableAreaOf(printer, printer_language::Paper::kLetter);
  for (const std::string& page : pages) {
    pixprint::DotPage dots;
    std::string error;
    const auto* bytes = reinterpret_cast<const uint8_t*>(page.data());
    const bool decoded = pixspool::testing::Answer(sixel ? pixprint::DecodeSixel(bytes, page.size(), dots)
                                                     : pixprint::DecodeEpson(bytes, page.size(), dots),
                                               error);
    FUZZ_CHECK(decoded, "each page decodes");
    FUZZ_CHECK(dots.width <= std::max(letter_width.width, printer_language::LineDots(printer)),
               "within the printer's line");
    // The last band completed blank: six rows (Sixel) or eight (an Epson pass).
    FUZZ_CHECK(dots.height <= static_cast<int>(cups::kMaxRasterHeight) + 8, "within the longest page");
  }
  FUZZ_CHECK(Print(raster, printer, halftone).stream == stream, "the same raster prints the same again");
  return 0;
}
