// rastertopixprint, the CUPS filter of PIXSPOOL's printers for documents: CUPS raster pages (from
// CUPS's rasterisers: PDF, PostScript, text, photos) to the queue's page stream.
//
//   rastertopixprint job-id user title copies options [file]
//
// The raster is the file, or standard input; the stream goes to standard output. Given the job's
// file (no filter before this one), it prints `copies` collated copies by reading the file again;
// from standard input the filters before it have made the copies. A job cancelled (SIGTERM) stops
// at a band boundary with the stream ended. ERROR:, INFO: and PAGE: lines go to standard error.
// Status 0 when the whole stream was written (or the job was cancelled), 1 otherwise.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "cups/filter_job.h"
#include "cups/job_settings.h"
#include "cups/raster_pages.h"
#include "platform/top_failure.h"
#include "printer_language/page_stream.h"

namespace {

using namespace pixspool;
using pixspool::cups::ReportError;

// A page is counted once it is sent; a page that cannot be sent stops the job.
class JobObserver final : public cups::RasterObserver {
 public:
  explicit JobObserver(printer_language::DescriptorSink& out) : out_(out) {}
  bool StopRequested() override { return cups::CancelAsked() || !write_failure_.Ok(); }
  void PageDone(int) override {
    write_failure_ = out_.Flush();
    if (write_failure_.Ok()) std::fprintf(stderr, "PAGE: %d 1\n", ++pages_);
  }
  /// Success, or the failure of the write that stopped the job.
  const platform::Status& WriteFailure() const { return write_failure_; }

 private:
  printer_language::DescriptorSink& out_;
  int pages_ = 0;
  platform::Status write_failure_;
};

int Filter(int argc, char** argv) {
  if (argc != 6 && argc != 7)
    return ReportError("usage: rastertopixprint job-id user title copies options [file]");
  long copies = 1;
  if (platform::Status parsed = cups::ParseCopies(argv[4], copies); !parsed.Ok())
    return ReportError(parsed.cause);
  std::string ppd;
  if (platform::Status read = cups::ReadJobPpd(ppd); !read.Ok()) return ReportError(read.cause);
  cups::PageSettings settings;
  if (platform::Status set = cups::JobPageSettings(ppd, argv[5], settings); !set.Ok())
    return ReportError(set.cause);
  const printer_language::PagePrinter printer = settings.printer;
  const picture::Halftone halftone = settings.halftone;
  if (argc == 6) copies = 1;  // the filters before this one made them

  printer_language::DescriptorSink out(STDOUT_FILENO);  // the stream, written as it is made
  printer_language::PageStream pages(out, printer);
  JobObserver observer(out);
  if (platform::Status begun = pages.BeginStream(); !begun.Ok())
    return ReportError("cannot write the printer stream: " + begun.cause);
  std::fprintf(stderr, "INFO: Printing\n");
  int printed = 0;
  for (long copy = 0; copy < copies && !observer.StopRequested(); ++copy) {
    const int fd = argc == 7 ? open(argv[6], O_RDONLY | O_CLOEXEC) : STDIN_FILENO;
    if (fd < 0) return ReportError(std::string("raster ") + argv[6] + ": " + std::strerror(errno));
    cups::RasterResult result;
    {
      cups::RasterFile raster(fd);
      if (raster.Raster() == nullptr) {
        if (fd != STDIN_FILENO) close(fd);
        return ReportError("cannot read the CUPS raster");
      }
      result = cups::PrintRasterPages(raster.Raster(), printer, halftone, pages, observer);
    }
    if (fd != STDIN_FILENO) close(fd);
    printed += result.pages;
    switch (result.end) {
      case cups::RasterEnd::kDone:
      case cups::RasterEnd::kStopped:
        break;
      case cups::RasterEnd::kRefused:
        pages.EndStream();
        out.Flush();
        return ReportError(result.status.cause);
      case cups::RasterEnd::kWriteFailed:
        return ReportError("cannot write the printer stream: " + result.status.cause);
    }
  }
  platform::Status failed = observer.WriteFailure();
  if (failed.Ok()) failed = pages.EndStream();
  if (failed.Ok()) failed = out.Flush();
  if (!failed.Ok()) return ReportError("cannot write the printer stream: " + failed.cause);
  if (cups::CancelAsked()) {
    std::fprintf(stderr, "INFO: Cancelled; the stream ended after the last band\n");
    return 0;
  }
  if (printed == 0) return ReportError("the raster holds no page");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  cups::SetUpFilterProcess(/*note_cancel=*/true);
  pixspool::platform::EndOutOfMemoryOnTerminate("ERROR: ", 1);
  try {
    return Filter(argc, argv);
  } catch (...) {
    return cups::ReportCurrentException();
  }
}
