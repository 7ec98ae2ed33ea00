#pragma once
// DOS names on a POSIX file system: drive prefixes, backslashes, and names matched without case.
#include <string>

namespace pixspool::platform {

/// The POSIX path a DOS name stands for: '\' counts as '/', a drive prefix "X:" is dropped, and
/// each component that already exists is matched without regard to case (an exact match first).
std::string ResolveDosName(const std::string& name);

/// True when `a` and `b` are the same name, ASCII letters compared without case.
bool SameNameWithoutCase(const char* a, const char* b);

}  // namespace pixspool::platform
