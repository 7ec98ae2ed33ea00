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
namespace {

struct OptionsDeleter {
  void operator()(pappl_pr_options_t* options) const { papplJobDeletePrintOptions(options); }
};
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// The job's paper in points, from its media size in hundredths of a millimetre.
printer_language::PaperSize JobPaper(const pappl_media_col_t& media) {
  auto points = [](int hundredths_mm) { return static_cast<int>((hundredths_mm * 72L + 1270) / 2540); };
  return {"job", points(media.size_width), points(media.size_length)};
}

}  // namespace

bool PrintText(pappl_job_t* job, pappl_device_t* device, void* data) {
  (void)data;
  const PrinterModel* model = nullptr;
  const RasterSettings* settings = nullptr;
  if (!JobPrinter(job, model, settings)) return false;
  std::unique_ptr<pappl_pr_options_t, OptionsDeleter> options(
      papplJobCreatePrintOptions(job, 1, /*color=*/false));
  std::unique_ptr<std::FILE, FileCloser> in(std::fopen(papplJobGetFilename(job), "rb"));
  if (options == nullptr || in == nullptr) {
    papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "Unable to open the job's text: %s", std::strerror(errno));
    return false;
  }
  printer_language::TextSettings text_settings;
  text_settings.printer = model->printer;
  if (options->media.size_width > 0 && options->media.size_length > 0)
    text_settings.paper = JobPaper(options->media);
  DeviceTurn turn(job, *settings);
  if (turn.Second()) return true;
  if (ServerStops()) return EndedByStop(job);
  DeviceSink sink(job, device, *settings);
  std::vector<uint8_t> piece(1 << 16);
  bool ok = true;
  int pages = 0;
  for (int copy = 0; ok && copy < options->copies && !papplJobIsCanceled(job) && !ServerStops();
       ++copy) {
    std::rewind(in.get());
    printer_language::TextStream text(sink, text_settings);
    ok = text.Begin().Ok();
    while (ok && !papplJobIsCanceled(job) && !ServerStops()) {
      const size_t got = std::fread(piece.data(), 1, piece.size(), in.get());
      if (got > 0) ok = text.Feed(piece.data(), got).Ok();
      if (got < piece.size()) break;
    }
    if (ok && std::ferror(in.get())) {
      papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "Unable to read the job's text: %s", std::strerror(errno));
      text.Finish();
      ok = false;
      break;
    }
    ok = ok && text.Finish().Ok();
    if (ok && copy == 0) papplJobSetImpressions(job, text.Pages() * options->copies);
    pages += text.Pages();
    if (ok) papplJobSetImpressionsCompleted(job, text.Pages());
  }
  ok = sink.Finish().Ok() && ok;
  if (ServerStops() && !papplJobIsCanceled(job)) return EndedByStop(job);
  if (ok) papplLogJob(job, PAPPL_LOGLEVEL_INFO, "Printed %d pages of text.", pages);
  return ok;
}

}  // namespace pixspool::printer_app
