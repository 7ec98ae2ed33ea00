// The screen of cells and the VT100 subset that changes it.
#include "terminal/screen_model.h"

#include <algorithm>
#include <cstring>

namespace pixspool::terminal {
namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kBlank = ' ';
// The cap keeps p * 10 + digit in Feed from overflowing however many digits arrive: the largest
// value before capping is 9999 * 10 + 9 = 99999. It also bounds the sums of cursor position and
// parameter in CsiFinal.
constexpr int kMaxParamValue = 9999;
constexpr size_t kMaxRendition = 64;
// DEC special graphics: the set's characters 95-126 are the console's codes 0-31.
constexpr uint8_t kFirstGraphic = 95;
constexpr uint8_t kLastGraphic = 126;

int Clamp(int value, int low, int high) { return std::max(low, std::min(high, value)); }

}  // namespace

// params_ is not set here; EscapeFinal zeroes it at each ESC [ before Feed adds digits to it. ESC
// c also uses this constructor to reset the whole model.
ScreenModel::ScreenModel() {
  std::memset(chars_, kBlank, sizeof chars_);
  std::memset(attrs_, AttrNormal, sizeof attrs_);
  std::fill(std::begin(sizes_), std::end(sizes_), LineSize::Single);
}

uint8_t ScreenModel::Char(int row, int column) const {
  if (row < 1 || row > kScreenRows || column < 1 || column > kScreenColumns) return kBlank;
  return chars_[row - 1][column - 1];
}

uint8_t ScreenModel::Attr(int row, int column) const {
  if (row < 1 || row > kScreenRows || column < 1 || column > kScreenColumns) return AttrNormal;
  return attrs_[row - 1][column - 1];
}

void ScreenModel::SetChar(int row, int column, uint8_t ch) {
  if (row < 1 || row > kScreenRows || column < 1 || column > kScreenColumns) return;
  chars_[row - 1][column - 1] = ch;
}

void ScreenModel::SetAttr(int row, int column, uint8_t attr) {
  if (row < 1 || row > kScreenRows || column < 1 || column > kScreenColumns) return;
  attrs_[row - 1][column - 1] = attr;
}

LineSize ScreenModel::SizeOf(int row) const {
  if (row < 1 || row > kScreenRows) return LineSize::Single;
  return sizes_[row - 1];
}

// Only the cells and the line size are taken over. The cursor, rendition and parser state stay as
// they are, so TerminalConsole can undo the echo of typed input without moving the cursor back.
void ScreenModel::CopyRowFrom(const ScreenModel& other, int row) {
  if (row < 1 || row > kScreenRows) return;
  std::copy(std::begin(other.chars_[row - 1]), std::end(other.chars_[row - 1]), chars_[row - 1]);
  std::copy(std::begin(other.attrs_[row - 1]), std::end(other.attrs_[row - 1]), attrs_[row - 1]);
  sizes_[row - 1] = other.sizes_[row - 1];
}

// A state machine that takes one byte at a time. All progress is kept in members, which is why a
// sequence may stop at the end of one call and go on in the next.
void ScreenModel::Feed(const char* bytes, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    uint8_t ch = static_cast<uint8_t>(bytes[i]);
    switch (parse_) {
      case Parse::Text:
        // DEL goes to Control, which ignores it, so it takes up no cell.
        if (ch < 0x20 || ch == 0x7F)
          Control(ch);
        else
          Text(ch);
        break;
      case Parse::Escape:
        if (ch < 0x20)
          Control(ch);
        else
          EscapeFinal(ch);
        break;
      case Parse::Csi:
        // A control character acts in the middle of a sequence without ending it, except CAN, SUB
        // and ESC. ESC [ 5 CR C first returns to column 1, then moves right to column 6.
        if (ch < 0x20) {
          Control(ch);
        } else if (ch >= '0' && ch <= '9') {
          // The first digit opens the first parameter, so a count of 0 means that none was written
          // at all.
          if (param_count_ == 0) param_count_ = 1;
          int& p = params_[param_count_ - 1];
          p = std::min(kMaxParamValue, p * 10 + (ch - '0'));
          csi_text_.push_back(static_cast<char>(ch));
        } else if (ch == ';' || ch == ':') {
          // A leading separator counts as an empty first parameter: ESC [ ; 5 H gives the
          // parameters 0 and 5, hence row 1, column 5. Once kMaxParams are open, further
          // separators open no more, which keeps the index inside params_.
          if (param_count_ == 0) param_count_ = 1;
          if (param_count_ < kMaxParams) params_[param_count_++] = 0;
          csi_text_.push_back(static_cast<char>(ch));
        } else if (ch >= 0x3C && ch <= 0x3F) {
          // A private marker counts only ahead of all digits and separators.
          if (csi_text_.empty() && csi_private_ == 0) csi_private_ = static_cast<char>(ch);
        } else if (ch >= 0x20 && ch <= 0x2F) {
          csi_intermediate_ = true;
        } else {
          // With an intermediate byte the final byte ends the sequence but does nothing, because
          // CsiFinal would take it for the plain sequence with the same final.
          if (ch != 0x7F && !csi_intermediate_) CsiFinal(ch);
          parse_ = Parse::Text;
        }
        break;
      case Parse::Hash:
        if (ch == '3') sizes_[row_ - 1] = LineSize::DoubleTop;
        if (ch == '4') sizes_[row_ - 1] = LineSize::DoubleBottom;
        if (ch == '5') sizes_[row_ - 1] = LineSize::Single;
        if (ch == '6') sizes_[row_ - 1] = LineSize::DoubleWidth;
        parse_ = Parse::Text;
        break;
      case Parse::Charset:
        // Only G0 is followed. Designations of the other sets are consumed, so that their final
        // byte does not appear as text.
        if (charset_slot_ == '(') line_drawing_ = (ch == '0');
        parse_ = Parse::Text;
        break;
      case Parse::String:
        // Device control and operating system strings end with ST (ESC \) or BEL.
        if (ch == kEsc) parse_ = Parse::StringEscape;
        if (ch == 0x07) parse_ = Parse::Text;
        break;
      case Parse::StringEscape:
        // Only a backslash after the ESC completes ST; after another byte the string goes on.
        parse_ = (ch == '\\') ? Parse::Text : Parse::String;
        break;
    }
  }
}

void ScreenModel::Text(uint8_t ch) {
  // The wrap put off at column 80 is made now, and LineFeed scrolls if the cursor is on the last
  // row.
  if (wrap_pending_) {
    column_ = 1;
    LineFeed();
  }
  // For example 'q' (113) becomes code 18, the horizontal line.
  if (line_drawing_ && ch >= kFirstGraphic && ch <= kLastGraphic) ch = ch - kFirstGraphic;
  chars_[row_ - 1][column_ - 1] = ch;
  // Text from the stream is stored as AttrNormal whatever its rendition; SGR parameters are kept
  // in rendition_ instead.
  attrs_[row_ - 1][column_ - 1] = AttrNormal;
  if (column_ == kScreenColumns)
    wrap_pending_ = true;  // like the VT100: the wrap happens with the next character
  else
    ++column_;
}

void ScreenModel::Control(uint8_t ch) {
  switch (ch) {
    case 0x08:  // BS
      if (column_ > 1) --column_;
      wrap_pending_ = false;
      break;
    case 0x09:  // HT: tab stops every 8 columns
      // Column 1 goes to 9 and column 9 to 17; from column 73 on the sum is 81, which is held at
      // 80.
      column_ = std::min(kScreenColumns, (column_ - 1) / 8 * 8 + 9);
      wrap_pending_ = false;
      break;
    case 0x0A:  // LF, VT, FF
    case 0x0B:
    case 0x0C:
      LineFeed();
      break;
    case 0x0D:  // CR
      column_ = 1;
      wrap_pending_ = false;
      break;
    case 0x18:  // CAN, SUB: the sequence is abandoned
    case 0x1A:
      parse_ = Parse::Text;
      break;
    case kEsc:
      parse_ = Parse::Escape;
      break;
    default:
      break;
  }
}

void ScreenModel::EscapeFinal(uint8_t ch) {
  // Text is the default next step; the cases that need more bytes override it.
  parse_ = Parse::Text;
  switch (ch) {
    case '[':
      parse_ = Parse::Csi;
      csi_private_ = 0;
      csi_intermediate_ = false;
      param_count_ = 0;
      std::fill(std::begin(params_), std::end(params_), 0);
      csi_text_.clear();
      break;
    case '#':
      parse_ = Parse::Hash;
      break;
    case '(':
    case ')':
    case '*':
    case '+':
      parse_ = Parse::Charset;
      charset_slot_ = ch;
      break;
    case 'P':
    case ']':
    case 'X':
    case '^':
    case '_':
      parse_ = Parse::String;
      break;
    case 'D':  // IND
      LineFeed();
      break;
    case 'E':  // NEL
      column_ = 1;
      LineFeed();
      break;
    case 'M':  // RI
      ReverseLineFeed();
      break;
    // The assignment resets the parser, rendition, character set and cursor visibility along with
    // the cells.
    case 'c':  // RIS
      *this = ScreenModel();
      break;
    default:
      // Other intermediates wait for their final byte; anything else ends the sequence.
      if (ch >= 0x20 && ch <= 0x2F) parse_ = Parse::Escape;
      break;
  }
}

// A parameter of 0 counts as left out, so ESC [ 0 A moves up one row just as ESC [ A does.
int ScreenModel::Param(int index, int fallback) const {
  if (index >= param_count_ || params_[index] == 0) return fallback;
  return params_[index];
}

void ScreenModel::CsiFinal(uint8_t ch) {
  if (csi_private_ == '?') {
    // DECTCEM: ESC [?25h shows the cursor, ESC [?25l hides it
    if ((ch == 'h' || ch == 'l') && param_count_ == 1 && params_[0] == 25)
      cursor_visible_ = (ch == 'h');
    return;
  }
  if (csi_private_ != 0) return;
  // SGR moves nothing, so a change of rendition after column 80 must leave the wrap pending.
  if (ch != 'm') wrap_pending_ = false;
  switch (ch) {
    case 'H':  // CUP
    case 'f':
      // Positions beyond the screen stop at its edge: ESC [ 99;99H goes to row 24, column 80.
      row_ = Clamp(Param(0, 1), 1, kScreenRows);
      column_ = Clamp(Param(1, 1), 1, kScreenColumns);
      break;
    case 'A':
      row_ = Clamp(row_ - Param(0, 1), 1, kScreenRows);
      break;
    case 'B':
    case 'e':
      row_ = Clamp(row_ + Param(0, 1), 1, kScreenRows);
      break;
    case 'C':
    case 'a':
      column_ = Clamp(column_ + Param(0, 1), 1, kScreenColumns);
      break;
    case 'D':
      column_ = Clamp(column_ - Param(0, 1), 1, kScreenColumns);
      break;
    case 'G':
    case '`':
      column_ = Clamp(Param(0, 1), 1, kScreenColumns);
      break;
    case 'd':
      row_ = Clamp(Param(0, 1), 1, kScreenRows);
      break;
    case 'J':
      EraseDisplay(param_count_ > 0 ? params_[0] : 0);
      break;
    case 'K':
      EraseLine(param_count_ > 0 ? params_[0] : 0);
      break;
    case 'm': {
      // Kept so that the console can put the stream's rendition back after it draws cells.
      int start = 0;
      // Only what follows the last 0 still holds: 1;0;7 leaves start at 2 and keeps just 7.
      // Without a 0 the parameters are added, so 1 and later 7 give "1;7".
      for (int i = 0; i < param_count_; ++i)
        if (params_[i] == 0) start = i + 1;
      if (param_count_ == 0 || start > 0) rendition_.clear();
      for (int i = start; i < param_count_; ++i) {
        if (!rendition_.empty()) rendition_.push_back(';');
        rendition_ += std::to_string(params_[i]);
      }
      if (rendition_.size() > kMaxRendition) rendition_.erase(0, rendition_.size() - kMaxRendition);
      // A leading separator would read as an empty parameter, which means 0 and would reset the
      // rendition when it is sent again.
      if (!rendition_.empty() && rendition_.front() == ';') rendition_.erase(0, 1);
      break;
    }
    default:
      break;
  }
}

// The column stays. On the last row the contents move up instead of the cursor, and line sizes
// travel with their rows.
void ScreenModel::LineFeed() {
  wrap_pending_ = false;
  if (row_ < kScreenRows) {
    ++row_;
    return;
  }
  std::memmove(chars_[0], chars_[1], sizeof chars_[0] * (kScreenRows - 1));
  std::memmove(attrs_[0], attrs_[1], sizeof attrs_[0] * (kScreenRows - 1));
  std::copy(sizes_ + 1, sizes_ + kScreenRows, sizes_);
  std::memset(chars_[kScreenRows - 1], kBlank, kScreenColumns);
  std::memset(attrs_[kScreenRows - 1], AttrNormal, kScreenColumns);
  sizes_[kScreenRows - 1] = LineSize::Single;
}

void ScreenModel::ReverseLineFeed() {
  wrap_pending_ = false;
  if (row_ > 1) {
    --row_;
    return;
  }
  std::memmove(chars_[1], chars_[0], sizeof chars_[0] * (kScreenRows - 1));
  std::memmove(attrs_[1], attrs_[0], sizeof attrs_[0] * (kScreenRows - 1));
  // Copied from the end, since source and destination overlap and a forward copy would repeat the
  // first size in every row.
  std::copy_backward(sizes_, sizes_ + kScreenRows - 1, sizes_ + kScreenRows);
  std::memset(chars_[0], kBlank, kScreenColumns);
  std::memset(attrs_[0], AttrNormal, kScreenColumns);
  sizes_[0] = LineSize::Single;
}

// Both ends are included and nothing is checked here: callers must pass positions on the screen.
void ScreenModel::EraseCells(int row, int first, int last) {
  for (int column = first; column <= last; ++column) {
    chars_[row - 1][column - 1] = kBlank;
    attrs_[row - 1][column - 1] = AttrNormal;
  }
  // A line erased as a whole is single-size again.
  if (first == 1 && last == kScreenColumns) sizes_[row - 1] = LineSize::Single;
}

// 0 erases from the cursor to the end, 1 from the start through the cursor, 2 everything; other
// values do nothing. The cursor does not move.
void ScreenModel::EraseDisplay(int how) {
  if (how == 0) {
    EraseCells(row_, column_, kScreenColumns);
    for (int row = row_ + 1; row <= kScreenRows; ++row) EraseCells(row, 1, kScreenColumns);
  } else if (how == 1) {
    for (int row = 1; row < row_; ++row) EraseCells(row, 1, kScreenColumns);
    EraseCells(row_, 1, column_);
  } else if (how == 2) {
    for (int row = 1; row <= kScreenRows; ++row) EraseCells(row, 1, kScreenColumns);
  }
}

void ScreenModel::EraseLine(int how) {
  if (how == 0) EraseCells(row_, column_, kScreenColumns);
  if (how == 1) EraseCells(row_, 1, column_);
  if (how == 2) EraseCells(row_, 1, kScreenColumns);
}

}  // namespace pixspool::terminal
