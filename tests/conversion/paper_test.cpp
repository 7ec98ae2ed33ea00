// Pictures whose right print is known, measured on --render's page: a disc prints round in every
// mode, a mid-grey field prints about half its dots under every dither.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "pixprint/pixprint_support.h"

namespace pixspool::testing {
namespace {

struct Box {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
  int Width() const { return right - left + 1; }
  int Height() const { return bottom - top + 1; }
};

Box DarkBox(const DotImage& page) {
  Box box;
  for (int y = 0; y < page.height; ++y)
    for (int x = 0; x < page.width; ++x)
      if (page.At(x, y)) {
        box.left = std::min(box.left, x);
        box.right = std::max(box.right, x);
        box.top = std::min(box.top, y);
        box.bottom = std::max(box.bottom, y);
      }
  return box;
}

// Converts `picture` with `options`, then renders the dump for the same printer.
DotImage PrintedPage(const fs::path& picture, std::vector<std::string> options,
                     const std::string& printer, const fs::path& scratch) {
  ToolLaunch print;
  print.args = options;
  print.args.push_back("-p" + printer);
  print.args.push_back(picture.string());
  print.stdout_path = (scratch / "dump").string();
  const ToolRun printed = RunTool(print, scratch);
  EXPECT_EQ(printed.status, 0) << printed.err;
  ToolLaunch render;
  render.args = {"--render", "--printer", printer};
  render.stdin_path = print.stdout_path;
  const ToolRun rendered = RunTool(render, scratch);
  EXPECT_EQ(rendered.status, 0) << rendered.err;
  return ReadDarkPixels(rendered.out);
}

TEST(PictureOnPaperTest, ADiscPrintsRoundInEveryMode) {
  TempDir dir;
  // A black disc on white, in a picture wider than tall, so that fitting has work to do.
  const fs::path disc = dir.path() / "disc.png";
  WriteGreyPng(700, 500, [](int x, int y) { return (x - 350) * (x - 350) + (y - 250) * (y - 250) < 220 * 220 ? 0 : 255; }, disc);
  for (const char* resolution : {"high", "medium"})
    for (const char* size : {"small", "large"})
      for (const char* printer : {"la50", "la100", "epson", "epson-uncorrected"}) {
        SCOPED_TRACE(std::string(resolution) + " " + size + " " + printer);
        const DotImage page = PrintedPage(disc, {"-r", resolution, "-s", size}, printer, dir.path());
        const Box box = DarkBox(page);
        ASSERT_GT(box.Width(), 100);
        EXPECT_NEAR(static_cast<double>(box.Width()) / box.Height(), 1.0, 0.02)
            << box.Width() << " x " << box.Height();
      }
}

TEST(PictureOnPaperTest, MidGreyPrintsHalfItsDots) {
  TempDir dir;
  // 800 x 480 fits the small high-resolution area of 2:1 dots exactly: the whole page is grey.
  const fs::path grey = dir.path() / "grey.png";
  WriteGreyPng(800, 480, [](int, int) { return 128; }, grey);
  for (const char* dither : {"auto", "floyd-steinberg", "ordered"}) {
    SCOPED_TRACE(dither);
    const DotImage page = PrintedPage(grey, {"-d", dither}, "la50", dir.path());
    // The picture's part of the page: right of the 182-dot margin, 240 dots tall, each dot one
    // pixel wide and two tall.
    int dots = 0, all = 0;
    for (int y = 0; y < 480; y += 2)
      for (int x = 182; x < 982; ++x) {
        dots += page.At(x, y);
        ++all;
      }
    EXPECT_NEAR(static_cast<double>(dots) / all, 127.0 / 255, 0.02);
  }
  // Without dithering, the interactive program's grey levels: mid-grey is a level that prints.
  const DotImage flat = PrintedPage(grey, {"-d", "none"}, "la50", dir.path());
  EXPECT_TRUE(flat.At(500, 100) && flat.At(501, 101));
}

}  // namespace
}  // namespace pixspool::testing
