#include "capture/sixel_encoder.h"

#include <cstdint>
#include <cstring>

#include "capture/buffers.h"
#include "run/output_file.h"
#include "run/run_sequence.h"
#include "run/settings.h"

namespace pixspool {
namespace {

// Work buffers for one line. An encoded run of k >= 3 codes takes 2 + digits(k) <= k bytes, so
// the encoded line never outgrows the line itself.
uint8_t encoded_line[kLineCapacity];
uint8_t stretched_line[kLineCapacity];

void WriteOrFail(const void* bytes, size_t count) {
  if (WriteOutputFile(bytes, count) != 0) FatalWriteError();
}

// Appends a run of `length` codes `code` in the repeat form "!<count><code>" from three on.
size_t AppendRun(size_t at, uint8_t code, int length) {
  if (length < 3) {
    for (int i = 0; i < length; ++i) encoded_line[at++] = code;
    return at;
  }
  char digits[4];
  int n = 0;
  for (int k = length; k > 0; k /= 10) digits[n++] = static_cast<char>('0' + k % 10);
  encoded_line[at++] = '!';
  while (n > 0) encoded_line[at++] = static_cast<uint8_t>(digits[--n]);
  encoded_line[at++] = code;
  return at;
}

}  // namespace

void BeginGraphics() {
  if (DumpSettings.SixelProtocol) {
    // ESC P q: device control string, Sixel graphics, no parameters.
    static constexpr uint8_t kSixelIntroducer[] = {0x1B, 'P', 'q'};
    WriteOrFail(kSixelIntroducer, sizeof kSixelIntroducer);
  } else {
    // ESC @: initialise the printer.
    static constexpr uint8_t kEpsonInitialise[] = {0x1B, '@'};
    WriteOrFail(kEpsonInitialise, sizeof kEpsonInitialise);
  }
}

void EndGraphics() {
  if (!DumpSettings.SixelProtocol) return;  // an Epson dump has no epilogue
  // ESC \: string terminator, ends the Sixel device control string.
  static constexpr uint8_t kStringTerminator[] = {0x1B, '\\'};
  WriteOrFail(kStringTerminator, sizeof kStringTerminator);
}

void La100Stretch() {
  size_t length = 0;
  for (int j = 1; j <= LineLength; ++j) {
    stretched_line[length++] = LineBuffer[j];
    if (j % 4 == 0) stretched_line[length++] = LineBuffer[j];
  }
  std::memcpy(&LineBuffer[1], stretched_line, length);
  LineLength = static_cast<uint16_t>(LineLength + LineLength / 4);
}

void EncodeSixelLine() {
  size_t encoded = 0;
  int j = 1;
  while (j <= LineLength) {
    uint8_t code = LineBuffer[j];
    int run = 1;
    while (j + run <= LineLength && LineBuffer[j + run] == code) ++run;
    encoded = AppendRun(encoded, code, run);
    j += run;
  }
  for (size_t i = 0; i < encoded; ++i) WriteOrFail(&encoded_line[i], 1);
  // "-": Sixel graphics new line.
  static constexpr uint8_t kGraphicsNewLine = '-';
  WriteOrFail(&kGraphicsNewLine, 1);
}

}  // namespace pixspool
