#pragma once
// Helpers for the pixprint tests: the built programs run with files for their standard streams,
// pictures written as PNG, and rendered pages read back.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "picture/picture.h"
#include "support/capture_fakes.h"
#include "support/temp_dir.h"

namespace pixspool::testing {

namespace fs = std::filesystem;

struct ToolRun {
  int status = -1;  // exit status, or 128 + the signal
  std::string out, err;
};

struct ToolLaunch {
  std::string binary = PIXPRINT_BINARY;
  std::vector<std::string> args;
  std::string stdin_path = "/dev/null";
  std::string stdout_path;  // "" a file of our own, read back into `out`
  std::vector<std::pair<std::string, std::string>> env;
  fs::path dir;  // the working directory ("" the current one)
};

/// Starts the launch and returns its pid; standard output and error go to files in `scratch`.
inline pid_t StartTool(const ToolLaunch& launch, const fs::path& scratch, int index) {
  const std::string out = launch.stdout_path.empty()
                              ? (scratch / ("out" + std::to_string(index))).string()
                              : launch.stdout_path;
  const std::string err = (scratch / ("err" + std::to_string(index))).string();
  const pid_t pid = fork();
  if (pid != 0) return pid;
  const int in_fd = open(launch.stdin_path.c_str(), O_RDONLY);
  const int out_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (in_fd < 0 || out_fd < 0 || err_fd < 0) _exit(126);
  dup2(in_fd, 0);
  dup2(out_fd, 1);
  dup2(err_fd, 2);
  if (!launch.dir.empty() && chdir(launch.dir.c_str()) != 0) _exit(126);
  unsetenv("PIXSHADE");
  unsetenv("PIXSPOOL_PICTURE");
  for (const auto& [name, value] : launch.env) setenv(name.c_str(), value.c_str(), 1);
  std::vector<char*> argv = {const_cast<char*>(launch.binary.c_str())};
  for (const std::string& a : launch.args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execv(launch.binary.c_str(), argv.data());
  _exit(127);
}

/// Waits for a started launch and collects what it wrote.
inline ToolRun FinishTool(pid_t pid, const ToolLaunch& launch, const fs::path& scratch, int index) {
  ToolRun run;
  int status = 0;
  waitpid(pid, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (launch.stdout_path.empty()) run.out = ReadFileBytes(scratch / ("out" + std::to_string(index)));
  run.err = ReadFileBytes(scratch / ("err" + std::to_string(index)));
  return run;
}

/// Runs one launch to its end.
inline ToolRun RunTool(const ToolLaunch& launch, const fs::path& scratch) {
  return FinishTool(StartTool(launch, scratch, 0), launch, scratch, 0);
}

/// Writes `picture` as a palette PNG: its indexes and its colour map.
inline void WritePalettePng(const picture::Picture& picture, const fs::path& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(picture.width);
  image.height = static_cast<png_uint_32>(picture.height);
  image.format = PNG_FORMAT_RGB_COLORMAP;
  image.colormap_entries = 16;
  uint8_t map[16 * 3];
  for (int i = 0; i < 16; ++i) {
    map[3 * i] = picture.colour_map[i].red;
    map[3 * i + 1] = picture.colour_map[i].green;
    map[3 * i + 2] = picture.colour_map[i].blue;
  }
  std::vector<uint8_t> indexes;
  for (int y = 0; y < picture.height; ++y)
    indexes.insert(indexes.end(), picture.colour[y], picture.colour[y] + picture.width);
  ASSERT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, indexes.data(), 0, map))
      << image.message;
}

/// Writes an 8-bit grey PNG whose pixel (x, y) is `level(x, y)`.
inline void WriteGreyPng(int width, int height, const std::function<int(int, int)>& level,
                         const fs::path& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_GRAY;
  std::vector<uint8_t> pixels;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) pixels.push_back(static_cast<uint8_t>(level(x, y)));
  ASSERT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr))
      << image.message;
}

/// A PNG's pixels as dots: true where the pixel is darker than mid-grey.
inline DotImage ReadDarkPixels(const std::string& png) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  DotImage dots;
  if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) return dots;
  image.format = PNG_FORMAT_GRAY;
  std::vector<uint8_t> grey(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, grey.data(), 0, nullptr)) {
    dots = DotImage(static_cast<int>(image.width), static_cast<int>(image.height));
    for (size_t i = 0; i < grey.size(); ++i) dots.dots[i] = grey[i] < 128;
  }
  png_image_free(&image);
  return dots;
}

/// The built pixprint run in a fresh directory holding a 400 x 300 grey `picture.png`; the
/// files left in that directory.
class PixprintRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    picture_ = (dir_.path() / "picture.png").string();
    WriteGreyPng(400, 300, [](int x, int y) { return (x * 3 + y) % 256; }, picture_);
  }
  ToolRun Run(std::vector<std::string> args, const std::string& stdin_path = "/dev/null") {
    ToolLaunch launch;
    launch.args = std::move(args);
    launch.stdin_path = stdin_path;
    launch.dir = dir_.path();
    return RunTool(launch, scratch_.path());
  }
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_.path())) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  TempDir dir_, scratch_;
  std::string picture_;
};


}  // namespace pixspool::testing
