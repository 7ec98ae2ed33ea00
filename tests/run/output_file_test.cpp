// The run's output stream over the DOS files: creation, writes and close handed on with their
// results, and the operations that find no stream open.
#include "run/output_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "support/fakes.h"

namespace pixspool::testing {
namespace {

// The length comes from size(), so control bytes, even a NUL inside the string, are passed on as
// counted bytes.
platform::Status Write(run::OutputFile& out, const std::string& bytes) {
  return out.Write(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

TEST(OutputFileTest, CreatesWritesAndClosesTheBoundName) {
  MemoryFiles files;
  // Without earlier contents, the check after Create could not tell an emptied file from a new
  // one.
  files.contents["OUT.SIX"] = "old contents";
  run::OutputFile out(files, "OUT.SIX");
  EXPECT_EQ(out.Name(), "OUT.SIX");
  EXPECT_TRUE(files.creations.empty()) << "no I/O when bound";
  ASSERT_TRUE(out.Create().Ok());
  EXPECT_EQ(files.contents["OUT.SIX"], "") << "an existing file is emptied";
  EXPECT_TRUE(Write(out, "\x1bPq").Ok());
  EXPECT_TRUE(Write(out, "\x1b\\").Ok());
  EXPECT_TRUE(out.Close().Ok());
  // The writes of three and two bytes follow one another in the file, five bytes in all.
  EXPECT_EQ(files.contents["OUT.SIX"], "\x1bPq\x1b\\");
  EXPECT_EQ(files.closes, 1);
}

TEST(OutputFileTest, WithoutAnOpenStreamWritesAndClosesAreEbadfAndReachNoFile) {
  MemoryFiles files;
  run::OutputFile out(files, "PRN");
  EXPECT_EQ(Write(out, "x"), EBADF);
  EXPECT_EQ(out.Close(), EBADF);
  ASSERT_TRUE(out.Create().Ok());
  ASSERT_TRUE(out.Close().Ok());
  EXPECT_EQ(out.Close(), EBADF) << "closed once only";
  EXPECT_EQ(Write(out, "x"), EBADF);
  // Of the three Close calls above, only the one that followed Create reached the files.
  EXPECT_EQ(files.closes, 1);
  EXPECT_EQ(files.contents["PRN"], "");
}

TEST(OutputFileTest, FailuresAreHandedOnWithTheirCause) {
  MemoryFiles files;
  run::OutputFile out(files, "A:\\OUT.SIX");
  files.fail_create = platform::Status(ENOENT, "cannot open \"A:/OUT.SIX\": No such file or directory");
  const platform::Status created = out.Create();
  EXPECT_EQ(created, ENOENT);
  // The comparison with ENOENT holds whatever the text, so the cause needs its own check.
  EXPECT_EQ(created.cause, "cannot open \"A:/OUT.SIX\": No such file or directory");
  EXPECT_EQ(Write(out, "x"), EBADF) << "a failed creation opens nothing";

  // A failed creation leaves the object usable: once the failure is lifted, the same one can be
  // created again.
  files.fail_create = 0;
  // The six bytes written below exceed this limit of four, which brings out ENOSPC.
  files.write_limit = 4;
  files.limit_error = ENOSPC;
  ASSERT_TRUE(out.Create().Ok());
  EXPECT_EQ(Write(out, "123456"), ENOSPC);
  // The stream stays open after a failed write: the run's end decides what becomes of it.
  files.write_limit = -1;
  EXPECT_TRUE(Write(out, "7").Ok());
  files.fail_close = platform::Status(EIO, "cannot write to printer: Input/output error");
  const platform::Status closed = out.Close();
  EXPECT_EQ(closed, EIO);
  EXPECT_EQ(closed.cause, "cannot write to printer: Input/output error");
  // fail_close is not cleared before this call, so EBADF instead of EIO shows that the second
  // close is answered without the files.
  EXPECT_EQ(out.Close(), EBADF) << "a failed close still ends the stream";
}

TEST(OutputFileTest, ACreationWhileOpenClosesTheOldStreamFirst) {
  MemoryFiles files;
  run::OutputFile out(files, "OUT.SIX");
  ASSERT_TRUE(out.Create().Ok());
  ASSERT_TRUE(Write(out, "first").Ok());
  files.fail_close = platform::Status(EIO);  // the old stream's result does not count
  EXPECT_TRUE(out.Create().Ok());
  // The test has not called Close yet, so this one close came from the second Create.
  EXPECT_EQ(files.closes, 1);
  EXPECT_EQ(files.creations.size(), 2u);
  // Left set, this failure would also be the result of the final Close, which must succeed.
  files.fail_close = 0;
  ASSERT_TRUE(Write(out, "second").Ok());
  EXPECT_TRUE(out.Close().Ok());
  // The second creation emptied the file, so "first" is gone and the result is not "firstsecond".
  EXPECT_EQ(files.contents["OUT.SIX"], "second");
  EXPECT_EQ(files.closes, 2);
}

}  // namespace
}  // namespace pixspool::testing
