// The program's entry: chooses the emulated option's picture, sets up the Linux stand-ins for the
// Rainbow and DOS, then runs.
#include <exception>
#include <memory>
#include <new>
#include <string>

#include "platform/command_tail.h"
#include "board/emulated_option.h"
#include "board/picture_choice.h"
#include "platform/posix_services.h"
#include "platform/process_end.h"
#include "platform/standard_output.h"
#include "terminal/terminal_console.h"
#include "terminal/terminal_session.h"
#include "run/run_sequence.h"

namespace {

// Only inside a `catch`: the program's own failure end (status 2), the terminal put back, with
// the exception being handled named.
[[noreturn]] void EndAtException() {
  try {
    throw;
  } catch (const std::bad_alloc&) {
    pixspool::platform::EndProcess(2, "pixspool: out of memory");
  } catch (const std::exception& e) {
    pixspool::platform::EndProcess(2, std::string("pixspool: internal failure: ") + e.what());
  } catch (...) {
    pixspool::platform::EndProcess(2, "pixspool: internal failure");
  }
}

int Main(int argc, char** argv) {
  using namespace pixspool;
  platform::InstallPosixServices();
  // Read before the terminal is taken, so that Ctrl-C ends a long read the usual way; a picture
  // that cannot be read ends the program here.
  auto picture = std::make_unique<platform::Picture>();
  std::string error;
  const platform::PictureChoice choice = platform::ChoosePicture(*picture, error);
  if (choice == platform::PictureChoice::kRefused) {
    platform::ReportError("pixspool: " + error);
    return 1;
  }
  platform::SetCommandTail(argc, argv);
  platform::BeginSession();
  platform::InstallTerminalConsole();
  platform::InstallEmulatedOption(choice == platform::PictureChoice::kPicture ? picture.get()
                                                                              : nullptr);
  RunPixspool();  // every end goes through platform::EndProcess
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Main(argc, argv);
  } catch (...) {
    EndAtException();
  }
}
