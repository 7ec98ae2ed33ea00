#pragma once
// The 24 x 80 screen of the Rainbow console as cells, and the VT100 subset that changes them.
// A character layer and an attribute layer, written separately by the firmware, and changed by
// what is written to the terminal (cursor position, erase, rendition, text, CR, LF, BS, line
// sizes, cursor visibility). Other sequences are recognised and leave the cells alone.
#include <cstddef>
#include <cstdint>
#include <string>

#include "terminal/cell_attributes.h"
#include "terminal/firmware_console.h"

namespace pixspool::terminal {

/// The line's size as ESC # 3, 4, 5, 6 set it.
enum class LineSize : uint8_t { Single, DoubleTop, DoubleBottom, DoubleWidth };

class ScreenModel {
 public:
  /// A blank screen: every cell a blank of AttrNormal, the cursor at row 1, column 1, shown.
  ScreenModel();
  /// Follows bytes written to the terminal; a sequence may be split over several calls.
  void Feed(const char* bytes, size_t count);

  // Cells by row 1-24 and column 1-80; reads outside give a blank, writes outside do nothing.
  /// The character of a cell.
  uint8_t Char(int row, int column) const;
  /// The attribute of a cell.
  uint8_t Attr(int row, int column) const;
  /// Sets the character of a cell.
  void SetChar(int row, int column, uint8_t ch);
  /// Sets the attribute of a cell.
  void SetAttr(int row, int column, uint8_t attr);

  /// The row the next text byte would go to.
  int CursorRow() const { return row_; }
  /// The column the next text byte would go to (80 also while a wrap is pending).
  int CursorColumn() const { return column_; }
  /// True after text reached column 80: the next text byte goes to the start of the next line.
  bool WrapPending() const { return wrap_pending_; }
  /// Whether the cursor shows.
  bool CursorVisible() const { return cursor_visible_; }
  /// Shows or hides the cursor.
  void SetCursorVisible(bool visible) { cursor_visible_ = visible; }
  /// The line size of row `row` (1-24).
  LineSize SizeOf(int row) const;
  /// Makes row `row` (1-24) hold the cells and line size of that row of `other`.
  void CopyRowFrom(const ScreenModel& other, int row);
  /// The SGR parameters the stream has set since its last reset; empty for normal rendition.
  const std::string& Rendition() const { return rendition_; }
  /// True while the stream has the DEC special graphics set in G0 (ESC ( 0).
  bool LineDrawingSet() const { return line_drawing_; }

 private:
  // The steps of the stream's parser.
  enum class Parse : uint8_t { Text, Escape, Csi, Hash, Charset, String, StringEscape };
  void Text(uint8_t ch);
  void Control(uint8_t ch);
  void EscapeFinal(uint8_t ch);
  void CsiFinal(uint8_t ch);
  int Param(int index, int fallback) const;
  void LineFeed();
  void ReverseLineFeed();
  void EraseCells(int row, int first, int last);
  void EraseDisplay(int how);
  void EraseLine(int how);

  uint8_t chars_[kScreenRows][kScreenColumns];
  uint8_t attrs_[kScreenRows][kScreenColumns];
  LineSize sizes_[kScreenRows];
  int row_ = 1;
  int column_ = 1;
  bool wrap_pending_ = false;
  bool cursor_visible_ = true;
  bool line_drawing_ = false;
  std::string rendition_;

  Parse parse_ = Parse::Text;
  char csi_private_ = 0;  // '?' and the like, or 0
  bool csi_intermediate_ = false;
  static constexpr int kMaxParams = 16;
  int params_[kMaxParams];
  int param_count_ = 0;
  std::string csi_text_;  // the parameter bytes as written, for the rendition
  uint8_t charset_slot_ = 0;
};

}  // namespace pixspool::terminal
