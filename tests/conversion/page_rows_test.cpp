// A fitted picture's rows into a page stream: the page begun at the placement, its rows, a cancel
// asked before each row, a failed write remembered.
#include "conversion/page_rows.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace pixspool::conversion {
namespace {

// Takes `room` bytes, then fails every write with ENOSPC.
class FillingSink final : public printer_language::ByteSink {
 public:
  explicit FillingSink(size_t room) : room_(room) {}
  platform::Status Write(const uint8_t* bytes, size_t count) override {
    if (count > room_) return platform::Status(ENOSPC, "No space left on device");
    room_ -= count;
    text.append(reinterpret_cast<const char*>(bytes), count);
    return {};
  }
  std::string text;

 private:
  size_t room_;
};

TEST(PageRowsTest, TheRowsMakeThePageAtItsPlace) {
  FillingSink sink(1000);
  printer_language::PageStream pages(sink, printer_language::PagePrinter::kLa50);
  PageRowsToStream rows(pages, 792);
  ASSERT_TRUE(rows.Placed({2, 6, 2, 6}).Ok());
  const uint8_t dots[2] = {1, 0};
  for (int i = 0; i < 6; ++i) ASSERT_TRUE(rows.DotRow(dots).Ok());
  ASSERT_TRUE(pages.EndPage().Ok());
  // Letter's form length (CSI 66 t), ESC P q, a blank band for the six rows above, the marks
  // after a two-dot margin (the blank column after them not written).
  EXPECT_EQ(sink.text, "\x1b[66t\x1bPq-??~-\x1b\\\f");
  EXPECT_FALSE(rows.canceled());
  EXPECT_FALSE(rows.write_failed());
}

TEST(PageRowsTest, ACancelStopsBeforeTheRowWithoutAWriteFailure) {
  FillingSink sink(1000);
  printer_language::PageStream pages(sink, printer_language::PagePrinter::kEpson);
  int asked = 0;
  PageRowsToStream rows(pages, 792, [&] { return ++asked > 2; });
  ASSERT_TRUE(rows.Placed({0, 0, 8, 12}).Ok());
  const uint8_t dots[8] = {1, 1, 1, 1, 1, 1, 1, 1};
  EXPECT_TRUE(rows.DotRow(dots).Ok());
  EXPECT_TRUE(rows.DotRow(dots).Ok());
  const platform::Status stopped = rows.DotRow(dots);
  EXPECT_FALSE(stopped.Ok());
  EXPECT_EQ(stopped.cause, "canceled");
  EXPECT_TRUE(rows.canceled());
  EXPECT_FALSE(rows.write_failed());
  EXPECT_EQ(asked, 3);
  EXPECT_TRUE(pages.EndPage().Ok()) << "the stream stays whole for its end";
}

TEST(PageRowsTest, AFailedWriteIsRemembered) {
  for (size_t room : {0u, 3u}) {  // the page's start, or a band
    SCOPED_TRACE(room);
    FillingSink sink(room);
    printer_language::PageStream pages(sink, printer_language::PagePrinter::kLa50);
    PageRowsToStream rows(pages, 792, [] { return false; });
    platform::Status status = rows.Placed({0, 0, 1, 0});
    const uint8_t dot[1] = {1};
    for (int i = 0; i < 6 && status.Ok(); ++i) status = rows.DotRow(dot);
    EXPECT_EQ(status.error, ENOSPC);
    EXPECT_TRUE(rows.write_failed());
    EXPECT_FALSE(rows.canceled());
  }
}

}  // namespace
}  // namespace pixspool::conversion
