#include "run/output_file.h"

namespace pixspool {
void BindOutputFile(const std::string&) {}
int CreateOutputFile() { return 0; }
int WriteOutputFile(const void*, size_t) { return 0; }
int CloseOutputFile() { return 0; }
}  // namespace pixspool
