#pragma once
// What an exception that reached a program's top says, for the program's one line about it.
#include <string>

namespace pixspool::platform {

/// Only inside a `catch`: the exception being handled in words: "out of memory" for a failed
/// allocation, else "internal failure" followed by ": " and the exception's own text when it has one.
std::string CurrentExceptionText();

}  // namespace pixspool::platform
