#pragma once
// An emulated Rainbow Graphics Option over a bitmap memory that holds a picture.
// It answers the option's ports as the hardware does for everything the program sends.
#include <cstdint>
#include <memory>

#include "board/ports.h"
#include "picture/monitor.h"
#include "picture/picture.h"

namespace pixspool::board {

class EmulatedGraphicsOption final : public PortBus {
 public:
  /// An option not fitted: port 08h reads bit 2 set, nothing else answers.
  EmulatedGraphicsOption();
  ~EmulatedGraphicsOption() override;
  EmulatedGraphicsOption(const EmulatedGraphicsOption&) = delete;
  EmulatedGraphicsOption& operator=(const EmulatedGraphicsOption&) = delete;
  /// Fits the option and fills its bitmap memory with `picture` in the layout of its resolution.
  void Load(const picture::Picture& picture);
  /// Takes the option out again: it answers as not fitted.
  void Unload();
  /// True while a picture is loaded: the option answers as fitted.
  bool Fitted() const;

  uint8_t In(uint16_t port) override;
  void Out(uint16_t port, uint8_t value) override;

  /// The colour index of pixel (x, y) as the bitmap memory holds it, at the resolution loaded.
  int PixelColour(int x, int y) const;
  /// Commands the controller did not know (ignored, as the chip does).
  int UnknownCommands() const;

  // What the program last wrote, for a view of the monitor and for tests.
  uint8_t ModeRegister() const;   // option register BFh
  uint8_t AluRegister() const;    // option register EFh
  uint8_t VideoControl() const;   // port 0Ah
  uint16_t WriteMask() const;     // ports 55h (high byte) and 54h (low byte)
  bool DisplayEnabled() const;    // the last BCTRL was 0Dh
  /// Where the picture goes when the program puts it on the monitor (nullptr: nowhere). It is
  /// there while port 0Ah routes it to the monitor unblanked, the mode register has the colour
  /// outputs on and the controller's display is enabled.
  void ConnectMonitor(picture::MonitorView* monitor);

 private:
  struct State;
  std::unique_ptr<State> state_;
  picture::MonitorView* monitor_ = nullptr;
  void FollowMonitor();
};

}  // namespace pixspool::board
