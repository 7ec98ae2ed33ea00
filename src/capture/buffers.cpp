/*
 * Defines the storage behind the shared capture buffers, with the counts starting at their
 * small-dump, high-resolution values.
 */
#include "capture/buffers.h"

namespace pixspool {

uint8_t PlaneBuffer[4][240];
uint8_t BandBuffer[6][240];
uint8_t PlaneCount = 2;
uint8_t ReadCount = 50;
const char* MarginPrefix = "!182?";

uint8_t LineBuffer[kLineCapacity + 1];
uint16_t LineLength = 0;

uint8_t GroupRows[4][240];
uint8_t DoubledUpper[240];
uint8_t DoubledLower[240];

}  // namespace pixspool
