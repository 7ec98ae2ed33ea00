#pragma once
// The 24 x 80 screen of the Rainbow console as cells: a character layer and an attribute layer,
// written separately by the firmware, and changed by what is written to the terminal through a
// small VT100 subset (cursor position, erase, rendition, text, CR, LF, BS, line sizes, cursor
// visibility). Other sequences are recognised and leave the cells alone.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/cell_attributes.h"

namespace pixspool::platform {

constexpr int kScreenRows = 24;
constexpr int kScreenColumns = 80;

/// The line's size as ESC # 3, 4, 5, 6 set it.
enum class LineSize : uint8_t { Single, DoubleTop, DoubleBottom, DoubleWidth };

class ScreenModel {
 public:
  ScreenModel();
  /// Follows bytes written to the terminal; a sequence may be split over several calls.
  void Feed(const char* bytes, size_t count);

  /// Cells by row 1-24 and column 1-80; reads outside give a blank, writes outside do nothing.
  uint8_t Char(int row, int column) const;
  uint8_t Attr(int row, int column) const;
  void SetChar(int row, int column, uint8_t ch);
  void SetAttr(int row, int column, uint8_t attr);

  /// Where the next text byte would go (column 80 also while a wrap is pending).
  int CursorRow() const { return row_; }
  int CursorColumn() const { return column_; }
  /// True after text reached column 80: the next text byte goes to the start of the next line.
  bool WrapPending() const { return wrap_pending_; }
  bool CursorVisible() const { return cursor_visible_; }
  void SetCursorVisible(bool visible) { cursor_visible_ = visible; }
  LineSize SizeOf(int row) const;
  /// Makes row `row` (1-24) hold the cells and line size of that row of `other`.
  void CopyRowFrom(const ScreenModel& other, int row);
  /// The SGR parameters the stream has set since its last reset; empty for normal rendition.
  const std::string& Rendition() const { return rendition_; }
  /// True while the stream has the DEC special graphics set in G0 (ESC ( 0).
  bool LineDrawingSet() const { return line_drawing_; }

 private:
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

}  // namespace pixspool::platform
