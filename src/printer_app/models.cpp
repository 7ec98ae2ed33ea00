// The printers' models, looked up by driver name.
#include "printer_app/models.h"

#include <cstring>

namespace pixspool::printer_app {

const PrinterModel* FindModel(const char* name) {
  if (name == nullptr) return nullptr;
  for (const PrinterModel& model : kModels)
    if (std::strcmp(model.name(), name) == 0) return &model;
  return nullptr;
}

}  // namespace pixspool::printer_app
