// The large scan: byte columns read from the right, low and high bytes in turn, the last column
// never, and the percentage each band of three columns shows.
#include "dump/large_scan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/dump_fixture.h"

namespace pixspool::testing {
namespace {

using LargeScanTest = DumpTest;

TEST_F(LargeScanTest, ReadsByteColumnsFromTheRight) {
  struct Case {
    bool high;
    size_t columns;
    std::vector<TappedOption::Read> first_four;  // the first plane of each of the first four columns
    std::string second, last;
  } cases[] = {
      {true, 99, {{kReadLow, 49, 0x00}, {kReadHigh, 48, 0x80}, {kReadLow, 48, 0x00}, {kReadHigh, 47, 0x80}},
       "  3.0", " 97.0"},
      {false, 48, {{kReadHigh, 23, 0x80}, {kReadLow, 23, 0x00}, {kReadHigh, 22, 0x80}, {kReadLow, 22, 0x00}},
       "  6.3", " 93.8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.high ? "high" : "medium");
    tap_.reads.clear();
    tap_.percentages.clear();
    Prepare(false, c.high, printer_language::Protocol::kSixelLa50);
    Dump();
    const size_t planes = c.high ? 2 : 4;
    ASSERT_EQ(tap_.reads.size(), c.columns * planes);
    for (size_t n = 0; n < 4; ++n) {
      EXPECT_EQ(tap_.reads[n * planes].command, c.first_four[n].command) << "column " << n;
      EXPECT_EQ(tap_.reads[n * planes].word, c.first_four[n].word) << "column " << n;
      EXPECT_EQ(tap_.reads[n * planes].dot, c.first_four[n].dot) << "column " << n;
    }
    for (const TappedOption::Read& r : tap_.reads) {
      // Even byte columns are low bytes, odd ones high bytes; column 99 is never read.
      EXPECT_EQ(r.command == kReadHigh, r.dot == 0x80);
      EXPECT_FALSE(c.high && r.word == 49 && r.dot == 0x80);
    }
    ASSERT_EQ(tap_.percentages.size(), c.columns / 3);
    EXPECT_EQ(tap_.percentages.front(), "  0.0");
    EXPECT_EQ(tap_.percentages[1], c.second);
    EXPECT_EQ(tap_.percentages.back(), c.last);
  }
}

}  // namespace
}  // namespace pixspool::testing
