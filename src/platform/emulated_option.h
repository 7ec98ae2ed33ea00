#pragma once
// An emulated Rainbow Graphics Option: it answers the option's ports as the hardware does for
// everything the program sends, over a bitmap memory that holds a picture.
#include "platform/ports.h"

namespace pixspool::platform {

/// Reads PIXSPOOL_PICTURE, fills the emulated option's memory with the picture it names (or
/// leaves the option unfitted, after one line on standard error when the picture cannot be
/// read), and installs it as the port bus.
void InstallEmulatedOption();

}  // namespace pixspool::platform
