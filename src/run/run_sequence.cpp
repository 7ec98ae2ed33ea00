// The run from start to end, and every end of the program.
#include "run/run_sequence.h"

#include <cerrno>
#include <utility>

#include "console/options_menu.h"
#include "console/progress_panel.h"
#include "dump/dump.h"
#include "rgo/preview.h"
#include "run/help_text.h"
#include "run/output_file.h"
#include "run/progress_observer.h"
#include "run/settings.h"
#include "run/size_estimate.h"
#include "terminal/rainbow_keys.h"

namespace pixspool::run {

namespace {

constexpr int kStatusNormal = 0;
constexpr int kStatusError = 1;

// Why an operation on the output failed, as a line for standard error; empty when not known.
std::string OutputFailureCause(const platform::Status& failure) {
  return failure.cause.empty() ? failure.cause : "pixspool: " + failure.cause;
}

// The cursor is on while OutputFile is created, and off again at once.
platform::Status CreateWithCursorOn(console::Firmware& firmware, OutputFile& output) {
  firmware.CursorOn();
  platform::Status result = output.Create();
  firmware.CursorOff();
  return result;
}

dump::DumpPlan PlanFor(const console::DumpSettingsRecord& settings, const bool (&selection)[16]) {
  dump::DumpPlan plan;
  plan.high_resolution = settings.HighResolution;
  plan.small_size = settings.SmallSize;
  if (settings.SixelProtocol)
    plan.protocol = settings.La100Aspect ? printer_language::Protocol::kSixelLa100
                                         : printer_language::Protocol::kSixelLa50;
  else
    plan.protocol = settings.EpsonCorrected ? printer_language::Protocol::kEpsonCorrected
                                            : printer_language::Protocol::kEpsonUncorrected;
  plan.negative = settings.Negative;
  for (int i = 0; i < 16; ++i) plan.colour_selection[i] = selection[i];
  return plan;
}

}  // namespace

PixspoolRun::PixspoolRun(const RunServices& services, std::string command_tail)
    : services_(services),
      command_tail_(std::move(command_tail)),
      terminal_(services.keyboard, services.clock, services.out),
      firmware_(services.firmware, terminal_),
      option_(services.ports),
      SavedCtrlCVector(services.ctrl_c.Vector()),
      SavedBreakState(services.ctrl_c.BreakState()) {}

void PixspoolRun::EmptyLine() { services_.out.Write("\r\n", 2); }

void PixspoolRun::WriteLineWithName(const std::string& text, const std::string& name) {
  WriteLine(text + name);
}

// `cause`: one line for standard error once the terminal is put back, or nothing.
void PixspoolRun::CommonEnding(int status, const std::string& cause) {
  services_.ctrl_c.SetVector(SavedCtrlCVector);
  services_.ctrl_c.SetBreakState(SavedBreakState);
  services_.end.End(status, cause);
}

void PixspoolRun::EndNoGraphicsOption() {
  terminal_.ClearScreen();
  EmptyLine();
  WriteLine("ERROR   Rainbow Graphics Option (RGO) not detected.");
  WriteLine("        If you have an RGO installed, check it for faults.");
  WriteLine("        Halting PIXSPOOL");
  terminal_.NormalVideo();
  firmware_.CursorOn();
  CommonEnding(kStatusError);
}

// A terminal smaller than the screen would garble it: the run ends before anything is drawn.
void PixspoolRun::EndTerminalTooSmall(int rows, int columns) {
  platform::ReportError("pixspool: the terminal is " + std::to_string(columns) + " x " +
                        std::to_string(rows) + "; the screen needs at least " +
                        std::to_string(terminal::kScreenColumns) + " x " +
                        std::to_string(terminal::kScreenRows) + " (columns x rows)");
  CommonEnding(kStatusError);
}

void PixspoolRun::EndHelp() {
  // A reader that stops reading the help has had what it wanted.
  services_.out.EndQuietlyAtClosedPipe(kStatusNormal);
  WriteHelpText(services_.out);
  terminal_.NormalVideo();
  CommonEnding(kStatusNormal);
}

void PixspoolRun::EndQuit() {
  terminal_.ClearScreen();
  firmware_.CursorOn();
  CommonEnding(kStatusNormal);
}

void PixspoolRun::EndOpenFailure(const std::string& name, const platform::Status& failure) {
  terminal_.ClearScreen();
  EmptyLine();
  WriteLineWithName("ERROR   Cannot open sixel file: ", name);
  WriteLine("        Halting PIXSPOOL.");
  terminal_.NormalVideo();
  firmware_.CursorOn();
  CommonEnding(kStatusError, OutputFailureCause(failure));
}

void PixspoolRun::EndCloseFailure(const std::string& name, const platform::Status& failure) {
  terminal_.ClearScreen();
  EmptyLine();
  WriteLineWithName("ERROR    Cannot close sixel file: ", name);
  WriteLine("         Halting PIXSPOOL");
  terminal_.NormalVideo();
  firmware_.CursorOn();
  CommonEnding(kStatusError, OutputFailureCause(failure));
}

void PixspoolRun::EndNormal() {
  terminal_.NormalVideo();
  terminal_.ClearScreen();
  firmware_.CursorOn();
  CommonEnding(kStatusNormal);
}

void PixspoolRun::Run() {
  console::DumpSettingsRecord DumpSettings;
  bool ColourSelection[16];
  // Row 21 of the progress panel: 69 blanks, or the disk-space warning.
  std::string WarningLine(69, ' ');
  SavedCtrlCVector = services_.ctrl_c.Vector();
  services_.ctrl_c.SetVector(this);
  SavedBreakState = services_.ctrl_c.BreakState();
  services_.ctrl_c.SetBreakState(0);
  ReadColourSelection(services_.environment, ColourSelection);
  // The option is tested before the command line is read: -h does not help without it.
  if (!option_.GraphicsOptionPresent()) EndNoGraphicsOption();
  if (!ParseOptions(command_tail_, DumpSettings)) EndInvalidPreviewTime();
  if (DumpSettings.ShowHelp) EndHelp();
  int rows = 0, columns = 0;
  if (services_.out.WindowSize(rows, columns) &&
      (rows < terminal::kScreenRows || columns < terminal::kScreenColumns))
    EndTerminalTooSmall(rows, columns);

  firmware_.CursorOff();
  console::OptionsMenu menu(firmware_);
  const uint16_t MenuKey = menu.Run(DumpSettings, ColourSelection);
  if (MenuKey == terminal::kKeyExit || MenuKey == terminal::kKeyCancel) EndQuit();

  const dump::DumpPlan plan = PlanFor(DumpSettings, ColourSelection);
  const double size_estimate = ChooseSizeEstimate(DumpSettings);

  firmware_.CursorOn();
  OutputFile output(services_.files, DumpSettings.OutputName);
  firmware_.CursorOff();
  if (output.Name() != "PRN") {
    // Created once before the free space is measured, so that an old file's size counts as free.
    if (platform::Status created = CreateWithCursorOn(firmware_, output); !created.Ok())
      EndOpenFailure(output.Name(), created);
    CheckFreeDiskSpace(services_.files, firmware_, output.Name(), size_estimate, WarningLine);
  }
  if (platform::Status created = CreateWithCursorOn(firmware_, output); !created.Ok())
    EndOpenFailure(output.Name(), created);

  if (DumpSettings.Preview)
    rgo::PreviewPicture(option_, terminal_, plan.high_resolution, DumpSettings.PreviewMillis);
  rgo::OptionPlaneSource planes(option_, plan.high_resolution);
  ProgressPanelObserver observer(firmware_, WarningLine);
  AbortKeyWatch abort_keys(services_.keyboard, firmware_);
  services_.files.WatchDuringWaits(&abort_keys);
  const dump::DumpOutcome outcome = dump::WriteDump(plan, planes, output, observer);
  // EXIT or CANCEL while the printer took no data (or, at the close, did not end): the printer
  // command has been stopped, so what was written is never printed; the output ends as an abort
  // does.
  bool aborted = outcome.end == dump::DumpEnd::kAborted ||
                 (outcome.end == dump::DumpEnd::kWriteFailed && outcome.status.error == ECANCELED);
  if (outcome.end == dump::DumpEnd::kWriteFailed && !aborted) {
    services_.files.WatchDuringWaits(nullptr);
    FatalWriteError(output.Name(), outcome.status);
  }

  firmware_.CursorOn();
  const platform::Status closed = output.Close();
  services_.files.WatchDuringWaits(nullptr);
  firmware_.CursorOff();
  // A printer command the program stopped itself (a wait given up at the keyboard) says nothing
  // of the printer; any other failed close ends as one, after an abort as after a whole dump.
  const bool command_stopped =
      closed.error == ECANCELED ||
      (outcome.end == dump::DumpEnd::kWriteFailed && outcome.status.error == ECANCELED);
  aborted = aborted || closed.error == ECANCELED;
  if (!closed.Ok() && !command_stopped) EndCloseFailure(output.Name(), closed);

  if (aborted)
    console::ShowAborted(firmware_);
  else
    console::ShowDone(firmware_);
  EndNormal();
}

void PixspoolRun::EndInvalidPreviewTime() {
  terminal_.ClearScreen();
  EmptyLine();
  WriteLine("ERROR    Invalid display time.  Must be 0 < time < 30");
  WriteLine("         where time is an integer representing seconds.");
  WriteLine("         Halting PIXSPOOL");
  CommonEnding(kStatusError);
}

void PixspoolRun::FatalWriteError(const std::string& name, const platform::Status& failure) {
  terminal_.ClearScreen();
  firmware_.CursorOn();
  EmptyLine();
  WriteLineWithName("ERROR   Disk full error writing sixel file: ", name);
  WriteLine("        Portion already written is OK.");
  WriteLine("        Halting PIXSPOOL");
  terminal_.NormalVideo();
  CommonEnding(kStatusError, OutputFailureCause(failure));
}

void PixspoolRun::OnCtrlC() { firmware_.FlushKeyboard(); }

void PixspoolRun::WriteLine(const std::string& text) {
  std::string line = text + "\r\n";
  services_.out.Write(line.data(), line.size());
}

void RunPixspool(const RunServices& services, const std::string& command_tail) {
  PixspoolRun(services, command_tail).Run();
}

}  // namespace pixspool::run
