// The emulated option's picture as the environment chooses it: PIXSPOOL_PICTURE, PIXSPOOL_DITHER and
// PIXSPOOL_FIT, the built-in pictures, and the refusals.
#include "board/picture_choice.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "picture/picture.h"
#include "support/fakes.h"
#include "support/picture_files.h"

namespace pixspool::board {
namespace {

using testing::Grey;
using testing::Share;
using testing::WritePng;

// Adds nothing of its own: dir_, where the test writes its PNG, and picture_, which ChoosePicture
// fills, both come from the base fixture.
class PictureChoiceTest : public testing::PictureFileTest {};

TEST_F(PictureChoiceTest, ChoiceFollowsTheEnvironment) {
  // One even grey, so a pixel's colour depends only on the fit and the dither, not on its place in
  // the square.
  WritePng(dir_ / "square.png", Grey(300, 300, [](int, int) { return 100; }));
  // Must outlive the table below, which keeps pointers into this string and later compares them.
  const std::string square = (dir_ / "square.png").string();
  testing::FakeEnvironment environment;
  struct Case {
    const char* picture;  // nullptr: unset
    const char* dither;
    const char* fit;
    PictureChoice choice;
    const char* error;      // part of the error line
    int black_at_column_0;  // -1: not looked at
  } cases[] = {
      {nullptr, nullptr, nullptr, PictureChoice::kPicture, "", -1},
      {"", nullptr, nullptr, PictureChoice::kPicture, "", -1},
      {"@medium", nullptr, nullptr, PictureChoice::kPicture, "", -1},
      {"@none", nullptr, nullptr, PictureChoice::kNone, "", -1},
      {"/nonexistent/picture.png", nullptr, nullptr, PictureChoice::kRefused,
       "picture /nonexistent/picture.png: No such file", -1},
      {square.c_str(), "sharp", nullptr, PictureChoice::kRefused,
       "PIXSPOOL_DITHER sharp: not auto, none, floyd-steinberg or ordered", -1},
      {square.c_str(), nullptr, nullptr, PictureChoice::kPicture, "", 0},  // fitted: paper beside
      {square.c_str(), "none", "stretch", PictureChoice::kPicture, "", 2},  // stretched, 4 levels
      {square.c_str(), nullptr, "fit", PictureChoice::kPicture, "", 0},
      {square.c_str(), "ordered", "stretch", PictureChoice::kPicture, "", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picture ? c.picture : "unset");
    // A null value unsets the variable rather than skipping it, so no case inherits a setting from
    // the one before; an empty string is still set.
    auto set = [&environment](const char* name, const char* value) {
      if (value == nullptr)
        environment.Unset(name);
      else
        environment.Set(name, value);
    };
    set("PIXSPOOL_PICTURE", c.picture);
    set("PIXSPOOL_DITHER", c.dither);
    set("PIXSPOOL_FIT", c.fit);
    const ChosenPicture chosen = ChoosePicture(environment, *picture_);
    const std::string& error = chosen.status.cause;
    EXPECT_EQ(chosen.choice, c.choice);
    // An empty c.error is found in every string, so this checks only the refusals; accepted cases
    // need the exact comparison below.
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    if (c.choice != PictureChoice::kRefused) {
      EXPECT_EQ(error, "");
    }
    if (c.black_at_column_0 >= 0) {
      // Holds a colour number, not a yes or no: halfway down the left edge, 0 is the paper beside
      // a fitted square, and 2 is the undithered grey stretched to the edge.
      EXPECT_EQ(picture_->colour[120][0], c.black_at_column_0);
    }
    // The square's grey is dithered to black and white unless the dither is none.
    if (c.picture == square.c_str() && c.choice == PictureChoice::kPicture &&
        (c.dither == nullptr || std::string(c.dither) != "none")) {
      // Colours 0 and 3 must make up the whole picture, so a single pixel of 1 or 2 fails; paper
      // beside a fitted square counts as 0.
      EXPECT_NEAR(Share(*picture_, 3) + Share(*picture_, 0), 1.0, 1e-9);
    }
  }
  // The last case leaves all three set, and the check below needs the choice made with none.
  for (const char* name : {"PIXSPOOL_PICTURE", "PIXSPOOL_DITHER", "PIXSPOOL_FIT"})
    environment.Unset(name);
  // The built-in pictures.
  ASSERT_EQ(ChoosePicture(environment, *picture_).choice, PictureChoice::kPicture);
  EXPECT_TRUE(picture_->high_resolution);
}

}  // namespace
}  // namespace pixspool::board
