// The POSIX keyboard.
#include "platform/keyboard.h"
