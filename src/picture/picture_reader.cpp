// Picture files recognised by their first bytes and handed to their format's reader; the size
// limits; rows held whole for a sink that takes them in order only; the names of the dithers and
// fits.
#include "picture/picture_reader.h"

#include <cerrno>
#include <cstring>

#include "picture/picture_fold.h"
#include "picture/picture_formats.h"

namespace pixspool::picture {

namespace {

// Recognises a picture file by its leading bytes and passes the stream, positioned just after
// them, to the matching format reader. The rows go to whatever sink the caller gave; ReadPicture
// supplies a PictureFold that fills a Picture. HeldRows is a sink placed before another: it stores
// the whole picture between Begin and Finish, then replays it upright, top to bottom, to the next
// sink. A failure from the file or a sink is returned as it came.
constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr char kUnknown[] = "not a PNG, PNM, JPEG or GIF picture";

// The value is a plain byte, so the lookup does not depend on the enum; ParseFit casts it back.
struct Name {
  const char* text;
  uint8_t value;
};
constexpr Name kFitNames[] = {{"fit", static_cast<uint8_t>(Fit::kFit)},
                              {"fill", static_cast<uint8_t>(Fit::kFill)},
                              {"stretch", static_cast<uint8_t>(Fit::kStretch)}};

template <size_t N>
bool FindName(const Name (&names)[N], const std::string& text, uint8_t& value) {
  for (const Name& n : names)
    if (text == n.text) {
      value = n.value;
      return true;
    }
  return false;
}

platform::Status Unknown() { return platform::Status::Failure(kUnknown); }

// The failure of a short read at the start: the system's, or an unknown format.
platform::Status StartFailed(std::FILE* file) {
  // A file too short to hold a signature, even an empty one, is reported as an unknown format
  // rather than as truncated.
  if (!std::ferror(file)) return Unknown();
  const int error = errno;
  return platform::Status(error, std::strerror(error));
}

}  // namespace

platform::Status CheckPictureSize(uint64_t width, uint64_t height) {
  if (width == 0 || height == 0) return platform::Status::Failure("the picture has no pixels");
  if (width > kMaxPictureSide || height > kMaxPictureSide)
    return platform::Status::Failure("the picture is wider or taller than 65535 pixels");
  // With both sides at most 65535 the product cannot overflow 64 bits. Exactly the limit passes:
  // 65535 x 1024 is accepted, 65535 x 1025 is not.
  if (width * height > kMaxPicturePixels)
    return platform::Status::Failure("the picture has " + std::to_string(width) + " x " +
                           std::to_string(height) + " pixels, more than the " +
                           std::to_string(kMaxPicturePixels) + " (8192 x 8192) a picture may have");
  return {};
}

double HeldRows::Shrink(uint32_t width, uint32_t height) const {
  // The next sink sees the picture turned, so it must be asked about the turned size.
  return Turns(orientation_) ? next_.Shrink(height, width) : next_.Shrink(width, height);
}

platform::Status HeldRows::Begin(const PictureShape& shape) {
  // Checked before the buffer below is sized, and Finish relies on it too: neither side can be 0
  // when it subtracts 1.
  if (platform::Status size = CheckPictureSize(shape.width, shape.height); !size.Ok()) return size;
  width_ = shape.width;
  height_ = shape.height;
  // A pixel no row sets stays paper white.
  held_.assign(size_t{width_} * height_, shape.indexed ? 0 : 255);
  PictureShape turned = shape;
  // Finish sends each row once, whole and in order, even when the rows arrive here in passes.
  turned.passes = false;
  if (Turns(orientation_)) std::swap(turned.width, turned.height);
  return next_.Begin(turned);
}

platform::Status HeldRows::AddRow(uint32_t y, uint32_t first, uint32_t step, uint32_t count,
                        const uint8_t* samples) {
  if (y >= height_) return {};
  uint8_t* row = &held_[size_t{y} * width_];
  // Spreads the samples over their columns: first 4, step 8, count 2 sets columns 4 and 12.
  // Columns past the width are dropped, as are rows past the height above.
  for (uint32_t k = 0, x = first; k < count && x < width_; ++k, x += step) row[x] = samples[k];
  return {};
}

platform::Status HeldRows::Finish() {
  const bool turns = Turns(orientation_);
  const uint32_t width = turns ? height_ : width_, height = turns ? width_ : height_;
  const uint32_t last_x = width_ - 1, last_y = height_ - 1;
  std::vector<uint8_t> row(width);
  for (uint32_t y = 0; y < height; ++y) {
    // The source pixel shown at (x, y): the file's column and row for each orientation.
    for (uint32_t x = 0; x < width; ++x) {
      uint32_t sx = x, sy = y;
      // Maps backwards, from the place shown to the place stored. For orientation 6 and a stored 3
      // x 2 picture, the output is 2 x 3 and its top left pixel is stored column 0, row 1: a
      // quarter turn clockwise.
      switch (orientation_) {
        case 2: sx = last_x - x; break;
        case 3: sx = last_x - x; sy = last_y - y; break;
        case 4: sy = last_y - y; break;
        case 5: sx = y; sy = x; break;
        case 6: sx = y; sy = last_y - x; break;
        case 7: sx = last_x - y; sy = last_y - x; break;
        case 8: sx = last_x - y; sy = x; break;
        default: break;
      }
      row[x] = held_[size_t{sy} * width_ + sx];
    }
    if (platform::Status added = next_.AddRow(y, 0, 1, width, row.data()); !added.Ok())
      return added;
  }
  // The held picture is released before the next sink finishes, so the two need not occupy memory
  // together.
  held_.clear();
  held_.shrink_to_fit();
  return next_.Finish();
}

platform::Status ReadPictureRows(std::FILE* file, PictureRowSink& sink) {
  uint8_t start[8] = {};
  // Only two bytes are read at first, because a PNM header may go on right after them and
  // ReadPnmAfterMagic must start there. The other branches read further only once these two fit,
  // and pass on what they consumed where the reader takes it.
  if (std::fread(start, 1, 2, file) != 2) return StartFailed(file);
  if (start[0] == 'P' && start[1] >= '1' && start[1] <= '6')
    return ReadPnmAfterMagic(file, static_cast<char>(start[1]), sink);
  if (start[0] == 0xFF && start[1] == 0xD8) {  // a JPEG's start of image, then a marker
    if (std::fread(start + 2, 1, 1, file) != 1) return StartFailed(file);
    if (start[2] != 0xFF) return Unknown();
    return ReadJpegAfterStart(file, start, 3, sink);
  }
  if (start[0] == 'G' && start[1] == 'I') {
    if (std::fread(start + 2, 1, 4, file) != 4) return StartFailed(file);
    if (std::memcmp(start, "GIF87a", 6) != 0 && std::memcmp(start, "GIF89a", 6) != 0)
      return Unknown();
    return ReadGifAfterStart(file, start, 6, sink);
  }
  if (start[0] != kPngSignature[0]) return Unknown();
  if (std::fread(start + 2, 1, 6, file) != 6) return StartFailed(file);
  // Compares all eight bytes, as only the first has been checked so far.
  if (std::memcmp(start, kPngSignature, sizeof kPngSignature) != 0) return Unknown();
  return ReadPngAfterSignature(file, sink);
}

platform::Status ReadPicture(std::FILE* file, const PictureLoad& load, Picture& picture) {
  PictureFold fold(load, picture);
  return ReadPictureRows(file, fold);
}

platform::Status ReadPictureFile(const std::string& path, const PictureLoad& load,
                                 Picture& picture) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    const int error = errno;
    return platform::Status(error, std::strerror(error));
  }
  // The status is complete before the file is closed, so closing cannot disturb the error it
  // carries.
  platform::Status read = ReadPicture(file, load, picture);
  std::fclose(file);
  return read;
}

bool ParseFit(const std::string& name, Fit& fit) {
  uint8_t value = 0;
  // An unknown name leaves the caller's fit untouched; the match is exact, case included.
  if (!FindName(kFitNames, name, value)) return false;
  fit = static_cast<Fit>(value);
  return true;
}

}  // namespace pixspool::picture
