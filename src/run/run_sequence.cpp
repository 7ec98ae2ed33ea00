// The run from start to end, and every end of the program.
#include "run/run_sequence.h"

#include "capture/large_scan.h"
#include "capture/small_scan.h"
#include "console/firmware.h"
#include "console/options_menu.h"
#include "console/progress_panel.h"
#include "console/terminal.h"
#include "platform/process.h"
#include "rgo/graphics_option.h"
#include "rgo/preview.h"
#include "run/help_text.h"
#include "run/output_file.h"
#include "run/settings.h"
#include "run/size_estimate.h"

namespace pixspool {

std::string WarningLine;
int16_t ResolutionShift = 2;
bool Aborted = false;
uint16_t MenuKey = 0;
double SizeEstimate = 0;

namespace {

constexpr int kStatusNormal = 0;
constexpr int kStatusError = 1;
constexpr uint16_t kKeyExit = 11;
constexpr uint16_t kKeyCancel = 15;

platform::CtrlCHandlerFn SavedCtrlCVector = nullptr;
uint8_t SavedBreakState = 0;

void SwitchBreakOff(uint8_t& state) {
  state = platform::GetBreakState();
  platform::SetBreakState(0);
}

void EmptyLine() { platform::Stdout().Write("\r\n", 2); }

void WriteLineWithName(const std::string& text) { WriteLine(text + DumpSettings.OutputName); }

[[noreturn]] void CommonEnding(int status) {
  platform::SetCtrlCVector(SavedCtrlCVector);
  platform::SetBreakState(SavedBreakState);
  platform::EndProcess(status);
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

[[noreturn]] void EndHelp() {
  WriteHelpText();
  NormalVideo();
  CommonEnding(kStatusNormal);
}

[[noreturn]] void EndQuit() {
  ClearScreen();
  CursorOn();
  CommonEnding(kStatusNormal);
}

[[noreturn]] void EndOpenFailure() {
  ClearScreen();
  EmptyLine();
  WriteLineWithName("ERROR   Cannot open sixel file: ");
  WriteLine("        Halting PIXSPOOL.");
  NormalVideo();
  CursorOn();
  CommonEnding(kStatusError);
}

[[noreturn]] void EndCloseFailure() {
  ClearScreen();
  EmptyLine();
  WriteLineWithName("ERROR    Cannot close sixel file: ");
  WriteLine("         Halting PIXSPOOL");
  NormalVideo();
  CursorOn();
  CommonEnding(kStatusError);
}

[[noreturn]] void EndNormal() {
  NormalVideo();
  ClearScreen();
  CursorOn();
  CommonEnding(kStatusNormal);
}

// The cursor is on while OutputFile is created, and off again at once.
int CreateWithCursorOn() {
  CursorOn();
  int result = CreateOutputFile();
  CursorOff();
  return result;
}

}  // namespace

void RunPixspool() {
  WarningLine = std::string(69, ' ');
  SavedCtrlCVector = platform::GetCtrlCVector();
  platform::SetCtrlCVector(&CtrlCHandler);
  SwitchBreakOff(SavedBreakState);
  ReadColourSelection(ColourSelection);
  // The option is tested before the command line is read: -h does not help without it.
  if (!GraphicsOptionPresent()) EndNoGraphicsOption();
  ParseOptions();
  FillBaseEstimates();
  if (DumpSettings.ShowHelp) EndHelp();

  CursorOff();
  MenuKey = RunOptionsMenu();
  if (MenuKey == kKeyExit || MenuKey == kKeyCancel) EndQuit();

  ResolutionShift = DumpSettings.HighResolution ? 2 : 1;
  ChooseSizeEstimate();

  CursorOn();
  BindOutputFile(DumpSettings.OutputName);
  CursorOff();
  if (DumpSettings.OutputName != "PRN") {
    // Created once before the free space is measured, so that an old file's size counts as free.
    if (CreateWithCursorOn() != 0) EndOpenFailure();
    CheckFreeDiskSpace();
  }
  if (CreateWithCursorOn() != 0) EndOpenFailure();

  if (DumpSettings.Preview) PreviewPicture();
  if (DumpSettings.SmallSize)
    ScanSmall();
  else
    ScanLarge();

  CursorOn();
  int closed = CloseOutputFile();
  CursorOff();
  if (closed != 0) EndCloseFailure();

  if (Aborted)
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

void FatalWriteError() {
  ClearScreen();
  CursorOn();
  EmptyLine();
  WriteLineWithName("ERROR   Disk full error writing sixel file: ");
  WriteLine("        Portion already written is OK.");
  WriteLine("        Halting PIXSPOOL");
  NormalVideo();
  CommonEnding(kStatusError);
}

void CtrlCHandler() { FlushKeyboard(); }

void WriteLine(const std::string& text) {
  std::string line = text + "\r\n";
  platform::Stdout().Write(line.data(), line.size());
}

}  // namespace pixspool
