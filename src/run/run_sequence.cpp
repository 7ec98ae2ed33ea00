// The run from start to end, and every end of the program.
#include "run/run_sequence.h"

#include <cerrno>

#include "capture/dump.h"
#include "console/firmware.h"
#include "console/options_menu.h"
#include "console/progress_panel.h"
#include "console/terminal.h"
#include "platform/command_tail.h"
#include "platform/ctrl_c.h"
#include "platform/dos_files.h"
#include "platform/process_end.h"
#include "terminal/rainbow_keys.h"
#include "terminal/screen_model.h"
#include "platform/standard_output.h"
#include "rgo/graphics_option.h"
#include "rgo/preview.h"
#include "run/help_text.h"
#include "run/output_file.h"
#include "run/progress_observer.h"
#include "run/settings.h"
#include "run/size_estimate.h"

namespace pixspool {

namespace {

constexpr int kStatusNormal = 0;
constexpr int kStatusError = 1;

platform::CtrlCHandlerFn SavedCtrlCVector = nullptr;
uint8_t SavedBreakState = 0;

void SwitchBreakOff(uint8_t& state) {
  state = platform::GetBreakState();
  platform::SetBreakState(0);
}

void EmptyLine() { platform::Stdout().Write("\r\n", 2); }

void WriteLineWithName(const std::string& text, const std::string& name) { WriteLine(text + name); }

// `cause`: one line for standard error once the terminal is put back, or nothing.
[[noreturn]] void CommonEnding(int status, const std::string& cause = "") {
  platform::SetCtrlCVector(SavedCtrlCVector);
  platform::SetBreakState(SavedBreakState);
  platform::EndProcess(status, cause);
}

// Why an operation on the output failed, as a line for standard error; empty when not known.
std::string OutputFailureCause(const platform::IoResult& failure) {
  return failure.cause.empty() ? failure.cause : "pixspool: " + failure.cause;
}

[[noreturn]] void EndNoGraphicsOption() {
  ClearScreen();
  EmptyLine();
  WriteLine("ERROR   Rainbow Graphics Option (RGO) not detected.");
  WriteLine("        If you have an RGO installed, check it for faults.");
  WriteLine("        Halting PIXSPOOL");
  NormalVideo();
  CursorOn();
  CommonEnding(kStatusError);
}

// A terminal smaller than the screen would garble it: the run ends before anything is drawn.
[[noreturn]] void EndTerminalTooSmall(int rows, int columns) {
  platform::ReportError("pixspool: the terminal is " + std::to_string(columns) + " x " +
                        std::to_string(rows) + "; the screen needs at least " +
                        std::to_string(platform::kScreenColumns) + " x " +
                        std::to_string(platform::kScreenRows) + " (columns x rows)");
  CommonEnding(kStatusError);
}

[[noreturn]] void EndHelp() {
  // A reader that stops reading the help has had what it wanted.
  platform::Stdout().EndQuietlyAtClosedPipe(kStatusNormal);
  WriteHelpText();
  NormalVideo();
  CommonEnding(kStatusNormal);
}

[[noreturn]] void EndQuit() {
  ClearScreen();
  CursorOn();
  CommonEnding(kStatusNormal);
}

[[noreturn]] void EndOpenFailure(const std::string& name, const platform::IoResult& failure) {
  ClearScreen();
  EmptyLine();
  WriteLineWithName("ERROR   Cannot open sixel file: ", name);
  WriteLine("        Halting PIXSPOOL.");
  NormalVideo();
  CursorOn();
  CommonEnding(kStatusError, OutputFailureCause(failure));
}

[[noreturn]] void EndCloseFailure(const std::string& name, const platform::IoResult& failure) {
  ClearScreen();
  EmptyLine();
  WriteLineWithName("ERROR    Cannot close sixel file: ", name);
  WriteLine("         Halting PIXSPOOL");
  NormalVideo();
  CursorOn();
  CommonEnding(kStatusError, OutputFailureCause(failure));
}

[[noreturn]] void EndNormal() {
  NormalVideo();
  ClearScreen();
  CursorOn();
  CommonEnding(kStatusNormal);
}

// The cursor is on while OutputFile is created, and off again at once.
platform::IoResult CreateWithCursorOn(OutputFile& output) {
  CursorOn();
  platform::IoResult result = output.Create();
  CursorOff();
  return result;
}

DumpPlan PlanFor(const DumpSettingsRecord& settings, const bool (&selection)[16]) {
  DumpPlan plan;
  plan.high_resolution = settings.HighResolution;
  plan.small_size = settings.SmallSize;
  if (settings.SixelProtocol)
    plan.protocol = settings.La100Aspect ? Protocol::kSixelLa100 : Protocol::kSixelLa50;
  else
    plan.protocol = settings.EpsonCorrected ? Protocol::kEpsonCorrected : Protocol::kEpsonUncorrected;
  plan.negative = settings.Negative;
  for (int i = 0; i < 16; ++i) plan.colour_selection[i] = selection[i];
  return plan;
}

}  // namespace

void RunPixspool() {
  DumpSettingsRecord DumpSettings;
  bool ColourSelection[16];
  // Row 21 of the progress panel: 69 blanks, or the disk-space warning.
  std::string WarningLine(69, ' ');
  SavedCtrlCVector = platform::GetCtrlCVector();
  platform::SetCtrlCVector(&CtrlCHandler);
  SwitchBreakOff(SavedBreakState);
  ReadColourSelection(ColourSelection);
  // The option is tested before the command line is read: -h does not help without it.
  if (!GraphicsOptionPresent()) EndNoGraphicsOption();
  if (!ParseOptions(platform::CommandTail(), DumpSettings)) EndInvalidPreviewTime();
  if (DumpSettings.ShowHelp) EndHelp();
  int rows = 0, columns = 0;
  if (platform::Stdout().WindowSize(rows, columns) &&
      (rows < platform::kScreenRows || columns < platform::kScreenColumns))
    EndTerminalTooSmall(rows, columns);

  CursorOff();
  const uint16_t MenuKey = RunOptionsMenu(DumpSettings, ColourSelection);
  if (MenuKey == platform::kKeyExit || MenuKey == platform::kKeyCancel) EndQuit();

  const DumpPlan plan = PlanFor(DumpSettings, ColourSelection);
  const double size_estimate = ChooseSizeEstimate(DumpSettings);

  CursorOn();
  OutputFile output(platform::Files(), DumpSettings.OutputName);
  CursorOff();
  if (output.Name() != "PRN") {
    // Created once before the free space is measured, so that an old file's size counts as free.
    if (platform::IoResult created = CreateWithCursorOn(output); !created.Ok())
      EndOpenFailure(output.Name(), created);
    CheckFreeDiskSpace(output.Name(), size_estimate, WarningLine);
  }
  if (platform::IoResult created = CreateWithCursorOn(output); !created.Ok())
    EndOpenFailure(output.Name(), created);

  if (DumpSettings.Preview) PreviewPicture(plan.high_resolution, DumpSettings.PreviewMillis);
  OptionPlaneSource planes(plan.high_resolution);
  ProgressPanelObserver observer(WarningLine);
  AbortKeyWatch abort_keys;
  platform::Files().WatchDuringWaits(&abort_keys);
  const DumpOutcome outcome = WriteDump(plan, planes, output, observer);
  platform::Files().WatchDuringWaits(nullptr);
  // EXIT or CANCEL while the printer took no data: the printer command has been stopped, so the
  // part written is never printed; the output ends as an abort does.
  const bool aborted = outcome.end == DumpEnd::kAborted ||
                       (outcome.end == DumpEnd::kWriteFailed && output.WriteFailure() == ECANCELED);
  if (outcome.end == DumpEnd::kWriteFailed && !aborted)
    FatalWriteError(output.Name(), output.WriteFailure());

  CursorOn();
  const platform::IoResult closed = output.Close();
  CursorOff();
  if (!closed.Ok()) EndCloseFailure(output.Name(), closed);

  if (aborted)
    ShowAborted();
  else
    ShowDone();
  EndNormal();
}

void EndInvalidPreviewTime() {
  ClearScreen();
  EmptyLine();
  WriteLine("ERROR    Invalid display time.  Must be 0 < time < 30");
  WriteLine("         where time is an integer representing seconds.");
  WriteLine("         Halting PIXSPOOL");
  CommonEnding(kStatusError);
}

void FatalWriteError(const std::string& name, const platform::IoResult& failure) {
  ClearScreen();
  CursorOn();
  EmptyLine();
  WriteLineWithName("ERROR   Disk full error writing sixel file: ", name);
  WriteLine("        Portion already written is OK.");
  WriteLine("        Halting PIXSPOOL");
  NormalVideo();
  CommonEnding(kStatusError, OutputFailureCause(failure));
}

void CtrlCHandler() { FlushKeyboard(); }

void WriteLine(const std::string& text) {
  std::string line = text + "\r\n";
  platform::Stdout().Write(line.data(), line.size());
}

}  // namespace pixspool
