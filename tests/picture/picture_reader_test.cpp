// Picture files recognised by content: absurd sizes, and files that cannot be read, refused with
// their reason.
#include "picture/picture_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "picture/picture.h"
#include "support/picture_files.h"

namespace pixspool::platform {
namespace {

namespace fs = std::filesystem;
using testing::Grey;
using testing::Indexed;
using testing::WritePng;

class PictureReaderTest : public testing::PictureFileTest {};

TEST_F(PictureReaderTest, AbsurdSizesAreRefused) {
  EXPECT_FALSE(Load(Grey(70000, 1, [](int, int) { return 0; })));
  EXPECT_NE(error_.find("wider or taller than 65535 pixels"), std::string::npos) << error_;
  EXPECT_FALSE(Load(Grey(1, 70000, [](int, int) { return 0; })));
  EXPECT_NE(error_.find("wider or taller than 65535 pixels"), std::string::npos) << error_;
}

TEST_F(PictureReaderTest, UnreadableFilesAreRefusedWithAReason) {
  WritePng(dir_ / "whole.png", Indexed(800, 240, 2, 4, [](int x, int y) { return (x * y) % 4; }));
  auto size = fs::file_size(dir_ / "whole.png");
  fs::copy_file(dir_ / "whole.png", dir_ / "cut.png");
  fs::resize_file(dir_ / "cut.png", size / 2);
  std::ofstream(dir_ / "text.png") << "this is not a picture\n";
  std::ofstream(dir_ / "tiny.png") << "\x89PN";
  struct Case {
    const char* name;
    const char* reason;
  } cases[] = {{"cut.png", "truncated"},
               {"text.png", "not a PNG"},
               {"tiny.png", "not a PNG"},
               {"missing.png", "No such file"},
               {"", "Is a directory"}};
  for (const Case& c : cases) {
    fs::path path = dir_ / c.name;
    EXPECT_FALSE(ReadPictureFile(path.string(), load_, *picture_, error_)) << c.name;
    EXPECT_NE(error_.find(c.reason), std::string::npos) << c.name << ": " << error_;
  }
}

}  // namespace
}  // namespace pixspool::platform
