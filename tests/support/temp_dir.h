#pragma once
// A fresh directory under the system's temporary directory (TMPDIR), removed with the object; and
// a test that runs in one.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace pixspool::testing {

/// A fresh, empty directory whose name begins with "pixspool-`name`-", removed with everything
/// in it when the object goes.
class TempDir {
 public:
  explicit TempDir(const std::string& name = "test") {
    std::string pattern =
        (std::filesystem::temp_directory_path() / ("pixspool-" + name + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr)
      ADD_FAILURE() << "no temporary directory for " << name;
    else
      path_ = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  /// The directory; empty when none could be made.
  const std::filesystem::path& path() const { return path_; }
  /// `name` inside the directory.
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

/// A test whose current directory is a fresh TempDir while it runs.
class InTempDirectoryTest : public ::testing::Test {
 protected:
  explicit InTempDirectoryTest(const std::string& name) : temp_(name) {}
  void SetUp() override {
    ASSERT_FALSE(temp_.path().empty());
    dir_ = temp_.path();
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
  }
  void TearDown() override { std::filesystem::current_path(old_); }

  TempDir temp_;
  std::filesystem::path dir_;  // the directory, current while the test runs

 private:
  std::filesystem::path old_;
};

}  // namespace pixspool::testing
