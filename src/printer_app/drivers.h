#pragma once
// The printer application's drivers: one for each printer the page path writes for, with its dot
// grid, papers, margins and ink, as PAPPL presents them over IPP.
#include <pappl/pappl.h>

#include <array>

#include "printer_app/models.h"

namespace pixspool::printer_app {

/// PAPPL's list of the drivers, one for each model.
using DriverTable = std::array<pappl_pr_driver_t, kModelCount>;

/// The drivers, in the order `drivers` lists them: la50, la100, epson.
DriverTable Drivers();

/// PAPPL's driver callback (`context` is the AppContext): fills `data` for the driver called
/// `driver_name` (the raster callbacks and their settings, resolution, media, margins, grey raster,
/// quality); false for an unknown name.
bool FillDriverData(pappl_system_t* system, const char* driver_name, const char* device_uri,
                    const char* device_id, pappl_pr_driver_data_t* data, ipp_t** attributes,
                    void* context);

/// PAPPL's auto-add callback: the driver for a device from its IEEE 1284 device ID (its MDL or
/// MODEL naming an LA50, LA100 or an Epson 9-pin printer); nullptr when none fits.
const char* DriverForDevice(const char* device_info, const char* device_uri, const char* device_id,
                            void* context);

}  // namespace pixspool::printer_app
