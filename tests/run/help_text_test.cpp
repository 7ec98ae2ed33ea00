// The help text as written to standard output: lines that a raw terminal shows as lines, from the
// cursor on, each within the 80 columns of the screen.
#include "run/help_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fakes.h"

namespace pixspool::testing {
namespace {

TEST(WriteHelpTextTest, PlainLinesEachEndedByCrLfWithinTheScreensWidth) {
  CapturedStdout out;
  run::WriteHelpText(out);
  const std::string& text = out.text;
  ASSERT_GE(text.size(), 2u);
  EXPECT_EQ(text.rfind("PIXSPOOL [-r [{1|2}]]", 0), 0u) << "from the cursor: nothing before the first line";
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  EXPECT_EQ(start, text.size()) << "every line ends with CR LF";
  for (const std::string& line : lines) {
    SCOPED_TRACE(line);
    EXPECT_LE(line.size(), 80u);
    for (char c : line) EXPECT_TRUE(c >= 0x20 && c < 0x7F) << "no control byte, no bare LF or CR";
  }
  // Both the options and PIXSHADE are told of.
  for (const char* option : {"-r", "-s", "-f", "-e", "-n", "-l", "-d", "-h", "-g", "PIXSHADE"})
    EXPECT_NE(text.find(option), std::string::npos) << option;
}

}  // namespace
}  // namespace pixspool::testing
