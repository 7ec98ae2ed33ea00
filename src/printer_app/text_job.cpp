// Text jobs through the text stream, a piece of the file at a time.
#include "printer_app/text_job.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "printer_app/job_device.h"
#include "printer_language/text_stream.h"

namespace pixspool::printer_app {
// Prints the job's text file by feeding it in pieces to a text stream that writes to the device
// through one sink shared by all copies. Each copy rewinds the file and gets a new stream. A
// failure clears ok, which ends the loops, while a cancel or server stop is checked before every
// piece.
bool PrintText(pappl_job_t* job, pappl_device_t* device, void* data) {
  (void)data;
  JobInputs inputs;
  if (!OpenJobInputs(job, 1, "text", inputs)) return false;
  const PrinterModel* model = inputs.model;
  const RasterSettings* settings = inputs.settings;
  pappl_pr_options_t* options = inputs.options.get();
  std::FILE* in = inputs.file.get();
  printer_language::TextSettings text_settings;
  text_settings.printer = model->printer;
  if (options->media.size_width > 0 && options->media.size_length > 0)
  {
    text_settings.paper =
        printer_language::PaperSizeOfMedia(options->media.size_width, options->media.size_length);
    text_settings.paper.name = "job";
  }
  DeviceTurn turn(job, *settings);
  if (turn.Second()) return true;
  if (ServerStops()) return EndedByStop(job);
  DeviceSink sink(job, device, *settings);
  std::vector<uint8_t> piece(1 << 16);
  bool ok = true;
  int pages = 0;
  for (int copy = 0; ok && copy < options->copies && !papplJobIsCanceled(job) && !ServerStops();
       ++copy) {
    std::rewind(in);
    printer_language::TextStream text(sink, text_settings);
    ok = text.Begin().Ok();
    while (ok && !papplJobIsCanceled(job) && !ServerStops()) {
      const size_t got = std::fread(piece.data(), 1, piece.size(), in);
      if (got > 0) ok = text.Feed(piece.data(), got).Ok();
      // A short read means the end or an error, told apart below. A file of 150000 bytes comes as
      // 65536, 65536 and 18928.
      if (got < piece.size()) break;
    }
    if (ok && std::ferror(in)) {
      papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "Unable to read the job's text: %s", std::strerror(errno));
      text.Finish();
      ok = false;
      break;
    }
    // After a cancel ok is still true, so the stream is finished here too; after a failed write it
    // is skipped.
    ok = ok && text.Finish().Ok();
    // The page count is known only once a copy is laid out: 3 pages in 2 copies make 6
    // impressions.
    if (ok && copy == 0) papplJobSetImpressions(job, text.Pages() * options->copies);
    pages += text.Pages();
    if (ok) papplJobSetImpressionsCompleted(job, text.Pages());
  }
  // Finish stands first so that the sink is finished even when ok is already false.
  ok = sink.Finish().Ok() && ok;
  if (ServerStops() && !papplJobIsCanceled(job)) return EndedByStop(job);
  if (ok) papplLogJob(job, PAPPL_LOGLEVEL_INFO, "Printed %d pages of text.", pages);
  return ok;
}

}  // namespace pixspool::printer_app
