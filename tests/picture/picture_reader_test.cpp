// Picture files recognised by content: absurd sizes, and files that cannot be read, refused with
// their reason.
#include "picture/picture_reader.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include "picture/picture.h"
#include "support/picture_files.h"

namespace pixspool::picture {
namespace {

namespace fs = std::filesystem;
using testing::Grey;
using testing::Indexed;
using testing::WritePng;

// Checks the refusals made while a picture file is opened and recognised. Sizes go through the
// fixture's Load and are judged by its error text, while unreadable files go straight to
// ReadPictureFile, so that the system error number can be checked beside the cause.
class PictureReaderTest : public testing::PictureFileTest {};

TEST_F(PictureReaderTest, AbsurdSizesAreRefused) {
  // The other side is a single pixel, so the picture has only 70000 pixels in all and it is the
  // length of one side that gets it refused.
  EXPECT_FALSE(Load(Grey(70000, 1, [](int, int) { return 0; })));
  EXPECT_NE(error_.find("wider or taller than 65535 pixels"), std::string::npos) << error_;
  EXPECT_FALSE(Load(Grey(1, 70000, [](int, int) { return 0; })));
  EXPECT_NE(error_.find("wider or taller than 65535 pixels"), std::string::npos) << error_;
}

TEST_F(PictureReaderTest, UnreadableFilesAreRefusedWithAReason) {
  WritePng(dir_ / "whole.png", Indexed(800, 240, 2, 4, [](int x, int y) { return (x * y) % 4; }));
  auto size = fs::file_size(dir_ / "whole.png");
  fs::copy_file(dir_ / "whole.png", dir_ / "cut.png");
  // Half the file keeps the PNG signature, so it is still recognised as PNG and fails later, as
  // truncated.
  fs::resize_file(dir_ / "cut.png", size / 2);
  std::ofstream(dir_ / "text.png") << "this is not a picture\n";
  // Three bytes of the eight-byte signature are too few to recognise the format.
  std::ofstream(dir_ / "tiny.png") << "\x89PN";
  struct Case {
    const char* name;
    const char* reason;
    int error;  // the system's error number, 0 when the file itself is refused
  } cases[] = {{"cut.png", "truncated", 0},
               {"text.png", "not a PNG", 0},
               {"tiny.png", "not a PNG", 0},
               {"missing.png", "No such file", ENOENT},
               {"", "Is a directory", EISDIR}};
  for (const Case& c : cases) {
    // The empty name leaves the path at the directory itself, hence EISDIR.
    fs::path path = dir_ / c.name;
    const platform::Status read = ReadPictureFile(path.string(), load_, *picture_);
    EXPECT_FALSE(read.Ok()) << c.name;
    EXPECT_EQ(read.error, c.error) << c.name;
    EXPECT_NE(read.cause.find(c.reason), std::string::npos) << c.name << ": " << read.cause;
  }
}

}  // namespace
}  // namespace pixspool::picture
