#pragma once
// Page streams checked as paper: each page (support/page_split.h cuts a stream into them)
// rendered by the built `pixprint --render`, and the marks on it found and measured in inches.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "conversion/paper.h"
#include "pixprint/pixprint_support.h"
#include "support/page_split.h"

namespace pixspool::testing {

/// The page `page` prints on `printer` (la50, la100, epson), rendered by pixprint --render.
inline DotImage RenderedPage(const std::string& page, const std::string& printer, const fs::path& scratch) {
  const fs::path stream = scratch / "page.stream";
  std::ofstream(stream, std::ios::binary) << page;
  ToolLaunch render;
  render.args = {"--render", "--printer", printer};
  render.stdin_path = stream.string();
  const ToolRun rendered = RunTool(render, scratch);
  EXPECT_EQ(rendered.status, 0) << rendered.err;
  return ReadDarkPixels(rendered.out);
}

/// A mark on paper: its edges in inches from the first dot's top left.
struct MarkInches {
  double left = 0, top = 0, width = 0, height = 0;
};

/// The rendered pixels per inch of `printer`'s pages.
inline double RenderedPixelsPerInch(const std::string& printer) {
  const printer_language::Protocol protocol =
      printer == "la50"    ? printer_language::Protocol::kSixelLa50
      : printer == "la100" ? printer_language::Protocol::kSixelLa100
                           : printer_language::Protocol::kEpsonUncorrected;
  return conversion::PrinterDot(protocol).pixels_per_inch;
}

/// The dark box of `page` inside the rendered pixels' window [x0, x1) x [y0, y1), in inches.
inline MarkInches MarkIn(const DotImage& page, double pixels_per_inch, int x0, int y0, int x1, int y1) {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
  for (int y = std::max(0, y0); y < std::min(page.height, y1); ++y)
    for (int x = std::max(0, x0); x < std::min(page.width, x1); ++x)
      if (page.At(x, y)) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
  if (right < 0) return {};
  return {left / pixels_per_inch, top / pixels_per_inch, (right - left + 1) / pixels_per_inch,
          (bottom - top + 1) / pixels_per_inch};
}

/// Expects `mark` within `tolerance` inches of `expected`, edge by edge.
inline void ExpectMarkNear(const MarkInches& mark, const MarkInches& expected, double tolerance,
                           const std::string& what) {
  EXPECT_NEAR(mark.left, expected.left, tolerance) << what << ": left";
  EXPECT_NEAR(mark.top, expected.top, tolerance) << what << ": top";
  EXPECT_NEAR(mark.width, expected.width, tolerance) << what << ": width";
  EXPECT_NEAR(mark.height, expected.height, tolerance) << what << ": height";
}

}  // namespace pixspool::testing
