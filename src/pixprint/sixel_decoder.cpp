// The Sixel decoder: set-up sequences and text outside graphics, six-dot columns inside them.
#include <algorithm>

#include "pixprint/stream_bytes.h"
#include "pixprint/stream_decoder.h"

namespace pixspool::pixprint {

bool StreamDecoder::DecodeSixel(bool at_end) {
  size_t at = at_;
  while (at < held_.size()) {
    const size_t start = at;
    if (held_offset_ + start - page_start_ > kMaxPageStreamBytes) break;  // refused by Decode
    const Step step = in_graphics_ ? SixelGraphics(at, at_end) : SixelText(at, at_end);
    if (step == Step::kRefused) return false;
    if (step == Step::kHeld) {
      // A command cut short by the end of what is held: kept for the next piece, or at the very
      // end of the stream, the end of the decoding.
      at_ = at_end ? held_.size() : start;
      return true;
    }
  }
  at_ = at;
  return true;
}

bool StreamDecoder::SixelNumber(size_t& at, uint32_t& value) const {
  value = 0;
  while (at < held_.size() && IsDigit(held_[at]))
    value = std::min<uint32_t>(value * 10 + (held_[at++] - '0'), 1u << 24);
  return at < held_.size();
}

StreamDecoder::Step StreamDecoder::SixelText(size_t& at, bool at_end) {
  const uint8_t* bytes = held_.data();
  const size_t count = held_.size();
  const size_t start = at;
  auto offset = [&](size_t i) { return std::to_string(held_offset_ + i); };
  auto refuse = [&](const std::string& why) {
    Refuse(why);
    return Step::kRefused;
  };
  const uint8_t c = bytes[at];
  if (c == kEsc && at + 1 >= count && !at_end) return Step::kHeld;
  if (c == kDcs8 || (c == kEsc && at + 1 < count && bytes[at + 1] == 'P')) {
    at += c == kDcs8 ? 1 : 2;
    while (at < count && (IsDigit(bytes[at]) || bytes[at] == ';')) ++at;
    if (at >= count) return Step::kHeld;
    if (bytes[at] != 'q') {
      if (!begun_)
        return refuse("not a Sixel stream: a device control string other than Sixel graphics "
                      "at offset " + offset(start));
      return Step::kNext;  // another device control string, skipped as text
    }
    ++at;
    in_graphics_ = begun_ = page_prints_ = true;
    x_ = 0;
    band_used_ = false;
    return Step::kNext;
  }
  if (begun_) {
    ++at;
    if (c == kFormFeed) {
      at_ = at;
      if (!EndPage()) return Step::kRefused;
    }
    return Step::kNext;
  }
  // Before the first graphics: blanks and set-up sequences only.
  if (IsBlank(c)) {
    ++at;
    return Step::kNext;
  }
  if (c == kEsc && at + 1 >= count)
    return refuse("not a Sixel stream: ESC at the end, before any ESC P q");
  if (c == kCsi8 || (c == kEsc && bytes[at + 1] == '[')) {
    // CSI: parameter bytes, intermediate bytes, a final byte.
    at += c == kCsi8 ? 1 : 2;
    while (at < count && bytes[at] >= 0x30 && bytes[at] <= 0x3F) ++at;
    while (at < count && bytes[at] >= 0x20 && bytes[at] <= 0x2F) ++at;
    if (at >= count) return Step::kHeld;
    if (bytes[at] < 0x40 || bytes[at] > 0x7E)
      return refuse("not a Sixel stream: a control sequence cut by byte " + Hex(bytes[at]) +
                    " at offset " + offset(at));
    ++at;
    return Step::kNext;
  }
  if (c == kEsc) {
    // ESC, intermediate bytes, a final byte.
    ++at;
    while (at < count && bytes[at] >= 0x20 && bytes[at] <= 0x2F) ++at;
    if (at >= count) return Step::kHeld;
    if (bytes[at] < 0x30 || bytes[at] > 0x7E)
      return refuse("not a Sixel stream: an escape sequence cut by byte " + Hex(bytes[at]) +
                    " at offset " + offset(at));
    ++at;
    return Step::kNext;
  }
  return refuse("not a Sixel stream: byte " + Hex(c) + " at offset " + offset(start) +
                ", before any ESC P q");
}

StreamDecoder::Step StreamDecoder::SixelGraphics(size_t& at, bool at_end) {
  const uint8_t* bytes = held_.data();
  const size_t count = held_.size();
  const uint8_t c = bytes[at];
  if (c == kSt8 || c == kEsc) {
    if (c == kEsc && at + 1 >= count && !at_end) return Step::kHeld;
    // ESC \ ends the graphics; any other escape ends them too and is read as text.
    at += c == kSt8 ? 1 : (at + 1 < count && bytes[at + 1] == '\\') ? 2 : 0;
    in_graphics_ = false;
    // The next graphics begin below what these printed.
    if (band_used_) band_y_ += 6;
    return Step::kNext;
  }
  ++at;
  uint32_t repeat = 1;
  uint8_t code = c;
  if (c == '!') {
    if (!SixelNumber(at, repeat)) return Step::kHeld;
    code = bytes[at++];
  } else if (c == '"') {
    // Raster attributes: aspect numerator and denominator, then the picture's size, which the
    // page holds at least.
    uint32_t values[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4; ++i) {
      if (!SixelNumber(at, values[i])) return Step::kHeld;
      if (i == 3 || bytes[at] != ';') break;
      ++at;
    }
    if ((values[2] > 0 || values[3] > 0) &&
        !canvas_.Reach(std::max<int64_t>(values[2], 1) - 1,
                       band_y_ + std::max<int64_t>(values[3], 1) - 1)) {
      Refuse(kTooLarge);
      return Step::kRefused;
    }
    return Step::kNext;
  } else if (c == '#') {
    // A colour: selected or defined; the printers have one ink.
    uint32_t ignored;
    if (!SixelNumber(at, ignored)) return Step::kHeld;
    while (bytes[at] == ';') {
      ++at;
      if (!SixelNumber(at, ignored)) return Step::kHeld;
    }
    return Step::kNext;
  } else if (c == '$') {
    x_ = 0;
    return Step::kNext;
  } else if (c == '-') {
    x_ = 0;
    band_y_ += 6;
    band_used_ = false;
    return Step::kNext;
  }
  if (code < 63 || code > 126) return Step::kNext;  // blanks and line ends inside graphics
  if (repeat == 0) repeat = 1;
  if (!canvas_.Reach(x_ + repeat - 1, band_y_ + 5)) {
    Refuse(kTooLarge);
    return Step::kRefused;
  }
  band_used_ = true;
  const int bits = code - 63;
  if (bits != 0)
    for (uint32_t i = 0; i < repeat; ++i)
      for (int b = 0; b < 6; ++b)
        if (bits & (1 << b)) canvas_.Set(static_cast<int>(x_ + i), static_cast<int>(band_y_ + b));
  x_ += repeat;
  return Step::kNext;
}

}  // namespace pixspool::pixprint
