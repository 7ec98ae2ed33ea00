#include "run/help_text.h"

namespace pixspool {
void WriteHelpText() {}
}  // namespace pixspool
