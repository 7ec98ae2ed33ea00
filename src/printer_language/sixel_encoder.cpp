// DEC Sixel output: prologue, margin, run-length-encoded lines, epilogue, the LA100 stretch.
#include "printer_language/sixel_encoder.h"

#include <cstring>

namespace pixspool::printer_language {
namespace {

// The left margins, in blank columns, that centre a line on the paper.
constexpr const char* kSmallLa50Margin = "!182?";
constexpr const char* kSmallLa100Margin = "!227?";
constexpr const char* kLargeLa50Margin = "!96?";
constexpr const char* kLargeLa100Margin = "!113?";

// The shortest run the printer streams write in the repeat form "!<count><code>": three, as
// the program has always written them (the golden dumps hold it), though "!3x" is no shorter
// than "xxx".
constexpr int kRepeatFrom = 3;

// Appends a run of `length` codes `code`: the repeat form from kRepeatFrom on.
uint8_t* AppendRun(uint8_t* at, uint8_t code, int length) {
  if (length < kRepeatFrom) {
    for (int i = 0; i < length; ++i) *at++ = code;
    return at;
  }
  char digits[4];
  int n = 0;
  for (int k = length; k > 0; k /= 10) digits[n++] = static_cast<char>('0' + k % 10);
  *at++ = '!';
  while (n > 0) *at++ = static_cast<uint8_t>(digits[--n]);
  *at++ = code;
  return at;
}

}  // namespace

void La100Stretch(PrinterLine& line) {
  uint8_t stretched[kLineCapacity];
  size_t length = 0;
  for (int j = 1; j <= line.LineLength; ++j) {
    stretched[length++] = line.LineBuffer[j];
    if (j % 4 == 0) stretched[length++] = line.LineBuffer[j];
  }
  std::memcpy(&line.LineBuffer[1], stretched, length);
  line.LineLength = static_cast<uint16_t>(line.LineLength + line.LineLength / 4);
}

SixelEncoder::SixelEncoder(ByteSink& sink, bool small_size, bool la100)
    : sink_(sink),
      margin_prefix_(small_size ? (la100 ? kSmallLa100Margin : kSmallLa50Margin)
                                : (la100 ? kLargeLa100Margin : kLargeLa50Margin)),
      la100_(la100) {}

SixelEncoder::SixelEncoder(ByteSink& sink, SixelPageGrid grid)
    : sink_(sink), margin_prefix_(""), la100_(false), grid_(grid) {}

platform::Status SixelEncoder::BeginGraphics() {
  // ESC P q: device control string, Sixel graphics, no parameters (1/144 inch across).
  static constexpr uint8_t kSixelIntroducer[] = {0x1B, 'P', 'q'};
  // ESC P 4 q: Sixel graphics, Ps1 4: 1/180 inch across, dots 2.5 times as tall as wide.
  static constexpr uint8_t kSixel180Introducer[] = {0x1B, 'P', '4', 'q'};
  if (grid_ == SixelPageGrid::k180) return sink_.Write(kSixel180Introducer, sizeof kSixel180Introducer);
  return sink_.Write(kSixelIntroducer, sizeof kSixelIntroducer);
}

platform::Status SixelEncoder::EndGraphics() {
  // ESC \: string terminator, ends the Sixel device control string.
  static constexpr uint8_t kStringTerminator[] = {0x1B, '\\'};
  return sink_.Write(kStringTerminator, sizeof kStringTerminator);
}

platform::Status SixelEncoder::EncodeLine(const PrinterLine& line) {
  const PrinterLine* codes = &line;
  if (la100_) {
    std::memcpy(stretched_.LineBuffer, line.LineBuffer, line.LineLength + 1u);
    stretched_.LineLength = line.LineLength;
    La100Stretch(stretched_);
    codes = &stretched_;
  }
  const size_t margin = std::strlen(margin_prefix_);
  std::memcpy(encoded_line_, margin_prefix_, margin);
  uint8_t* at = encoded_line_ + margin;
  const uint8_t* buffer = codes->LineBuffer;
  const int length = codes->LineLength;
  int j = 1;
  while (j <= length) {
    const uint8_t code = buffer[j];
    int run = 1;
    while (j + run <= length && buffer[j + run] == code) ++run;
    at = AppendRun(at, code, run);
    j += run;
  }
  *at++ = '-';  // "-": Sixel graphics new line
  return sink_.Write(encoded_line_, static_cast<size_t>(at - encoded_line_));
}

}  // namespace pixspool::printer_language
