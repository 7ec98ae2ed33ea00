// Picture files recognised by their first bytes and handed to the PNG or PNM reader; the names
// of the dithers and fits.
#include "picture/picture_reader.h"

#include <cerrno>
#include <cstring>

#include "picture/picture_fold.h"

namespace pixspool::platform {

namespace {

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr char kUnknown[] = "not a PNG or PNM picture";

struct Name {
  const char* text;
  uint8_t value;
};
constexpr Name kDitherNames[] = {{"auto", static_cast<uint8_t>(Dither::kAuto)},
                                 {"none", static_cast<uint8_t>(Dither::kNone)},
                                 {"floyd-steinberg", static_cast<uint8_t>(Dither::kFloydSteinberg)},
                                 {"ordered", static_cast<uint8_t>(Dither::kOrdered)}};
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

// The error of a short read at the start: the system's, or an unknown format.
bool StartFailed(std::FILE* file, std::string& error) {
  error = std::ferror(file) ? std::strerror(errno) : kUnknown;
  return false;
}

}  // namespace

bool ReadPicture(std::FILE* file, const PictureLoad& load, Picture& picture, std::string& error) {
  uint8_t start[8] = {};
  if (std::fread(start, 1, 2, file) != 2) return StartFailed(file, error);
  if (start[0] == 'P' && start[1] >= '1' && start[1] <= '6')
    return ReadPnmAfterMagic(file, static_cast<char>(start[1]), load, picture, error);
  if (start[0] != kPngSignature[0]) {
    error = kUnknown;
    return false;
  }
  if (std::fread(start + 2, 1, 6, file) != 6) return StartFailed(file, error);
  if (std::memcmp(start, kPngSignature, sizeof kPngSignature) != 0) {
    error = kUnknown;
    return false;
  }
  return ReadPngAfterSignature(file, load, picture, error);
}

bool ReadPictureFile(const std::string& path, const PictureLoad& load, Picture& picture,
                     std::string& error) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    error = std::strerror(errno);
    return false;
  }
  const bool read = ReadPicture(file, load, picture, error);
  std::fclose(file);
  return read;
}

bool ParseDither(const std::string& name, Dither& dither) {
  uint8_t value = 0;
  if (!FindName(kDitherNames, name, value)) return false;
  dither = static_cast<Dither>(value);
  return true;
}

bool ParseFit(const std::string& name, Fit& fit) {
  uint8_t value = 0;
  if (!FindName(kFitNames, name, value)) return false;
  fit = static_cast<Fit>(value);
  return true;
}

}  // namespace pixspool::platform
