// Where the application keeps its state and spool, for each environment it may run in.
#include "printer_app/app_places.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>

#include "support/fakes.h"
#include "support/temp_dir.h"

namespace pixspool::printer_app {
namespace {

// Checks how the environment and a root flag become a state file and a spool directory, and how
// missing directories are then made. Each table row fills a fake environment, passes it to
// ChoosePlaces and compares both paths as strings, so nothing on disk is touched. The second test
// runs MakeDirectories on a real temporary directory and looks at the mode and the failure it
// gives.
struct PlacesCase {
  const char* what;
  std::map<std::string, std::string> environment;
  bool root;
  const char* state_file;
  const char* spool_directory;
};

TEST(AppPlacesTest, ChosenFromTheEnvironment) {
  // The rows pin an order: STATE_DIRECTORY and an absolute XDG_STATE_HOME each win over HOME, and
  // without these root gets the /var directories while a user gets TMPDIR, then /tmp. With HOME=/h
  // and XDG_STATE_HOME=st the relative value is passed over, giving /h/.local/state.
  const PlacesCase cases[] = {
      {"a user's home", {{"HOME", "/home/ann"}}, false,
       "/home/ann/.local/state/pixspool-printer-app/pixspool-printer-app.state",
       "/home/ann/.local/state/pixspool-printer-app/spool"},
      {"XDG_STATE_HOME before HOME", {{"HOME", "/home/ann"}, {"XDG_STATE_HOME", "/st"}}, false,
       "/st/pixspool-printer-app/pixspool-printer-app.state", "/st/pixspool-printer-app/spool"},
      {"a relative XDG_STATE_HOME is not used", {{"HOME", "/h"}, {"XDG_STATE_HOME", "st"}},
       false, "/h/.local/state/pixspool-printer-app/pixspool-printer-app.state",
       "/h/.local/state/pixspool-printer-app/spool"},
      {"the service's StateDirectory", {{"STATE_DIRECTORY", "/var/lib/pixspool-printer-app"},
                                        {"HOME", "/root"}}, true,
       "/var/lib/pixspool-printer-app/pixspool-printer-app.state",
       "/var/lib/pixspool-printer-app/spool"},
      {"root without a home", {}, true,
       "/var/lib/pixspool-printer-app/pixspool-printer-app.state",
       "/var/spool/pixspool-printer-app"},
      {"root with a home is a user", {{"HOME", "/root"}}, true,
       "/root/.local/state/pixspool-printer-app/pixspool-printer-app.state",
       "/root/.local/state/pixspool-printer-app/spool"},
      {"no home: TMPDIR", {{"TMPDIR", "/scratch"}}, false,
       "/scratch/pixspool-printer-app/pixspool-printer-app.state",
       "/scratch/pixspool-printer-app/spool"},
      {"nothing at all: /tmp", {}, false, "/tmp/pixspool-printer-app/pixspool-printer-app.state",
       "/tmp/pixspool-printer-app/spool"},
  };
  for (const PlacesCase& c : cases) {
    // Made anew for each row; a HOME left from an earlier row would spoil the rows that have none.
    testing::FakeEnvironment environment;
    for (const auto& [name, value] : c.environment) environment.Set(name, value);
    // Root is an argument, so both kinds of row run under whichever user starts the test.
    const AppPlaces places = ChoosePlaces(environment, c.root);
    EXPECT_EQ(places.state_file, c.state_file) << c.what;
    EXPECT_EQ(places.spool_directory, c.spool_directory) << c.what;
  }
}

TEST(AppPlacesTest, MakesTheMissingDirectoriesPrivateAtTheEnd) {
  testing::TempDir dir("places");
  const std::string deep = (dir / "a/b/c").string();
  ASSERT_TRUE(MakeDirectories(deep).Ok());
  struct stat info {};
  ASSERT_EQ(stat(deep.c_str(), &info), 0);
  // The mask drops the file type bits; only the last directory's mode is checked, not that of a or
  // b.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_TRUE(MakeDirectories(deep).Ok()) << "an existing directory is fine";
  const std::string under_file = (dir / "a/b/c/file").string();
  // A failed creat gives -1, which close refuses, so this one check covers both calls.
  ASSERT_EQ(close(creat(under_file.c_str(), 0600)), 0);
  const platform::Status under = MakeDirectories(under_file + "/d");
  EXPECT_FALSE(under.Ok());
  EXPECT_EQ(under.error, ENOTDIR) << under;
}

}  // namespace
}  // namespace pixspool::printer_app
