#pragma once
// A fitted picture's dot rows into a page stream: the page begun where the picture is placed, its
// rows written, stopped at a failed write or, where a cancel check is given, at a cancel.
#include <functional>

#include "picture/page_fit.h"
#include "printer_language/page_stream.h"

namespace pixspool::conversion {

class PageRowsToStream final : public picture::PageDotRows {
 public:
  /// Rows into `pages` on paper `paper_length_points` long; `canceled`, when given, is asked
  /// before each row, and a yes stops the rows.
  PageRowsToStream(printer_language::PageStream& pages, int paper_length_points,
                   std::function<bool()> canceled = {})
      : pages_(pages),
        paper_length_points_(paper_length_points),
        canceled_check_(std::move(canceled)) {}
  /// Begins a page of the placement's width at its left on the paper, then its top's blank rows.
  platform::Status Placed(const picture::PagePlacement& placed) override;
  /// The next row; the failure "canceled" at a cancel, without writing.
  platform::Status DotRow(const uint8_t* dots) override;
  /// True once a cancel stopped the rows.
  bool canceled() const { return canceled_; }
  /// True once a write to the stream failed (the stream is then to be given up).
  bool write_failed() const { return write_failed_; }

 private:
  platform::Status Written(platform::Status result);

  printer_language::PageStream& pages_;
  int paper_length_points_;
  std::function<bool()> canceled_check_;
  bool canceled_ = false;
  bool write_failed_ = false;
};

}  // namespace pixspool::conversion
