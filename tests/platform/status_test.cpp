// The result of an operation that can fail: success, a failure with or without an error number,
// its cause kept, prefixed and printed.
#include "platform/status.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sstream>
#include <string>

namespace pixspool::testing {
namespace {

// Checks that a Status keeps success, the error number and the cause text apart. The tests build
// values through the constructors, FromErrno and Failure, then look at Ok(), the number and the
// cause, and at what Prefixed leaves as it was. Printed sends a value through its stream operator,
// so that the printed form can be compared as a string.
std::string Printed(const platform::Status& status) {
  std::ostringstream out;
  out << status;
  return out.str();
}

TEST(StatusTest, SuccessAndFailuresWithAndWithoutANumber) {
  EXPECT_TRUE(platform::Status().Ok());
  EXPECT_TRUE(platform::Status(0).Ok());
  // Number 0 is success here too, so the cause stays empty instead of taking the system's text for
  // 0.
  EXPECT_TRUE(platform::Status::FromErrno(0).Ok());
  EXPECT_EQ(platform::Status::FromErrno(0).cause, "");

  const platform::Status numbered(ENOSPC, "cannot write to \"OUT.SIX\": No space left on device");
  EXPECT_FALSE(numbered.Ok());
  EXPECT_EQ(numbered, ENOSPC);
  EXPECT_EQ(numbered.cause, "cannot write to \"OUT.SIX\": No space left on device");

  const platform::Status from_system = platform::Status::FromErrno(ENOENT);
  EXPECT_FALSE(from_system.Ok());
  EXPECT_EQ(from_system, ENOENT);
  EXPECT_EQ(from_system.cause, "No such file or directory");

  // A failure the system gave no number for is still a failure.
  const platform::Status unnumbered = platform::Status::Failure("not a PNG, PNM, JPEG or GIF picture");
  EXPECT_FALSE(unnumbered.Ok());
  // The number is 0 as for a success, so a check of the number alone would miss this failure; Ok()
  // has to be asked.
  EXPECT_EQ(unnumbered.error, 0);
  EXPECT_EQ(unnumbered.cause, "not a PNG, PNM, JPEG or GIF picture");
}

TEST(StatusTest, APrefixNamesWhatFailedAndChangesNothingElse) {
  const platform::Status failure = platform::Status::FromErrno(EACCES).Prefixed("locked/out.six: ");
  EXPECT_FALSE(failure.Ok());
  EXPECT_EQ(failure, EACCES);
  EXPECT_EQ(failure.cause, "locked/out.six: Permission denied");
  const platform::Status unnumbered = platform::Status::Failure("truncated").Prefixed("cut.png: ");
  EXPECT_FALSE(unnumbered.Ok()) << "a failure without a number stays a failure";
  EXPECT_EQ(unnumbered.cause, "cut.png: truncated");
  // A success takes no prefix, so a caller may prefix a result before testing it.
  const platform::Status success = platform::Status().Prefixed("out.six: ");
  EXPECT_TRUE(success.Ok());
  EXPECT_EQ(success.cause, "");
}

TEST(StatusTest, PrintsItsNumberAndItsCause) {
  EXPECT_EQ(Printed(platform::Status()), "0");
  // Without a cause the parentheses are left out as well.
  EXPECT_EQ(Printed(platform::Status(EPIPE)), "32");
  EXPECT_EQ(Printed(platform::Status::FromErrno(EPIPE)), "32 (Broken pipe)");
  EXPECT_EQ(Printed(platform::Status::Failure("refused")), "0 (refused)");
}

}  // namespace
}  // namespace pixspool::testing
