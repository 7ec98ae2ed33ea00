// The preview: the picture on the monitor for the preview time, then the text screen again.
#include "rgo/preview.h"

#include "console/terminal.h"
#include "rgo/graphics_option.h"

namespace pixspool {

namespace {

constexpr uint16_t kVideoControlPort = 0x0A;
constexpr uint8_t kShowGraphics = 0x87;  // the option's picture on the monitor
constexpr uint8_t kShowText = 0x83;      // the monitor back to the text screen

}  // namespace

void PreviewPicture(bool high_resolution, int16_t preview_millis) {
  BeginPreview(high_resolution);
  Delay(static_cast<uint16_t>(preview_millis));
  EndPreview();
}

void BeginPreview(bool high_resolution) {
  WaitControllerReady();
  PortOut(kVideoControlPort, kShowGraphics);
  RegisterEFValue = 0x0F;
  RegisterBFValue = 0xA0;
  if (!high_resolution) {
    ClearBit(0, RegisterBFValue);
  } else {
    SetBit(0, RegisterBFValue);
  }
  WritePorts54And55(0, 0);
  WriteRegisterEF();
  WriteRegisterBF();
}

void EndPreview() {
  WaitControllerReady();
  ClearBit(7, RegisterBFValue);
  WriteRegisterBF();
  PortOut(kVideoControlPort, kShowText);
  DisplayOff();
}

}  // namespace pixspool
