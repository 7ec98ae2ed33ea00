// One LA50 Letter page (a document's: a grey photo and lines of text) written through the serial
// line, XON/XOFF on, to the pseudo-terminal printer at a simulated 9600 baud: the page's bytes,
// the time until the printer has printed its last byte, and the bytes that overran its buffer.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "cups/raster_pages.h"
#include "platform/serial_line.h"
#include "printer_language/byte_sink.h"
#include "printer_language/page_stream.h"
#include "support/pty_printer.h"
#include "support/raster_files.h"

namespace {

using namespace pixspool;

class NoStop final : public cups::RasterObserver {
 public:
  bool StopRequested() override { return false; }
  void PageDone(int) override {}
};

// The LA50's stream of one document page, as rastertopixprint makes it.
std::string La50Page() {
  const std::string raster = testing::RasterBytes({testing::DocumentPage(144)});
  printer_language::MemorySink sink;
  NoStop observer;
  testing::RasterReader reader{&raster};
  cups_raster_t* in = cupsRasterOpenIO(testing::RasterReader::Read, &reader, CUPS_RASTER_READ);
  printer_language::PageStream pages(sink, printer_language::PagePrinter::kLa50);
  pages.BeginStream();
  cups::PrintRasterPages(in, printer_language::PagePrinter::kLa50,
                         picture::Halftone::kFloydSteinberg, pages, observer);
  pages.EndStream();
  cupsRasterClose(in);
  return std::string(sink.Bytes().begin(), sink.Bytes().end());
}

void SerialPage(benchmark::State& state) {
  const long baud = state.range(0);
  const std::string page = La50Page();
  size_t overrun = 0;
  for (auto _ : state) {
    testing::PtyPrinter printer(baud);
    platform::SerialSettings settings;
    settings.path = printer.LinePath();
    int fd = -1;
    if (!platform::OpenSerialLine(settings, fd).Ok()) {
      state.SkipWithError("the printer's line does not open");
      break;
    }
    const platform::Status written = platform::WriteToSerialLine(
        fd, settings.flow, reinterpret_cast<const uint8_t*>(page.data()), page.size());
    close(fd);
    // The time is the printer's: until it has printed the last byte.
    const int seconds = static_cast<int>(page.size() * 10 / baud) + 30;
    if (!written.Ok() || !printer.WaitForBytes(page.size(), seconds)) {
      state.SkipWithError("the page did not arrive");
      break;
    }
    overrun += printer.Overrun();
  }
  state.counters["page_bytes"] = static_cast<double>(page.size());
  state.counters["overrun_bytes"] = static_cast<double>(overrun);
}

}  // namespace

// A page at 9600 baud takes the better part of a minute: one round.
BENCHMARK(SerialPage)->Arg(9600)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
