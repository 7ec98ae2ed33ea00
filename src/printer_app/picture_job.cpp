// Picture jobs through the readers and the page fit, and printer streams passed through.
#include "printer_app/picture_job.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "conversion/page_rows.h"
#include "picture/page_fit.h"
#include "picture/picture_reader.h"
#include "printer_app/job_device.h"
#include "printer_language/page_stream.h"

namespace pixspool::printer_app {
// The inputs and layout are settled before the turn is taken, so a job that cannot be opened fails
// without waiting for the device.
bool PrintPicture(pappl_job_t* job, pappl_device_t* device, void* data) {
  (void)data;
  JobInputs inputs;
  if (!OpenJobInputs(job, 1, "picture", inputs)) return false;
  const PrinterModel* model = inputs.model;
  const RasterSettings* settings = inputs.settings;
  pappl_pr_options_t* options = inputs.options.get();
  std::FILE* in = inputs.file.get();
  const printer_language::PrintableArea area = AreaOf(*options, model->printer);
  const printer_language::DotGrid grid = printer_language::PrinterGrid(model->printer);
  // The last value is a dot's height over its width: on a 144 x 72 grid it is 2.0, so a square
  // picture needs twice as many dots across as down.
  const picture::PageFrame frame{area.width, area.height, double(grid.across) / grid.down};
  const picture::Fit fit =
      options->print_scaling == PAPPL_SCALING_FILL ? picture::Fit::kFill : picture::Fit::kFit;
  // Declared before the sink, so destroyed after it: the device stays this job's until the sink
  // and its stall watch are gone.
  DeviceTurn turn(job, *settings);
  // True, because the first thread prints the job and false would have PAPPL end it aborted.
  if (turn.Second()) return true;
  if (ServerStops()) return EndedByStop(job);
  DeviceSink sink(job, device, *settings);
  printer_language::PageStream pages(sink, model->printer);
  papplJobSetImpressions(job, options->copies);
  bool ok = pages.BeginStream().Ok();
  for (int copy = 0; ok && copy < options->copies && !papplJobIsCanceled(job) && !ServerStops();
       ++copy) {
    // Reading a copy uses the file up, so each copy starts again at its first byte.
    std::rewind(in);
    conversion::PageRowsToStream rows(pages, PaperLengthPoints(*options),
                                      [job] { return papplJobIsCanceled(job) || ServerStops(); });
    auto fitter = std::make_unique<picture::PageFit>(
        frame, fit, HalftoneFor(options->print_quality), /*negative=*/false, rows);
    const platform::Status read = picture::ReadPictureRows(in, *fitter);
    // A page begun is ended even when the picture broke off or the job was cancelled, but not
    // after a failed write.
    if (pages.PageOpen() && !rows.write_failed()) ok = pages.EndPage().Ok();
    if (!read.Ok() && !rows.canceled()) {
      papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "Unable to print the picture: %s", read.cause.c_str());
      ok = false;
    }
    // PAPPL adds this to the count: three copies printed make 3.
    if (ok && !rows.canceled()) papplJobSetImpressionsCompleted(job, 1);
  }
  ok = ok && pages.EndStream().Ok();
  // Finish stands first so that it runs even when printing has already failed.
  ok = sink.Finish().Ok() && ok;
  if (ServerStops() && !papplJobIsCanceled(job)) return EndedByStop(job);
  return ok;
}

bool PrintStream(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device) {
  (void)options;
  const PrinterModel* model = nullptr;
  const RasterSettings* settings = nullptr;
  if (!JobPrinter(job, model, settings)) return false;
  const int fd = open(papplJobGetFilename(job), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "Unable to open the job's stream: %s",
                std::strerror(errno));
    return false;
  }
  DeviceTurn turn(job, *settings);
  // The descriptor has no owner to close it on this early return; a second thread then returns
  // true, a stopped job false.
  if (turn.Second() || ServerStops()) {
    close(fd);
    return turn.Second() || EndedByStop(job);
  }
  DeviceSink sink(job, device, *settings);
  // The stream's pages are not counted: whatever its length, it is one impression.
  papplJobSetImpressions(job, 1);
  uint8_t chunk[65536];
  ssize_t n;
  bool ok = true;
  // The printer's own stream cannot be ended well in its middle: the server's stop cuts it.
  while (ok && !papplJobIsCanceled(job) && !ServerStops() && (n = read(fd, chunk, sizeof chunk)) > 0)
    ok = sink.Write(chunk, static_cast<size_t>(n)).Ok();
  close(fd);
  ok = sink.Finish().Ok() && ok;
  if (ServerStops() && !papplJobIsCanceled(job)) return EndedByStop(job);
  if (ok) papplJobSetImpressionsCompleted(job, 1);
  return ok;
}

}  // namespace pixspool::printer_app
