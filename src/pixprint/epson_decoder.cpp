// The Epson decoder: ESC @, ESC L records of pin bytes, paper feeds, spaces and the set-up.
#include "pixprint/stream_bytes.h"
#include "pixprint/stream_decoder.h"
#include "printer_language/epson_encoder.h"

namespace pixspool::pixprint {

bool StreamDecoder::DecodeEpson(bool at_end) {
  const uint8_t* bytes = held_.data();
  const size_t count = held_.size();
  size_t at = at_;
  auto refuse = [&](const std::string& what) {
    return Refuse("not an Epson stream as pixprint writes it: " + what + " at offset " +
                  std::to_string(held_offset_ + at));
  };
  while (at < count) {
    const size_t start = at;
    auto cut_short = [&](const char* what) {
      if (at_end) return refuse(what);
      at_ = start;
      return true;
    };
    if (held_offset_ + start - page_start_ > kMaxPageStreamBytes) break;  // refused by Decode
    const uint8_t c = bytes[at];
    if (!begun_) {
      // Blanks, then ESC @ first.
      if (IsBlank(c)) {
        ++at;
        continue;
      }
      if (c == kEsc && at + 1 >= count) return cut_short("no ESC @");
      if (c != kEsc || bytes[at + 1] != '@') return refuse("no ESC @");
      begun_ = true;
      at += 2;
      continue;
    }
    if (c == '\r') {
      x_ = 0;
      ++at;
      continue;
    }
    if (c == ' ') {
      x_ += printer_language::kEpsonPicaColumns;  // a space of pica, as the stream's start sets it
      ++at;
      continue;
    }
    if (c == kFormFeed) {
      at_ = ++at;
      if (!EndPage()) return false;
      continue;
    }
    if (c != kEsc) return refuse("byte " + Hex(c));
    if (at + 1 >= count) return cut_short("ESC at the end");
    const uint8_t command = bytes[at + 1];
    if (command == '@' || command == 'P' || command == '2') {
      at += 2;  // initialise; pica; line spacing 1/6 inch
    } else if (command == '3') {
      if (at + 2 >= count) return cut_short("ESC 3 cut short");
      at += 3;  // line spacing n/216 inch, for the form length that follows
    } else if (command == 'C') {
      // The form length: ESC C n in lines, ESC C NUL n in inches.
      if (at + 2 >= count || (bytes[at + 2] == 0 && at + 3 >= count)) return cut_short("ESC C cut short");
      at += bytes[at + 2] == 0 ? 4 : 3;
    } else if (command == 'J') {
      if (at + 2 >= count) return cut_short("ESC J cut short");
      y216_ += bytes[at + 2];
      page_prints_ |= bytes[at + 2] != 0;
      at += 3;
    } else if (command == 'L') {
      if (at + 3 >= count) return cut_short("ESC L cut short");
      const size_t columns = bytes[at + 2] + 256u * bytes[at + 3];
      if (at + 4 + columns > count) return cut_short("ESC L with its pin bytes cut short");
      const int64_t top = (y216_ + 1) / 3;  // 1/72 inch rows
      if (columns > 0 && !(canvas_.Fits(x_ + columns - 1, top + 7) && canvas_.Reach(x_ + columns - 1, top)))
        return Refuse(kTooLarge);
      page_prints_ |= columns > 0;
      const uint8_t* pins = bytes + at + 4;
      for (size_t i = 0; i < columns; ++i)
        for (int pin = 0; pin < 8; ++pin)
          if (pins[i] & (0x80 >> pin)) canvas_.Set(static_cast<int>(x_ + i), static_cast<int>(top + pin));
      x_ += columns;
      at += 4 + columns;
    } else {
      return refuse("ESC " + Hex(command));
    }
  }
  at_ = at;
  return true;
}

}  // namespace pixspool::pixprint
