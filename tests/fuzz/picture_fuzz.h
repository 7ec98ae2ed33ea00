#pragma once
// The property both picture-file targets check: a file read twice, into pictures that held
// different things before, gives the same picture or the same refusal; a picture read is in
// the layout's size and colours, and a refusal says why.
#include <stdio.h>

#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "picture/picture_reader.h"
#include "picture/row_sink.h"

namespace pixspool::fuzz {

/// How the first byte of an input chooses the load: layout, dither, fit, printed width, aspect.
inline picture::PictureLoad LoadFor(uint8_t choice) {
  picture::PictureLoad load;
  load.layout = static_cast<picture::Layout>(choice % 3);
  load.dither = static_cast<picture::Halftone>(choice / 3 % 4);
  load.fit = static_cast<picture::Fit>(choice / 12 % 3);
  load.printed_width = choice / 36 % 2 != 0 ? 320 : 0;
  load.pixel_aspect = choice / 72 % 2 != 0 ? 2.5 : 2.0;
  return load;
}

/// Reads `magic` followed by `bytes` as a picture file into `picture`, which first holds `fill`.
inline bool ReadFilled(const std::string& magic, const uint8_t* bytes, size_t count,
                       const picture::PictureLoad& load, uint8_t fill, picture::Picture& picture,
                       std::string& error) {
  std::string file = magic;
  file.append(reinterpret_cast<const char*>(bytes), count);
  picture.high_resolution = (fill & 1) != 0;
  picture.width = fill;
  picture.height = fill;
  std::memset(picture.colour, fill, sizeof picture.colour);
  for (picture::MapColour& entry : picture.colour_map) entry = {fill, fill, fill};
  FILE* stream = fmemopen(file.data(), file.size(), "rb");
  FUZZ_CHECK(stream != nullptr, "the input opens as a file");
  const platform::Status read = picture::ReadPicture(stream, load, picture);
  std::fclose(stream);
  error = read.cause;
  return read.Ok();
}

/// The input is one load choice byte, then the picture file after `magic`.
inline void CheckPictureFile(const std::string& magic, const uint8_t* data, size_t size) {
  if (size == 0) return;
  const picture::PictureLoad load = LoadFor(data[0]);
  static picture::Picture first, second;
  std::string first_error, second_error;
  const bool read = ReadFilled(magic, data + 1, size - 1, load, 0x00, first, first_error);
  const bool read_again = ReadFilled(magic, data + 1, size - 1, load, 0xA5, second, second_error);
  FUZZ_CHECK(read == read_again, "the same file is read or refused every time");
  if (!read) {
    FUZZ_CHECK(!first_error.empty(), "a refusal says why");
    FUZZ_CHECK(first_error == second_error, "the same refusal every time");
    return;
  }
  FUZZ_CHECK(first.high_resolution == second.high_resolution, "the same resolution");
  if (load.layout == picture::Layout::kHigh) FUZZ_CHECK(first.high_resolution, "high layout");
  if (load.layout == picture::Layout::kMedium) FUZZ_CHECK(!first.high_resolution, "medium layout");
  FUZZ_CHECK(first.width == (first.high_resolution ? 800 : 384), "the layout's width");
  FUZZ_CHECK(first.height == 240 && second.width == first.width && second.height == 240,
             "the layout's height");
  const uint8_t highest = first.high_resolution ? 3 : 15;
  for (int y = 0; y < first.height; ++y)
    for (int x = 0; x < first.width; ++x) {
      FUZZ_CHECK(first.colour[y][x] <= highest, "every pixel one of the layout's colours");
      FUZZ_CHECK(first.colour[y][x] == second.colour[y][x], "every pixel set by the read");
    }
  for (int i = 0; i < 16; ++i)
    FUZZ_CHECK(first.colour_map[i].red == second.colour_map[i].red &&
                   first.colour_map[i].green == second.colour_map[i].green &&
                   first.colour_map[i].blue == second.colour_map[i].blue,
               "every colour map entry set by the read");
}

/// A sink that takes no passes and checks what a reader owes it: Shrink only before Begin, Begin
/// once within the limits, every row once, whole and in order, then Finish.
class OrderCheckingSink : public picture::PictureRowSink {
 public:
  explicit OrderCheckingSink(double shrink) : shrink_(shrink) {}
  double Shrink(uint32_t width, uint32_t height) const override {
    FUZZ_CHECK(!begun_, "the size asked before Begin");
    FUZZ_CHECK(width > 0 && height > 0, "a picture with pixels");
    return shrink_;
  }
  platform::Status Begin(const picture::PictureShape& shape) override {
    FUZZ_CHECK(!begun_, "Begin once");
    FUZZ_CHECK(!shape.passes, "no passes to a sink that takes none");
    FUZZ_CHECK(picture::CheckPictureSize(shape.width, shape.height).Ok(), "within the limits");
    FUZZ_CHECK(!shape.indexed || (shape.palette_size >= 0 && shape.palette_size <= 256),
               "a palette of at most 256 colours");
    begun_ = true;
    shape_ = shape;
    return {};
  }
  platform::Status AddRow(uint32_t y, uint32_t first, uint32_t step, uint32_t count,
                          const uint8_t* samples) override {
    FUZZ_CHECK(begun_ && !finished_, "rows between Begin and Finish");
    FUZZ_CHECK(y == rows_ && first == 0 && step == 1 && count == shape_.width,
               "each row once, whole, in order");
    checksum_ = checksum_ * 31 + (count > 0 ? samples[0] + samples[count - 1] : 0);
    ++rows_;
    return {};
  }
  platform::Status Finish() override {
    FUZZ_CHECK(begun_ && rows_ == shape_.height, "every row before Finish");
    finished_ = true;
    return {};
  }
  /// Reads `file` (a whole picture file) into the sink; the reader's answer.
  bool Read(const std::string& file, std::string& error) {
    FILE* stream = fmemopen(const_cast<char*>(file.data()), file.size(), "rb");
    FUZZ_CHECK(stream != nullptr, "the input opens as a file");
    const platform::Status status = picture::ReadPictureRows(stream, *this);
    std::fclose(stream);
    const bool read = status.Ok();
    error = status.cause;
    FUZZ_CHECK(read == finished_, "a read that succeeds has finished its sink");
    FUZZ_CHECK(read || !error.empty(), "a refusal says why");
    return read;
  }
  const picture::PictureShape& shape() const { return shape_; }

 private:
  double shrink_;
  bool begun_ = false, finished_ = false;
  uint32_t rows_ = 0;
  uint64_t checksum_ = 0;
  picture::PictureShape shape_;
};

}  // namespace pixspool::fuzz
