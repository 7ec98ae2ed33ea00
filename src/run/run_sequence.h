#pragma once
// The run from start to end, and every end of the program.
#include <cstdint>
#include <string>

#include "board/ports.h"
#include "console/firmware.h"
#include "platform/clock.h"
#include "platform/ctrl_c.h"
#include "platform/dos_files.h"
#include "platform/environment.h"
#include "platform/process_end.h"
#include "platform/standard_output.h"
#include "platform/status.h"
#include "rgo/graphics_option.h"
#include "terminal/firmware_console.h"
#include "terminal/keyboard.h"
#include "terminal/terminal.h"

namespace pixspool::run {

/// What a run uses of the world: main builds these, tests pass their fakes.
struct RunServices {
  platform::Environment& environment;
  platform::Clock& clock;
  terminal::Keyboard& keyboard;
  platform::DosFiles& files;
  platform::StandardOutput& out;         // standard output, the screen the run writes to
  terminal::FirmwareConsole& firmware;   // the console's cells, cursor and keys
  board::PortBus& ports;              // the Graphics Option's
  platform::CtrlC& ctrl_c;
  platform::ProcessEnd& end;             // every end of the run goes through it
};

class PixspoolRun final : public platform::CtrlCHandler {
 public:
  /// A run of the program with `services` for the command line `command_tail`; nothing happens
  /// yet. An end before Run puts back the Ctrl-C vector and break state found here.
  PixspoolRun(const RunServices& services, std::string command_tail);

  /// The whole run; never returns (every end goes through the services' process end).
  [[noreturn]] void Run();

  /// The end taken when a write to the output `name` fails: the disk-full messages, status 1,
  /// and the failure's cause on standard error once the terminal is put back. Never returns; the
  /// output is neither closed nor deleted.
  [[noreturn]] void FatalWriteError(const std::string& name,
                                    const platform::Status& failure = {});
  /// The end taken for a -d time that is not a number from 0 to 30: its messages, status 1.
  [[noreturn]] void EndInvalidPreviewTime();
  /// Run when Ctrl-C is typed or SIGINT arrives: only empties the keyboard buffer.
  void OnCtrlC() override;
  /// Writes one line and CR LF to standard output.
  void WriteLine(const std::string& text);

 private:
  void EmptyLine();
  void WriteLineWithName(const std::string& text, const std::string& name);
  [[noreturn]] void CommonEnding(int status, const std::string& cause = "");
  [[noreturn]] void EndNoGraphicsOption();
  [[noreturn]] void EndTerminalTooSmall(int rows, int columns);
  [[noreturn]] void EndHelp();
  [[noreturn]] void EndQuit();
  [[noreturn]] void EndOpenFailure(const std::string& name, const platform::Status& failure);
  [[noreturn]] void EndCloseFailure(const std::string& name, const platform::Status& failure);
  [[noreturn]] void EndNormal();

  RunServices services_;
  std::string command_tail_;
  terminal::Terminal terminal_;
  console::Firmware firmware_;
  rgo::GraphicsOption option_;
  platform::CtrlCHandler* SavedCtrlCVector;
  uint8_t SavedBreakState;
};

/// PixspoolRun(services, command_tail).Run(): the whole run; never returns.
[[noreturn]] void RunPixspool(const RunServices& services, const std::string& command_tail);

}  // namespace pixspool::run
