// PAPPL's submission of a job stood in for by one that lets the printer's JobOrder place the job
// in line, calling the library's own (found past the program with RTLD_NEXT).
#include "printer_app/job_intake.h"

#include <dlfcn.h>

#include <exception>

#include "printer_app/job_device.h"
#include "printer_app/library_definition.h"

extern "C" void _papplJobSubmitFile(pappl_job_t* job, const char* filename) {
  using pixspool::printer_app::JobOrder;
  static const auto pappl_submit =
      pixspool::printer_app::LibraryDefinition<JobOrder::PapplSubmit>("_papplJobSubmitFile");
  if (pappl_submit == nullptr) {
    papplLogJob(job, PAPPL_LOGLEVEL_FATAL, "PAPPL's job submission is not found: %s", dlerror());
    return;
  }
  const pixspool::printer_app::PrinterModel* model = nullptr;
  const pixspool::printer_app::RasterSettings* settings = nullptr;
  if (!pixspool::printer_app::JobPrinter(job, model, settings) || settings->order == nullptr) {
    pappl_submit(job, filename);
    return;
  }
  // JobOrder changes nothing before it either submits the job or has room to note it held, so a
  // failure (out of memory) leaves the job for PAPPL's own submission.
  try {
    settings->order->Submit(job, filename, pappl_submit);
  } catch (const std::exception& e) {
    papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "Submitted out of turn: %s", e.what());
    pappl_submit(job, filename);
  }
}
