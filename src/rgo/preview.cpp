// The preview: the picture on the monitor for the preview time, then the text screen again.
#include "rgo/preview.h"

#include "board/option_ports.h"

namespace pixspool::rgo {

void PreviewPicture(GraphicsOption& option, terminal::Terminal& terminal, bool high_resolution,
                    int16_t preview_millis) {
  // The delay runs between the two switches, so the picture stays up for its whole length.
  BeginPreview(option, high_resolution);
  terminal.Delay(static_cast<uint16_t>(preview_millis));
  EndPreview(option);
}

void BeginPreview(GraphicsOption& option, bool high_resolution) {
  option.WaitControllerReady();
  option.PortOut(board::kVideoControlPort, board::kVideoShowGraphics);
  option.RegisterEFValue = board::kAluInhibitAllPlanes;
  // Assigned, not merged, so plane bits left by an earlier ReadPlaneBytes are dropped.
  option.RegisterBFValue = board::kModeColourOn | board::kModeScrollMapProtect;
  if (!high_resolution) {
    ClearBit(board::kModeHighResolutionBit, option.RegisterBFValue);
  } else {
    SetBit(board::kModeHighResolutionBit, option.RegisterBFValue);
  }
  option.WritePorts54And55(0, 0);
  option.WriteRegisterEF();
  option.WriteRegisterBF();
}

// Changes one bit of the RegisterBFValue that BeginPreview left, so the resolution bit stays as it
// was.
void EndPreview(GraphicsOption& option) {
  option.WaitControllerReady();
  ClearBit(board::kModeColourOnBit, option.RegisterBFValue);
  option.WriteRegisterBF();
  option.PortOut(board::kVideoControlPort, board::kVideoShowText);
  // Has to come after WaitControllerReady, which turns the display on as a side effect.
  option.DisplayOff();
}

}  // namespace pixspool::rgo
