// The page path in-process: one Letter page of 8-bit grey CUPS raster at the printer's dot grid,
// as CUPS's rasteriser hands it to rastertopixprint, to the page stream, halftoning included; the
// stream's bytes counted.
#include <benchmark/benchmark.h>

#include <string>

#include "cups/raster_pages.h"
#include "printer_language/byte_sink.h"
#include "printer_language/page_stream.h"
#include "support/raster_files.h"

namespace {

using namespace pixspool;

// Counts the stream's bytes.
class CountingSink final : public printer_language::ByteSink {
 public:
  pixspool::platform::Status Write(const uint8_t*, size_t count) override {
    bytes += count;
    return {};
  }
  // Adds up over all iterations; LetterPage divides by their number.
  size_t bytes = 0;
};

// Never asks for a stop, so the page is printed to its end.
class NoStop final : public cups::RasterObserver {
 public:
  bool StopRequested() override { return false; }
  void PageDone(int) override {}
};

void LetterPage(benchmark::State& state, printer_language::PagePrinter printer, unsigned across,
                picture::Halftone halftone, unsigned bits = 8, bool text_only = false) {
  testing::RasterPage page = testing::DocumentPage(across);
  if (text_only) {
    // The page's lines of "text" alone, black on white, as a page of a text document is.
    const auto document = page.light;
    page.light = [document, across](unsigned x, unsigned y) { return y / 72.0 > 5 ? document(x, y) : 255; };
  }
  page.bits = bits;
  page.space = bits == 1 ? CUPS_CSPACE_K : CUPS_CSPACE_W;
  const std::string raster = testing::RasterBytes({page});
  CountingSink sink;
  NoStop observer;
  for (auto _ : state) {
    testing::RasterReader reader{&raster};
    cups_raster_t* in = cupsRasterOpenIO(testing::RasterReader::Read, &reader, CUPS_RASTER_READ);
    printer_language::PageStream pages(sink, printer);
    pages.BeginStream();
    const cups::RasterResult result = cups::PrintRasterPages(in, printer, halftone, pages, observer);
    pages.EndStream();
    cupsRasterClose(in);
    if (result.pages != 1) state.SkipWithError("the page was not printed");
  }
  state.counters["stream_bytes"] = static_cast<double>(sink.bytes) / state.iterations();
}

void BM_LetterRasterLa50FloydSteinberg(benchmark::State& state) {
  LetterPage(state, printer_language::PagePrinter::kLa50, 144, picture::Halftone::kFloydSteinberg);
}
void BM_LetterRasterEpsonFloydSteinberg(benchmark::State& state) {
  LetterPage(state, printer_language::PagePrinter::kEpson, 120, picture::Halftone::kFloydSteinberg);
}
void BM_LetterRasterLa100FloydSteinberg(benchmark::State& state) {
  LetterPage(state, printer_language::PagePrinter::kLa100, 180, picture::Halftone::kFloydSteinberg);
}
void BM_LetterRasterLa50Ordered(benchmark::State& state) {
  LetterPage(state, printer_language::PagePrinter::kLa50, 144, picture::Halftone::kOrdered);
}
// A page already halftoned by the rasteriser: 1-bit black, as for CUPS's own Epson driver.
void BM_LetterRasterEpsonOneBit(benchmark::State& state) {
  LetterPage(state, printer_language::PagePrinter::kEpson, 120, picture::Halftone::kFloydSteinberg,
             1);
}
// A page of text alone, black and white in 8-bit grey: rows no error reaches, as most of a document's.
void BM_LetterTextEpsonFloydSteinberg(benchmark::State& state) {
  LetterPage(state, printer_language::PagePrinter::kEpson, 120, picture::Halftone::kFloydSteinberg,
             8, true);
}
BENCHMARK(BM_LetterRasterLa50FloydSteinberg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LetterTextEpsonFloydSteinberg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LetterRasterEpsonFloydSteinberg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LetterRasterLa100FloydSteinberg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LetterRasterLa50Ordered)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LetterRasterEpsonOneBit)->Unit(benchmark::kMillisecond);

}  // namespace
