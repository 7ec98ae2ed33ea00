// The preview: the picture on the monitor for the preview time, then the text screen again.
#include "rgo/preview.h"

#include "board/option_ports.h"

namespace pixspool {

using namespace platform;  // the option's ports and bits

void PreviewPicture(GraphicsOption& option, Terminal& terminal, bool high_resolution,
                    int16_t preview_millis) {
  BeginPreview(option, high_resolution);
  terminal.Delay(static_cast<uint16_t>(preview_millis));
  EndPreview(option);
}

void BeginPreview(GraphicsOption& option, bool high_resolution) {
  option.WaitControllerReady();
  option.PortOut(kVideoControlPort, kVideoShowGraphics);
  option.RegisterEFValue = kAluInhibitAllPlanes;
  option.RegisterBFValue = kModeColourOn | kModeScrollMapProtect;
  if (!high_resolution) {
    ClearBit(kModeHighResolutionBit, option.RegisterBFValue);
  } else {
    SetBit(kModeHighResolutionBit, option.RegisterBFValue);
  }
  option.WritePorts54And55(0, 0);
  option.WriteRegisterEF();
  option.WriteRegisterBF();
}

void EndPreview(GraphicsOption& option) {
  option.WaitControllerReady();
  ClearBit(kModeColourOnBit, option.RegisterBFValue);
  option.WriteRegisterBF();
  option.PortOut(kVideoControlPort, kVideoShowText);
  option.DisplayOff();
}

}  // namespace pixspool
