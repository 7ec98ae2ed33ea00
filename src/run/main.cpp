// The program's entry: builds the Linux stand-ins for the Rainbow and DOS, chooses the emulated
// option's picture, and hands them to the run.
#include <unistd.h>

#include <cstdlib>
#include <exception>
#include <memory>
#include <new>
#include <string>

#include "board/emulated_option.h"
#include "board/picture_choice.h"
#include "platform/clock.h"
#include "platform/command_tail.h"
#include "platform/ctrl_c.h"
#include "platform/dos_files.h"
#include "platform/environment.h"
#include "platform/exception_text.h"
#include "platform/process_end.h"
#include "platform/standard_output.h"
#include "platform/top_failure.h"
#include "run/run_sequence.h"
#include "terminal/keyboard.h"
#include "terminal/monitor_view.h"
#include "terminal/terminal_console.h"
#include "terminal/terminal_session.h"

namespace {

// Only inside a `catch`: the program's own failure end (status 2), the terminal put back first,
// with the exception being handled named.
[[noreturn]] void EndAtException(pixspool::platform::ProcessEnd& end) {
  end.End(2, "pixspool: " + pixspool::platform::CurrentExceptionText());
}

}  // namespace

int main(int argc, char** argv) {
  // Running out of memory where no exception could be made: the terminal put back, status 2.
  pixspool::platform::EndOutOfMemoryOnTerminate("pixspool: ", 2,
                                                &pixspool::terminal::RestoreTerminal);
  using namespace pixspool;
  platform::ProcessEnvironment environment;
  // Every end puts the terminal back first (when the session has taken it).
  platform::ProcessEnd end(&terminal::RestoreTerminal);
  try {
    platform::CtrlC ctrl_c(end);
    std::string time_scale;
    environment.Lookup(platform::kTimeScaleVariable, time_scale);
    platform::LocalClock clock(platform::ParseTimeScale(time_scale));
    std::unique_ptr<terminal::Keyboard> keyboard = terminal::MakeProcessKeyboard(ctrl_c);
    platform::PosixDosFiles files(environment);
    std::unique_ptr<platform::StandardOutput> terminal = platform::MakeProcessStandardOutput(end);

    // Read before the terminal is taken, so that Ctrl-C ends a long read the usual way; a picture
    // that cannot be read ends the program here.
    auto picture = std::make_unique<picture::Picture>();
    const board::ChosenPicture chosen = board::ChoosePicture(environment, *picture);
    if (chosen.choice == board::PictureChoice::kRefused) {
      platform::ReportError("pixspool: " + chosen.status.cause);
      return 1;
    }

    terminal::BeginSession();
    const bool utf8 = terminal::LocaleIsUtf8(environment);
    // The console is both the firmware console and standard output: it follows what is written.
    terminal::TerminalConsole console(*keyboard, terminal.get(), isatty(STDOUT_FILENO) == 1, utf8);
    terminal::WatchTerminalSize();
    terminal::ConsoleScreen screen(console, *terminal);
    terminal::TerminalMonitor monitor(screen, *keyboard,
                                      terminal::ProcessTerminalTraits(environment, utf8));
    board::EmulatedGraphicsOption option;
    if (chosen.choice == board::PictureChoice::kPicture) option.Load(*picture);
    option.ConnectMonitor(&monitor);

    const run::RunServices services{environment, clock, *keyboard, files, console, console,
                               option,      ctrl_c, end};
    run::RunPixspool(services, platform::CommandTail(argc, argv));  // every end goes through `end`
  } catch (...) {
    EndAtException(end);
  }
}
