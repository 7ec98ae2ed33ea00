// pixspool-printer-app's entry: PAPPL's main loop with the LA50, LA100 and Epson drivers.
#include <pappl/pappl.h>

#include <chrono>
#include <cstdio>
#include <exception>

#include "platform/dos_files.h"
#include "platform/environment.h"
#include "platform/top_failure.h"
#include "printer_app/app_system.h"
#include "printer_app/client_watch.h"
#include "printer_app/drivers.h"
#include "printer_app/serial_device.h"

namespace {

// The main loop with the application's drivers and system.
int Run(int argc, char* argv[]) {
  using namespace pixspool;
  printer_app::AddSerialScheme();
  platform::ProcessEnvironment environment;
  printer_app::AppContext context{environment, printer_app::Drivers(), {}, {}, {}, false, {}, 0,
                                  printer_app::ClientTimeout(environment)};
  context.raster.turns = &context.turns;
  context.raster.order = &context.order;
  printer_app::PrinterNotes notes;
  context.raster.notes = &notes;
  context.raster.printer_timeout =
      std::chrono::seconds(platform::PrinterTimeoutSeconds(environment));
  // A footer is needed: PAPPL 1.3 looks a missing one up as a string and crashes on each page.
  return papplMainloop(argc, argv, PIXSPOOL_VERSION,
                       "PIXSPOOL " PIXSPOOL_VERSION
                       ": DEC LA50, LA100 and Epson 9-pin printers for every client.",
                       printer_app::kModelCount, context.drivers.data(),
                       printer_app::DriverForDevice, printer_app::FillDriverData,
                       /*subcmd_name=*/nullptr, /*subcmd_cb=*/nullptr, printer_app::CreateSystem,
                       /*usage_cb=*/nullptr, &context);
}


}  // namespace

int main(int argc, char* argv[]) {
  try {
    return Run(argc, argv);
  } catch (...) {
    return pixspool::platform::ReportCurrentException("pixspool-printer-app: ", 1);
  }
}
