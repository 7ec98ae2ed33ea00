// The POSIX local clock.
#include "platform/clock.h"
