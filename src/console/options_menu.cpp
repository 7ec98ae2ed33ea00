#include "console/options_menu.h"

namespace pixspool {

std::string RememberedFileName;

uint16_t RunOptionsMenu() { return 1; }

}  // namespace pixspool
