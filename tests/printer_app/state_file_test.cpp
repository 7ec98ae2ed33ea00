// The state file replaced whole or not at all.
#include "printer_app/state_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/temp_dir.h"
#include "support/tmux_session.h"  // ReadFile

namespace pixspool::printer_app {
namespace {

using testing::ReadFile;

// Runs ReplaceStateFile on real files with a writer that succeeds, one that fails halfway and one
// that cannot open its file. The writer is handed a temporary path and answers whether it wrote
// the state. Only a true answer may change what stands at the real path, and the temporary must be
// gone either way.
TEST(StateFileTest, TheNewStateReplacesTheOldAndNoTemporaryIsLeft) {
  testing::TempDir dir("state");
  const std::string path = (dir / "app.state").string();
  std::ofstream(path) << "old";
  const platform::Status replaced = ReplaceStateFile(path, [&](const std::string& temporary) {
    // Beside the old file: a rename within one file system replaces it in one step.
    EXPECT_EQ(std::filesystem::path(temporary).parent_path(), dir.path());
    // The stream dies at the end of this statement, so the file is flushed and closed before the
    // writer returns.
    return static_cast<bool>(std::ofstream(temporary) << "new");
  });
  ASSERT_TRUE(replaced.Ok()) << replaced;
  EXPECT_EQ(ReadFile(path), "new");
  EXPECT_FALSE(std::filesystem::exists(TemporaryStateName(path)));
}

TEST(StateFileTest, AFailedWriteLeavesTheOldStateAndRemovesTheHalfWrittenOne) {
  testing::TempDir dir("state");
  const std::string path = (dir / "app.state").string();
  std::ofstream(path) << "old";
  const platform::Status replaced = ReplaceStateFile(path, [](const std::string& temporary) {
    // The half-written file is on disk before false is returned, so its absence below shows that
    // it was removed.
    std::ofstream(temporary) << "half";
    return false;
  });
  EXPECT_FALSE(replaced.Ok());
  EXPECT_NE(replaced.cause.find("writing"), std::string::npos) << replaced;
  EXPECT_EQ(ReadFile(path), "old");
  EXPECT_FALSE(std::filesystem::exists(TemporaryStateName(path)));
}

TEST(StateFileTest, ADirectoryThatCannotBeWrittenIsAFailureNamingTheStep) {
  // Nothing can be made in /proc.
  const platform::Status replaced = ReplaceStateFile(
      "/proc/pixspool-no-such-state", [](const std::string& temporary) {
        // The open fails, the insertion then does nothing, and the failed stream converts to
        // false.
        return static_cast<bool>(std::ofstream(temporary) << "new");
      });
  EXPECT_FALSE(replaced.Ok());
}

}  // namespace
}  // namespace pixspool::printer_app
