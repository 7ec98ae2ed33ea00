// Text pages in the printer's own characters: the set-up, the lines with their overstrikes, the
// pages and their margins, the reset at the end.
#include "printer_language/text_stream.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "printer_language/form_length.h"

namespace pixspool::printer_language {

namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kFormFeed = 0x0C;
constexpr uint8_t kShiftIn = 0x0F;  // Epson SI: condensed type
// A column past the line's end that a line cut short stops counting at.
constexpr int kColumnLimit = 1 << 20;
// The most bytes one cell takes: a change of set (3), of attributes (DEC CSI 0;1;4m: 8) and its byte.
constexpr size_t kCellBytes = 12;

bool IsDec(PagePrinter printer) { return printer != PagePrinter::kEpson; }

// Writes "ESC [ n final" (a DEC control sequence with one parameter) into `out`; its length.
size_t ControlSequence(int n, char final_byte, uint8_t* out) {
  return static_cast<size_t>(std::snprintf(reinterpret_cast<char*>(out), 16, "\x1b[%d%c", n, final_byte));
}

}  // namespace

bool ParseTextPitch(const std::string& value, TextPitch& pitch) {
  if (value == "10") pitch = TextPitch::k10;
  else if (value == "12") pitch = TextPitch::k12;
  else if (value == "16.5") pitch = TextPitch::k16_5;
  else if (value == "17") pitch = TextPitch::k17;
  else return false;
  return true;
}

int PitchTenths(TextPitch pitch) {
  switch (pitch) {
    case TextPitch::k10:
      return 100;
    case TextPitch::k12:
      return 120;
    case TextPitch::k16_5:
      return 165;
    case TextPitch::k17:
      break;
  }
  return 170;
}

bool PrinterHasPitch(PagePrinter printer, TextPitch pitch) {
  if (pitch == TextPitch::k10 || pitch == TextPitch::k12) return true;
  return IsDec(printer) ? pitch == TextPitch::k16_5 : pitch == TextPitch::k17;
}

const char* PrinterPitches(PagePrinter printer) {
  return IsDec(printer) ? "10, 12 or 16.5" : "10, 12 or 17";
}

TextPage TextPageOf(const TextSettings& settings) {
  TextPage page;
  // The printer's line, from its first column (the page's, a margin in from the paper's left
  // edge) to the paper's right edge at most: 8 inches on Letter, Legal and A4 alike.
  const int across = PrinterGrid(settings.printer).across;
  const int64_t on_paper = (int64_t{settings.paper.width_points} - kPageMarginPoints) * across / 72;
  const int64_t line = std::clamp<int64_t>(on_paper, 0, LineDots(settings.printer));
  page.columns = static_cast<int>(std::clamp<int64_t>(line * PitchTenths(settings.pitch) / (across * 10), 1, kMaxTextColumns));
  const int lpi = settings.lines_per_inch;
  // The paper's whole lines; the margins rounded up to whole lines.
  page.form_lines = std::max(settings.paper.height_points * lpi / 72, 1);
  page.top_lines = (kPageMarginPoints * lpi + 71) / 72;
  page.text_lines = std::max(page.form_lines - 2 * page.top_lines, 1);
  if (page.text_lines == 1) page.top_lines = 0;
  return page;
}

TextStream::TextStream(ByteSink& sink, const TextSettings& settings)
    : sink_(sink), settings_(settings), page_(TextPageOf(settings)) {
  page_filled_ = true;  // a form feed before any text prints no blank page
}

platform::Status TextStream::Write(const uint8_t* bytes, size_t count) { return sink_.Write(bytes, count); }

platform::Status TextStream::WriteText(const char* text) {
  return Write(reinterpret_cast<const uint8_t*>(text), std::strlen(text));
}

platform::Status TextStream::Begin() {
  uint8_t out[32];
  size_t n = 0;
  const PagePrinter printer = settings_.printer;
  if (IsDec(printer)) {
    out[n++] = kEsc;  // RIS ESC c: the printer's power-on state
    out[n++] = 'c';
    // DECSHORP CSI Ps w: 1 10, 2 12, 4 16.5 characters an inch.
    const int horizontal = settings_.pitch == TextPitch::k12 ? 2 : settings_.pitch == TextPitch::k10 ? 1 : 4;
    n += ControlSequence(horizontal, 'w', out + n);
    if (printer == PagePrinter::kLa100) {
      // ESC ) <: DEC supplemental as G1; LS1R ESC ~: G1 in the right half (0A0h-0FFh).
      for (uint8_t b : {kEsc, uint8_t(')'), uint8_t('<'), kEsc, uint8_t('~')}) out[n++] = b;
    }
  } else {
    out[n++] = kEsc;  // ESC @: the printer's power-on state
    out[n++] = '@';
    n += SelectSet(printer, kAsciiSet, out + n);  // ESC R 0: USA
    out[n++] = kEsc;  // ESC P: 10 characters an inch; ESC M: 12
    out[n++] = settings_.pitch == TextPitch::k12 ? 'M' : 'P';
    if (settings_.pitch == TextPitch::k17) out[n++] = kShiftIn;  // SI: condensed, 17 an inch
  }
  set_ = kAsciiSet;
  return Write(out, n);
}

platform::Status TextStream::BeginPage() {
  // At the page's top of form, at the power-on spacing of 1/6 inch: its form length, then the
  // text's spacing (DEC: DECVERP CSI Ps z, 2 for 8 lines an inch; Epson: ESC 0).
  const PagePrinter printer = settings_.printer;
  if (platform::Status written = WriteFormLength(sink_, printer, settings_.paper.height_points, pages_);
      !written.Ok())
    return written;
  uint8_t out[32];
  size_t n = 0;
  if (settings_.lines_per_inch == 8) {
    if (IsDec(printer)) {
      n += ControlSequence(2, 'z', out + n);
    } else {
      out[n++] = kEsc;
      out[n++] = '0';
    }
  }
  for (int left = page_.top_lines; left > 0 && n < sizeof out; --left) out[n++] = '\n';
  page_open_ = true;
  return Write(out, n);
}

platform::Status TextStream::EndPage() {
  // FF to the next top of form, and back to 1/6 inch a line for the next page's form length.
  uint8_t out[32];
  size_t n = 0;
  out[n++] = kFormFeed;
  if (settings_.lines_per_inch == 8) {
    if (IsDec(settings_.printer)) {
      n += ControlSequence(1, 'z', out + n);
    } else {
      out[n++] = kEsc;
      out[n++] = '2';
    }
  }
  lines_ = 0;
  page_open_ = false;
  ++pages_;
  return Write(out, n);
}

char32_t TextStream::Printable(char32_t ch) {
  PrinterChar printed;
  if (ch >= 0x20 && ch != 0x7F && !(ch >= 0x80 && ch < 0xA0) && PrinterCharOf(settings_.printer, ch, printed))
    return ch;
  ++replaced_;
  const char32_t stand_in = AsciiStandIn(ch);
  return stand_in != 0 ? stand_in : kTextReplacement;
}

platform::Status TextStream::Feed(const uint8_t* bytes, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const uint8_t b = bytes[i];
    if (pending_need_ > 0) {
      bool continues = (b & 0xC0) == 0x80;
      if (continues && pending_count_ == 1) {
        // The second byte's narrower range: no overlong forms, surrogates or values past 10FFFFh.
        const uint8_t lead = pending_[0];
        if ((lead == 0xE0 && b < 0xA0) || (lead == 0xED && b >= 0xA0) || (lead == 0xF0 && b < 0x90) ||
            (lead == 0xF4 && b >= 0x90))
          continues = false;
      }
      if (continues) {
        pending_[pending_count_++] = b;
        if (pending_count_ < pending_need_) continue;
        char32_t ch = pending_[0] & (0x7F >> pending_need_);
        for (int k = 1; k < pending_need_; ++k) ch = ch << 6 | (pending_[k] & 0x3F);
        pending_need_ = pending_count_ = 0;
        if (platform::Status taken = Take(ch); !taken.Ok()) return taken;
        continue;
      }
      // Not UTF-8 after all: the bytes held are Latin-1 characters.
      const int held = pending_count_;
      pending_need_ = pending_count_ = 0;
      for (int k = 0; k < held; ++k)
        if (platform::Status taken = Take(pending_[k]); !taken.Ok()) return taken;
    }
    if (b >= 0xC2 && b <= 0xF4) {
      pending_[0] = b;
      pending_count_ = 1;
      pending_need_ = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
      continue;
    }
    if (platform::Status taken = Take(b); !taken.Ok()) return taken;
  }
  return {};
}

platform::Status TextStream::Take(char32_t ch) {
  if (escape_length_ > 0) {
    // Inside ESC [ Ps ; ... m: SGR, as a formatter's terminal output sets bold and underline.
    const bool fits = escape_length_ < static_cast<int>(sizeof escape_);
    if (fits && ch < 0x80) escape_[escape_length_++] = static_cast<char>(ch);
    if (fits && escape_length_ == 2 && ch == '[') return {};
    if (fits && escape_length_ > 2 && ((ch >= '0' && ch <= '9') || ch == ';')) return {};
    if (fits && escape_length_ > 2 && ch == 'm') {
      Rendition();
      escape_length_ = 0;
      return {};
    }
    return AbandonEscape(fits && ch < 0x80 ? 0 : ch);
  }
  if (ch == kEsc) {
    escape_[0] = static_cast<char>(kEsc);
    escape_length_ = 1;
    return {};
  }
  switch (ch) {
    case '\n':
      return EndLine();
    case '\r':
      column_ = 0;
      return {};
    case '\t':
      column_ = std::min((column_ / kTabColumns + 1) * kTabColumns, std::max(column_, page_.columns));
      return {};
    case '\f':
      return FormFeed();
    case '\b':
      if (column_ > 0) --column_;
      return {};
    default:
      return Put(ch);
  }
}

void TextStream::Rendition() {
  // The parameters between ESC [ and m; none is 0.
  int value = 0;
  for (int i = 2; i < escape_length_; ++i) {
    const char c = escape_[i];
    if (c >= '0' && c <= '9') {
      value = std::min(value * 10 + (c - '0'), 1000);
      continue;
    }
    if (value == 0) pen_bold_ = pen_underline_ = false;
    else if (value == 1) pen_bold_ = true;
    else if (value == 4) pen_underline_ = true;
    else if (value == 22) pen_bold_ = false;
    else if (value == 24) pen_underline_ = false;
    value = 0;
  }
}

platform::Status TextStream::AbandonEscape(char32_t also) {
  // Not SGR: the ESC shown as the replacement, what followed it taken as text.
  char held[sizeof escape_];
  const int count = escape_length_;
  std::memcpy(held, escape_, sizeof held);
  escape_length_ = 0;
  if (platform::Status put = Put(kEsc); !put.Ok()) return put;
  for (int i = 1; i < count; ++i)
    if (platform::Status taken = Take(static_cast<unsigned char>(held[i])); !taken.Ok()) return taken;
  return also != 0 ? Take(also) : platform::Status();
}

platform::Status TextStream::Put(char32_t ch) {
  const char32_t c = ch == ' ' ? ch : Printable(ch);
  if (column_ >= page_.columns) {
    if (settings_.long_lines == LongLines::kCut) {
      if (c != ' ') ++cut_;
      if (column_ < kColumnLimit) ++column_;
      return {};
    }
    if (platform::Status ended = EndLine(); !ended.Ok()) return ended;
  }
  for (; length_ <= column_; ++length_) cells_[length_] = Cell{};
  Cell& cell = cells_[column_++];
  cell.bold |= pen_bold_ && c != ' ';
  cell.underline |= pen_underline_;
  if (c == ' ') return {};
  if (cell.ch == ' ') {
    cell.ch = c;
  } else if (cell.ch == c) {
    cell.bold = true;  // struck twice
  } else if (c == '_') {
    cell.underline = true;
  } else if (cell.ch == '_') {
    cell.ch = c;
    cell.underline = true;
  } else {
    cell.ch = c;
  }
  return {};
}

platform::Status TextStream::EndLine() {
  const PagePrinter printer = settings_.printer;
  if (!page_open_)
    if (platform::Status begun = BeginPage(); !begun.Ok()) return begun;
  int end = length_;
  while (end > 0 && cells_[end - 1].ch == ' ' && !cells_[end - 1].underline) --end;
  uint8_t out[kMaxTextColumns * kCellBytes + 16];
  size_t n = 0;
  bool bold = false, underline = false;
  auto attributes = [&](bool want_bold, bool want_underline) {
    if (want_bold == bold && want_underline == underline) return;
    if (IsDec(printer)) {
      // SGR: CSI 0 m normal, then 1 bold, 4 underline.
      n += static_cast<size_t>(std::snprintf(reinterpret_cast<char*>(out + n), 12, "\x1b[0%s%sm",
                                             want_bold ? ";1" : "", want_underline ? ";4" : ""));
    } else {
      if (want_bold != bold) {
        out[n++] = kEsc;  // ESC E bold, ESC F not
        out[n++] = want_bold ? 'E' : 'F';
      }
      if (want_underline != underline) {
        out[n++] = kEsc;  // ESC - 1 underline on, ESC - 0 off
        out[n++] = '-';
        out[n++] = want_underline ? '1' : '0';
      }
    }
    bold = want_bold;
    underline = want_underline;
  };
  for (int i = 0; i < end; ++i) {
    const Cell& cell = cells_[i];
    attributes(cell.bold, cell.underline);
    uint8_t byte = ' ';
    if (cell.ch != ' ' && !ByteInSet(printer, set_, cell.ch, byte)) {
      PrinterChar printed;
      PrinterCharOf(printer, cell.ch, printed);  // every cell holds a character the printer has
      if (printed.set != kAnySet) {
        n += SelectSet(printer, printed.set, out + n);
        set_ = printed.set;
      }
      byte = printed.byte;
    }
    out[n++] = byte;
  }
  attributes(false, false);
  out[n++] = '\r';
  out[n++] = '\n';
  length_ = column_ = 0;
  page_filled_ = false;
  if (platform::Status written = Write(out, n); !written.Ok()) return written;
  if (++lines_ < page_.text_lines) return {};
  page_filled_ = true;
  return EndPage();
}

platform::Status TextStream::FormFeed() {
  if (length_ > 0)
    if (platform::Status ended = EndLine(); !ended.Ok()) return ended;
  column_ = 0;
  if (page_open_) return EndPage();
  if (page_filled_) {
    page_filled_ = false;  // the page ended full just before: this form feed was its end
    return {};
  }
  // A page with nothing on it.
  if (platform::Status begun = BeginPage(); !begun.Ok()) return begun;
  return EndPage();
}

platform::Status TextStream::Finish() {
  if (escape_length_ > 0)
    if (platform::Status abandoned = AbandonEscape(0); !abandoned.Ok()) return abandoned;
  const int held = pending_count_;
  pending_need_ = pending_count_ = 0;
  for (int k = 0; k < held; ++k)
    if (platform::Status taken = Take(pending_[k]); !taken.Ok()) return taken;
  if (length_ > 0)
    if (platform::Status ended = EndLine(); !ended.Ok()) return ended;
  if (page_open_)
    if (platform::Status ended = EndPage(); !ended.Ok()) return ended;
  // The power-on state again: RIS ESC c, or ESC @.
  return WriteText(IsDec(settings_.printer) ? "\x1b" "c" : "\x1b@");
}

}  // namespace pixspool::printer_language
