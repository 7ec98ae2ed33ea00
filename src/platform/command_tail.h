#pragma once
// The command line after the program name, as DOS hands it to a program.
#include <string>

namespace pixspool::platform {

/// The command line after the program name: main's arguments from the second, joined with
/// single blanks.
std::string CommandTail(int argc, char** argv);

}  // namespace pixspool::platform
