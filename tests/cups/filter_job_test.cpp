// The filters' shared job handling: the PPD read within its limit, the copies argument, and
// ERROR: lines cut short with their control characters shown.
#include "cups/filter_job.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "support/status_answer.h"

namespace pixspool::cups {
namespace {

using testing::Answer;


// PPD set to `path` for the life of the object (unset for nullptr), as it was before after.
class PpdVariable {
 public:
  explicit PpdVariable(const char* path) {
    // The value is copied before the variable is changed, as setenv may invalidate the pointer
    // from getenv. The comma puts both assignments under the if, and had_ tells a PPD set to an
    // empty string from one not set.
    if (const char* old = getenv("PPD")) old_ = old, had_ = true;
    path ? setenv("PPD", path, 1) : unsetenv("PPD");
  }
  ~PpdVariable() { had_ ? setenv("PPD", old_.c_str(), 1) : unsetenv("PPD"); }

 private:
  std::string old_;
  bool had_ = false;
};

TEST(ReadJobPpdTest, ReadsThePpdWholeOrNothingAtAll) {
  // Starts non-empty so that the checks for "" prove the reader clears it.
  std::string text = "left over", error;
  {
    // No PPD at all is a success with empty text, not an error.
    PpdVariable unset(nullptr);
    EXPECT_TRUE(Answer(ReadJobPpd(text), error));
    EXPECT_EQ(text, "");
  }
  {
    const std::string ppd = std::string(PIXSPOOL_PPD_DIR) + "/pixla50.ppd";
    PpdVariable set(ppd.c_str());
    ASSERT_TRUE(Answer(ReadJobPpd(text), error)) << error;
    EXPECT_EQ(text.substr(0, 11), "*PPD-Adobe:");
    // The size shows the read went to the end; the first bytes alone would pass on a partial read.
    EXPECT_EQ(text.size(), std::filesystem::file_size(ppd));
  }
  // Kept in a named string because the table below holds its c_str() pointer.
  const std::string tmp = std::filesystem::temp_directory_path().string();
  // The directory and /proc/self/mem open but fail on read, and the last path fails on open.
  // /dev/zero never ends and reports size 0, so only a limit applied while reading can stop it.
  const struct {
    const char* path;
    std::string error;
  } refused[] = {
      {tmp.c_str(), "cannot read the PPD file " + tmp + ": Is a directory"},
      {"/proc/self/mem", "cannot read the PPD file /proc/self/mem: Input/output error"},
      {"/dev/zero", "cannot read the PPD file /dev/zero: larger than 1 MB"},
      {"/nonexistent/x.ppd", "cannot read the PPD file /nonexistent/x.ppd: No such file or directory"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.path);
    PpdVariable set(c.path);
    text = "left over";
    EXPECT_FALSE(Answer(ReadJobPpd(text), error));
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(text, "");
  }
}

TEST(ParseCopiesTest, TakesOneToTheLimitWithBlanksAroundIt) {
  // Zero can mark a refusal because it is itself out of range. The long row of nines overflows
  // even a 64-bit long, and "+2" is refused although strtol would take it.
  const struct {
    const char* argument;
    long copies;  // 0: refused
  } cases[] = {
      {"1", 1}, {"9999", 9999}, {" 2", 2}, {"2 ", 2}, {"\t 12 \t", 12}, {"0007", 7},
      {"0", 0}, {"10000", 0}, {"99999999999999999999", 0}, {"", 0}, {"  ", 0}, {"-1", 0},
      {"+2", 0}, {"2 3", 0}, {"2x", 0}, {"0x10", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("'") + c.argument + "'");
    // A value no case expects, so a refused argument is seen to leave the output untouched.
    long copies = -1;
    std::string error;
    EXPECT_EQ(Answer(ParseCopies(c.argument, copies), error), c.copies != 0);
    if (c.copies != 0) {
      EXPECT_EQ(copies, c.copies);
    } else {
      EXPECT_EQ(copies, -1);
      EXPECT_EQ(error, std::string("copies: '") + c.argument + "' is not a number from 1 to 9999");
    }
  }
}

TEST(ShownLineTest, EscapesControlCharactersAndCutsAtACharacter) {
  // The limit counts bytes of the escaped text, dots included. "one too many" is 12 bytes against
  // 11, so 8 are kept and 3 dots added. In the last case 3 bytes remain before the dots, but the
  // escape needs bytes 3 and 4, so only "ab" is kept.
  const struct {
    std::string text;
    size_t limit;
    std::string shown;
  } cases[] = {
      {"plain text", 20, "plain text"},
      {"a\nb\rc\td\\e", 20, "a\\nb\\rc\\td\\\\e"},
      {std::string("\x1b[2J\x7f\x01", 6), 40, "\\x1b[2J\\x7f\\x01"},
      {"exactly ten", 11, "exactly ten"},
      {"one too many", 11, "one too ..."},
      {"\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9", 7, "\xc3\xa9\xc3\xa9..."},  // never half a character
      {"ab\ncdef", 6, "ab..."},  // nor half an escape
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ShownLine(c.text, c.limit), c.shown);
    EXPECT_LE(ShownLine(c.text, c.limit).size(), c.limit);
  }
  EXPECT_EQ(ShownLine(std::string(120000, 'x'), 300).size(), 300u);
}

}  // namespace
}  // namespace pixspool::cups
