// The drivers' data: raster callbacks, the dot grid and the square resolutions clients render at,
// Letter, A4 and Legal with the printers' margins, the system's paper ready, black_1, sgray and
// srgb raster of 8 and 16 bits (the application halftones), black ink only.
#include "printer_app/drivers.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "printer_app/app_system.h"
#include "printer_app/models.h"
#include "printer_app/picture_job.h"
#include "printer_app/raster_job.h"
#include "printer_language/system_paper.h"

namespace pixspool::printer_app {
namespace {

/// The margin on every side of every paper, in hundredths of a millimetre (1/4 inch).
constexpr int kMarginHundredthsMm = printer_language::kPageMarginPoints * 2540 / 72;

/// The resolutions besides the printer's own grid, square as phones and IPP Everywhere's
/// clients render at; their raster is resampled onto the grid. The last two make urf-supported's
/// RS150-300.
constexpr int kSquareResolutions[] = {150, 300};

/// The raster the jobs read: 1-bit black, 8- and 16-bit grey and sRGB (its luminance).
constexpr pappl_raster_type_t kRasterTypes =
    PAPPL_PWG_RASTER_TYPE_BLACK_1 | PAPPL_PWG_RASTER_TYPE_SGRAY_8 | PAPPL_PWG_RASTER_TYPE_SRGB_8 |
    PAPPL_PWG_RASTER_TYPE_SGRAY_16 | PAPPL_PWG_RASTER_TYPE_SRGB_16;

/// The attributes PAPPL does not make from the driver data, true of every printer: no preferred
/// attributes, the printer's own rendering, one black ribbon of unknown level, simplex sheets.
ipp_t* ExtraAttributes() {
  ipp_t* attributes = ippNew();
  ippAddBoolean(attributes, IPP_TAG_PRINTER, "preferred-attributes-supported", 0);
  ippAddString(attributes, IPP_TAG_PRINTER, IPP_CONST_TAG(IPP_TAG_KEYWORD),
               "print-rendering-intent-default", nullptr, "auto");
  ippAddString(attributes, IPP_TAG_PRINTER, IPP_CONST_TAG(IPP_TAG_KEYWORD),
               "print-rendering-intent-supported", nullptr, "auto");
  static const char kRibbon[] =
      "index=1;class=supplyThatIsConsumed;type=inkRibbon;unit=percent;maxcapacity=100;level=-2;"
      "colorantname=black;";
  ippAddOctetString(attributes, IPP_TAG_PRINTER, "printer-supply", kRibbon, sizeof kRibbon - 1);
  ippAddString(attributes, IPP_TAG_PRINTER, IPP_TAG_TEXT, "printer-supply-description", nullptr,
               "Black Ribbon");
  ippAddString(attributes, IPP_TAG_PRINTER, IPP_CONST_TAG(IPP_TAG_KEYWORD),
               "pwg-raster-document-sheet-back", nullptr, "normal");
  return attributes;
}

}  // namespace

DriverTable Drivers() {
  DriverTable table{};
  for (int i = 0; i < kModelCount; ++i)
    table[i] = {kModels[i].name(), kModels[i].description, kModels[i].device_id, nullptr};
  return table;
}

bool FillDriverData(pappl_system_t* system, const char* driver_name, const char* device_uri,
                    const char* device_id, pappl_pr_driver_data_t* data, ipp_t** attributes,
                    void* context) {
  (void)device_uri;
  (void)device_id;
  const PrinterModel* model = FindModel(driver_name);
  if (model == nullptr) {
    papplLog(system, PAPPL_LOGLEVEL_ERROR, "No driver called '%s'.", driver_name);
    return false;
  }
  data->extension = &static_cast<AppContext*>(context)->raster;
  data->rstartjob_cb = JobCallback<StartJob>::Run;
  data->rstartpage_cb = JobCallback<StartPage>::Run;
  data->rwriteline_cb = JobCallback<WriteLine>::Run;
  data->rendpage_cb = JobCallback<EndPage>::Run;
  data->rendjob_cb = JobCallback<EndJob>::Run;
  data->identify_cb = Identify;
  // The printer's own stream, which JPEG and PNG pictures are made into by PrintPicture.
  data->format = kPrinterStreamFormat;
  data->printfile_cb = JobCallback<PrintStream>::Run;
  data->identify_supported = PAPPL_IDENTIFY_ACTIONS_SOUND;
  data->identify_default = PAPPL_IDENTIFY_ACTIONS_SOUND;
  std::snprintf(data->make_and_model, sizeof data->make_and_model, "%s", model->make_and_model);
  data->ppm = 1;
  data->kind = PAPPL_KIND_DOCUMENT;
  // Fan-fold paper leaves the printer in the order printed: clients send the first page first
  // (face-up output would have them reverse it).
  data->output_face_up = false;
  data->orient_default = IPP_ORIENT_PORTRAIT;
  // Black ink only; grey rows, which the application halftones itself. Colour raster is taken
  // (PAPPL passes pages of more than 8 bits a pixel on only to printers that name colour) and
  // printed in its luminance: color-supported stays false.
  data->color_supported =
      PAPPL_COLOR_MODE_AUTO | PAPPL_COLOR_MODE_MONOCHROME | PAPPL_COLOR_MODE_COLOR;
  data->color_default = PAPPL_COLOR_MODE_MONOCHROME;
  data->raster_types = kRasterTypes;
  data->force_raster_type = PAPPL_PWG_RASTER_TYPE_SGRAY_8;
  data->content_default = PAPPL_CONTENT_AUTO;
  data->quality_default = IPP_QUALITY_NORMAL;
  data->scaling_default = PAPPL_SCALING_AUTO;
  data->duplex = PAPPL_DUPLEX_NONE;
  data->sides_supported = PAPPL_SIDES_ONE_SIDED;
  data->sides_default = PAPPL_SIDES_ONE_SIDED;
  data->finishings = PAPPL_FINISHINGS_NONE;
  // The printer's own dot grid first, the default; then the square ones.
  const printer_language::DotGrid grid = printer_language::PrinterGrid(model->printer);
  data->num_resolution = 1;
  data->x_resolution[0] = data->x_default = grid.across;
  data->y_resolution[0] = data->y_default = grid.down;
  for (int dpi : kSquareResolutions) {
    data->x_resolution[data->num_resolution] = dpi;
    data->y_resolution[data->num_resolution++] = dpi;
  }
  data->borderless = false;
  data->left_right = kMarginHundredthsMm;
  data->bottom_top = kMarginHundredthsMm;
  data->num_media = 0;
  for (const printer_language::PaperEntry& paper : printer_language::Papers())
    data->media[data->num_media++] = paper.pwg_name;
  data->num_source = 1;
  data->source[0] = "main";
  data->num_type = 1;
  data->type[0] = "stationery";
  pappl_media_col_t& ready = data->media_ready[0];
  // The paper loaded: the system's, as pixprint and the filters take it.
  platform::Environment& environment = static_cast<AppContext*>(context)->environment;
  const pwg_media_t* size = pwgMediaForPWG(
      printer_language::PaperEntryOf(printer_language::SystemPaper(environment)).pwg_name);
  std::snprintf(ready.size_name, sizeof ready.size_name, "%s", size->pwg);
  ready.size_width = size->width;
  ready.size_length = size->length;
  ready.left_margin = ready.right_margin = kMarginHundredthsMm;
  ready.top_margin = ready.bottom_margin = kMarginHundredthsMm;
  std::snprintf(ready.source, sizeof ready.source, "%s", data->source[0]);
  std::snprintf(ready.type, sizeof ready.type, "%s", data->type[0]);
  data->media_default = ready;
  *attributes = ExtraAttributes();
  return true;
}

const char* DriverForDevice(const char* device_info, const char* device_uri, const char* device_id,
                            void* context) {
  (void)device_info;
  (void)device_uri;
  (void)context;
  if (device_id == nullptr || *device_id == '\0') return nullptr;
  cups_option_t* pairs = nullptr;
  const int count = papplDeviceParseID(device_id, &pairs);
  const char* maker = cupsGetOption("MANUFACTURER", count, pairs);
  if (maker == nullptr) maker = cupsGetOption("MFG", count, pairs);
  const char* model = cupsGetOption("MODEL", count, pairs);
  if (model == nullptr) model = cupsGetOption("MDL", count, pairs);
  const char* driver = nullptr;
  if (model != nullptr && strcasestr(model, "LA100") != nullptr)
    driver = printer_language::PrinterName(printer_language::PagePrinter::kLa100);
  else if (model != nullptr && (strcasestr(model, "LA50") != nullptr ||
                                strcasestr(model, "LA75") != nullptr))
    driver = printer_language::PrinterName(printer_language::PagePrinter::kLa50);
  else if (maker != nullptr && strcasestr(maker, "EPSON") != nullptr && model != nullptr &&
           (strncasecmp(model, "FX", 2) == 0 || strncasecmp(model, "MX", 2) == 0))
    driver = printer_language::PrinterName(printer_language::PagePrinter::kEpson);
  cupsFreeOptions(count, pairs);
  return driver;
}

}  // namespace pixspool::printer_app
