// The command line after the program name.
#include "platform/command_tail.h"

namespace pixspool::platform {
namespace {
std::string command_tail;
}  // namespace

const std::string& CommandTail() { return command_tail; }

void SetCommandTail(int argc, char** argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  command_tail = tail;
}

void SetCommandTail(const std::string& tail) { command_tail = tail; }

}  // namespace pixspool::platform
