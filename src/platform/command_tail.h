#pragma once
// The command line after the program name, as DOS hands it to a program.
#include <string>

namespace pixspool::platform {

/// The command line after the program name: the arguments joined with single blanks.
const std::string& CommandTail();
/// Sets the command tail from main's arguments (the program name left out).
void SetCommandTail(int argc, char** argv);
/// Sets the command tail to `tail` as it stands (tests).
void SetCommandTail(const std::string& tail);

}  // namespace pixspool::platform
