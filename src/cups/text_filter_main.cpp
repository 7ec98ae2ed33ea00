// texttopixprint, the CUPS filter of PIXSPOOL's printers for text: plain text printed in the
// printer's own characters, on the job's paper, at the pitch and line spacing asked.
//
//   texttopixprint job-id user title copies options [file]
//
// The text is the file, or standard input; the stream goes to standard output as it is made,
// once for each copy of a file (from standard input the filters before it have made the copies).
// A job cancelled (SIGTERM) ends the text it has read with the printer reset. ERROR:, INFO: and
// PAGE: lines go to standard error. Status 0 when the whole stream was written.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "cups/filter_job.h"
#include "cups/job_settings.h"
#include "platform/top_failure.h"
#include "printer_language/system_paper.h"
#include "printer_language/text_stream.h"

namespace {

using namespace pixspool;
using pixspool::cups::ReportError;

// The text read a piece at a time, so that a cancel ends the stream soon after.
constexpr size_t kPiece = 4096;

int Filter(int argc, char** argv) {
  if (argc != 6 && argc != 7)
    return ReportError("usage: texttopixprint job-id user title copies options [file]");
  long copies = 1;
  if (platform::Status parsed = cups::ParseCopies(argv[4], copies); !parsed.Ok()) return ReportError(parsed.cause);
  if (argc == 6) copies = 1;
  std::string ppd;
  if (platform::Status read = cups::ReadJobPpd(ppd); !read.Ok()) return ReportError(read.cause);
  printer_language::TextSettings settings;
  const printer_language::Paper system_paper = printer_language::ProcessSystemPaper();
  if (platform::Status set = cups::JobTextSettings(ppd, argv[5], system_paper, settings); !set.Ok())
    return ReportError(set.cause);

  printer_language::DescriptorSink out(STDOUT_FILENO);  // the stream, written as it is read
  std::vector<uint8_t> piece(kPiece);
  int pages = 0;
  long replaced = 0;
  std::fprintf(stderr, "INFO: Printing the text\n");
  for (long copy = 0; copy < copies && !cups::CancelAsked(); ++copy) {
    std::FILE* in = argc == 7 ? std::fopen(argv[6], "rb") : stdin;
    if (in == nullptr) return ReportError(std::string("text ") + argv[6] + ": " + std::strerror(errno));
    printer_language::TextStream text(out, settings);
    platform::Status written = text.Begin();
    while (written.Ok() && !cups::CancelAsked()) {
      const size_t got = std::fread(piece.data(), 1, piece.size(), in);
      if (got > 0) written = text.Feed(piece.data(), got);
      if (got < piece.size()) break;
    }
    // A read the cancel interrupted is no failure.
    const bool read_failed = written.Ok() && std::ferror(in) && !cups::CancelAsked();
    const int read_error = errno;
    if (in != stdin) std::fclose(in);
    // A text cut short by a read error still ends with the printer reset.
    if (written.Ok()) written = text.Finish();
    if (written.Ok()) written = out.Flush();
    if (!written.Ok()) return ReportError("cannot write the printer stream: " + written.cause);
    if (read_failed) return ReportError(std::string("cannot read the text: ") + std::strerror(read_error));
    for (int page = 0; page < text.Pages(); ++page) std::fprintf(stderr, "PAGE: %d 1\n", ++pages);
    replaced = text.Replaced();
  }
  if (cups::CancelAsked()) std::fprintf(stderr, "INFO: Cancelled; the text ended with the printer reset\n");
  if (replaced > 0)
    std::fprintf(stderr, "INFO: %ld characters the printer does not have printed as stand-ins or '?'\n",
                 replaced);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  cups::SetUpFilterProcess(/*note_cancel=*/true);
  platform::EndOutOfMemoryOnTerminate("ERROR: ", 1);
  try {
    return Filter(argc, argv);
  } catch (...) {
    return cups::ReportCurrentException();
  }
}
