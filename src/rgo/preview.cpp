// The preview: the picture on the monitor for the preview time, then the text screen again.
#include "rgo/preview.h"

#include "console/terminal.h"
#include "board/option_ports.h"
#include "rgo/graphics_option.h"

namespace pixspool {

using namespace platform;  // the option's ports and bits

void PreviewPicture(bool high_resolution, int16_t preview_millis) {
  BeginPreview(high_resolution);
  Delay(static_cast<uint16_t>(preview_millis));
  EndPreview();
}

void BeginPreview(bool high_resolution) {
  WaitControllerReady();
  PortOut(kVideoControlPort, kVideoShowGraphics);
  RegisterEFValue = kAluInhibitAllPlanes;
  RegisterBFValue = kModeColourOn | kModeScrollMapProtect;
  if (!high_resolution) {
    ClearBit(kModeHighResolutionBit, RegisterBFValue);
  } else {
    SetBit(kModeHighResolutionBit, RegisterBFValue);
  }
  WritePorts54And55(0, 0);
  WriteRegisterEF();
  WriteRegisterBF();
}

void EndPreview() {
  WaitControllerReady();
  ClearBit(kModeColourOnBit, RegisterBFValue);
  WriteRegisterBF();
  PortOut(kVideoControlPort, kVideoShowText);
  DisplayOff();
}

}  // namespace pixspool
