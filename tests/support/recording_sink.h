#pragma once
// A row sink for the reader tests: it keeps what a reader hands it, and checks what a reader owes
// a sink that takes no passes (Shrink before Begin, every row once, whole and in order, Finish).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "picture/picture_reader.h"
#include "picture/row_sink.h"

namespace pixspool::testing {

// Keeps what a reader hands it, and checks the order of the calls.
class RecordingSink : public picture::PictureRowSink {
 public:
  explicit RecordingSink(double shrink = 1) : shrink_(shrink) {}
  double Shrink(uint32_t width, uint32_t height) const override {
    asked.emplace_back(width, height);
    EXPECT_FALSE(begun) << "Shrink after Begin";
    return shrink_;
  }
  platform::Status Begin(const picture::PictureShape& s) override {
    EXPECT_FALSE(begun);
    EXPECT_FALSE(s.passes) << "passes to a sink that does not take them";
    begun = true;
    shape = s;
    return {};
  }
  platform::Status AddRow(uint32_t y, uint32_t first, uint32_t step, uint32_t count,
                          const uint8_t* samples) override {
    EXPECT_TRUE(begun);
    EXPECT_EQ(y, rows.size()) << "rows out of order";
    EXPECT_EQ(first, 0u);
    EXPECT_EQ(step, 1u);
    EXPECT_EQ(count, shape.width);
    rows.emplace_back(samples, samples + count);
    return {};
  }
  platform::Status Finish() override {
    EXPECT_EQ(rows.size(), shape.height);
    finished = true;
    return {};
  }

  mutable std::vector<std::pair<uint32_t, uint32_t>> asked;
  bool begun = false, finished = false;
  picture::PictureShape shape;
  std::vector<std::vector<uint8_t>> rows;

 private:
  double shrink_;
};

/// Reads the picture file at `path` into `sink`; the reader's answer, its cause in `error`.
inline bool ReadRows(const std::filesystem::path& path, RecordingSink& sink, std::string& error) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  EXPECT_NE(file, nullptr);
  const platform::Status read = picture::ReadPictureRows(file, sink);
  std::fclose(file);
  error = read.cause;
  return read.Ok();
}

}  // namespace pixspool::testing
