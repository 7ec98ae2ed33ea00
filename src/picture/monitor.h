#pragma once
// The Rainbow's monitor as the emulated option sees it: it is told when the option's picture comes
// onto it and when the text screen does again.
#include "picture/picture.h"

namespace pixspool::picture {

/// What the emulated option tells the monitor.
class MonitorView {
 public:
  virtual ~MonitorView() = default;
  /// The option's picture comes onto the monitor: `shown` is the bitmap at the resolution the
  /// option displays, with its colour map.
  virtual void ShowPicture(const Picture& shown) = 0;
  /// The monitor shows the text screen again.
  virtual void ShowText() = 0;
};

}  // namespace pixspool::picture
