// imagetopixprint, the CUPS filter of PIXSPOOL's printers: a PNG or PNM picture to the printer
// stream of the queue's PPD, by pixprint's conversion.
//
//   imagetopixprint job-id user title copies options [file]
//
// The picture is the file, or standard input; the stream goes to standard output, once for each
// copy; ERROR:, INFO: and PAGE: lines go to standard error for the scheduler. Status 0 when the
// whole stream was written, 1 otherwise.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "conversion/convert.h"
#include "cups/filter_job.h"
#include "cups/job_settings.h"
#include "platform/top_failure.h"
#include "printer_language/system_paper.h"

namespace {

using pixspool::printer_language::MemorySink;
using pixspool::conversion::ConvertEnd;
using pixspool::conversion::ConvertPicture;
using pixspool::conversion::ConvertResult;
using pixspool::conversion::ConvertSettings;

using pixspool::cups::ReportError;

int Filter(int argc, char** argv) {
  if (argc != 6 && argc != 7)
    return ReportError("usage: imagetopixprint job-id user title copies options [file]");
  long copies = 1;
  if (pixspool::platform::Status parsed = pixspool::cups::ParseCopies(argv[4], copies); !parsed.Ok())
    return ReportError(parsed.cause);
  std::string ppd;
  if (pixspool::platform::Status read = pixspool::cups::ReadJobPpd(ppd); !read.Ok()) return ReportError(read.cause);
  ConvertSettings settings;
  const pixspool::printer_language::Paper system_paper =
      pixspool::printer_language::ProcessSystemPaper();
  if (pixspool::platform::Status set = pixspool::cups::JobSettings(ppd, argv[5], system_paper, settings); !set.Ok())
    return ReportError(set.cause);

  std::FILE* in = stdin;
  const std::string name = argc == 7 ? argv[6] : "standard input";
  if (argc == 7 && (in = std::fopen(argv[6], "rb")) == nullptr)
    return ReportError("picture " + name + ": " + std::strerror(errno));
  std::fprintf(stderr, "INFO: Converting the picture\n");
  MemorySink stream;
  ConvertResult result;
  if (settings.page) {
    // PixSize=page: the picture fitted to the job's paper at the printer's own dots.
    pixspool::printer_language::PageStream pages(
        stream, pixspool::printer_language::PagePrinterOf(settings.plan.protocol));
    pages.BeginStream();
    result = pixspool::conversion::ConvertPage(in, settings, pages);
    pages.EndStream();
  } else {
    result = ConvertPicture(in, settings, stream);
  }
  if (in != stdin) std::fclose(in);
  if (result.end != ConvertEnd::kDone) return ReportError("picture " + name + ": " + result.status.cause);

  std::fprintf(stderr, "INFO: Printing\n");
  for (long copy = 0; copy < copies; ++copy) {
    if (pixspool::platform::Status written =
            pixspool::cups::WriteStream(stream.Bytes().data(), stream.Bytes().size());
        !written.Ok())
      return ReportError("cannot write the printer stream: " + written.cause);
  }
  std::fprintf(stderr, "PAGE: 1 %ld\n", copies);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  pixspool::cups::SetUpFilterProcess(/*note_cancel=*/false);
  pixspool::platform::EndOutOfMemoryOnTerminate("ERROR: ", 1);
  try {
    return Filter(argc, argv);
  } catch (...) {
    return pixspool::cups::ReportCurrentException();
  }
}
