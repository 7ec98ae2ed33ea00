// A fitted picture's dot rows into a page stream.
#include "conversion/page_rows.h"

namespace pixspool::conversion {

platform::Status PageRowsToStream::Placed(const picture::PagePlacement& placed) {
  // The page must be open before its blank rows go in, so a failed begin returns at once.
  if (platform::Status begun = Written(pages_.BeginPage(placed.width, placed.left, paper_length_points_)); !begun.Ok())
    return begun;
  return Written(pages_.AddBlankRows(placed.top));
}

platform::Status PageRowsToStream::DotRow(const uint8_t* dots) {
  if (canceled_check_ && canceled_check_()) {
    // A cancel bypasses Written, so write_failed() stays false and the caller can tell the two
    // stops apart.
    canceled_ = true;
    return platform::Status::Failure("canceled");
  }
  return Written(pages_.AddRow(dots));
}

platform::Status PageRowsToStream::Written(platform::Status result) {
  if (!result.Ok()) write_failed_ = true;
  return result;
}

}  // namespace pixspool::conversion
