// Grey rows to dot rows: serpentine Floyd-Steinberg, the 8 x 8 ordered threshold, a threshold.
#include "picture/halftone.h"

#include <algorithm>
#include <cstring>

namespace pixspool::picture {
namespace {

constexpr uint8_t kMidGrey = 128;

struct NamedHalftone {
  Halftone halftone;
  const char* name;
};
constexpr NamedHalftone kHalftoneNames[] = {
    {Halftone::kAuto, "auto"},
    {Halftone::kNone, "none"},
    {Halftone::kFloydSteinberg, "floyd-steinberg"},
    {Halftone::kOrdered, "ordered"},
};

}  // namespace

bool ParseHalftone(const std::string& name, Halftone& halftone) {
  for (const NamedHalftone& entry : kHalftoneNames) {
    if (name == entry.name) {
      halftone = entry.halftone;
      return true;
    }
  }
  return false;
}

const char* HalftoneName(Halftone halftone) {
  for (const NamedHalftone& entry : kHalftoneNames)
    if (entry.halftone == halftone) return entry.name;
  return "floyd-steinberg";
}

int BayerValue(int x, int y) {
  int value = 0;
  for (int bit = 0; bit < 3; ++bit) {
    const int xb = (x >> bit) & 1, yb = (y >> bit) & 1;
    value |= ((xb ^ yb) << (5 - 2 * bit)) | (yb << (4 - 2 * bit));
  }
  return value;
}

Halftoner::Halftoner(Halftone halftone, int width)
    : halftone_(halftone), width_(std::clamp(width, 0, kMaxHalftoneWidth)) {
  // A grey of lightness g prints a dot where its darkness, against 64 thresholds spread evenly
  // over 0-255, passes the pattern's: (255 - g) * 128 > (2 * value + 1) * 255.
  // So the greys that print are those below (255 * 128 - threshold) / 128.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      const int room = 255 * 128 - (2 * BayerValue(x, y) + 1) * 255;
      ordered_limit_[y][x] = static_cast<uint8_t>(room > 0 ? (room + 127) / 128 : 0);
    }
}

void Halftoner::Restart(int width) {
  width_ = std::clamp(width, 0, kMaxHalftoneWidth);
  Restart();
}

void Halftoner::Restart() {
  row_ = 0;
  a_is_here_ = true;
  error_free_ = true;
  std::memset(error_a_, 0, (static_cast<size_t>(width_) + 2) * sizeof *error_a_);
}

void Halftoner::Row(const uint8_t* grey, uint8_t* dots) {
  switch (halftone_) {
    case Halftone::kAuto:
    case Halftone::kFloydSteinberg:
      // Black and white with no error coming: no error made, so the error row stays as it is.
      if (!(error_free_ && BlackAndWhiteRow(grey, dots))) Diffuse(grey, dots);
      break;
    case Halftone::kOrdered: {
      const uint8_t* limit = ordered_limit_[row_ % 8];
      for (int x = 0; x < width_; ++x) dots[x] = grey[x] < limit[x % 8];
      break;
    }
    case Halftone::kNone:
      for (int x = 0; x < width_; ++x) dots[x] = grey[x] < kMidGrey;
      break;
  }
  ++row_;
}

bool Halftoner::BlackAndWhiteRow(const uint8_t* grey, uint8_t* dots) const {
  // Looked at whole before a dot is written: `dots` may be `grey`, which Diffuse then needs.
  unsigned grey_seen = 0;  // nonzero once a grey other than 0 and 255 is seen
  for (int x = 0; x < width_; ++x) grey_seen |= static_cast<unsigned>(static_cast<uint8_t>(grey[x] + 1) > 1);
  if (grey_seen != 0) return false;
  for (int x = 0; x < width_; ++x) dots[x] = grey[x] < kMidGrey;
  return true;
}

void Halftoner::Diffuse(const uint8_t* grey, uint8_t* dots) {
  // here[x] holds the error (in 1/16ths) reaching column x of this row; below[x] is written once
  // for every column of the next row (and the two guard columns), so neither needs clearing.
  int32_t* const here = (a_is_here_ ? error_a_ : error_b_) + 1;
  int32_t* const below = (a_is_here_ ? error_b_ : error_a_) + 1;
  const int width = width_;
  // The error going to the next row behind the pixel, under it, and ahead of it, as it builds.
  int32_t ahead = 0, behind_below = 0, under = 0;
  int32_t any_error = 0;
  // Each pixel's grey joins the error reaching it first, in 1/16ths, so that the loops below
  // carry only the error ahead from pixel to pixel: grey + (e >> 4) is (16 grey + e) >> 4.
  for (int x = 0; x < width; ++x) here[x] += grey[x] << 4;
  if (row_ % 2 == 0) {
    for (int x = 0; x < width; ++x) {
      const int32_t value = (here[x] + ahead) >> 4;
      const bool dark = value < kMidGrey;
      dots[x] = dark;
      const int32_t error = dark ? value : value - 255;
      any_error |= error;
      ahead = error * 7;
      below[x - 1] = behind_below + error * 3;
      behind_below = under + error * 5;
      under = error;
    }
    below[width - 1] = behind_below;
    below[width] = under;
  } else {
    for (int x = width - 1; x >= 0; --x) {
      const int32_t value = (here[x] + ahead) >> 4;
      const bool dark = value < kMidGrey;
      dots[x] = dark;
      const int32_t error = dark ? value : value - 255;
      any_error |= error;
      ahead = error * 7;
      below[x + 1] = behind_below + error * 3;
      behind_below = under + error * 5;
      under = error;
    }
    below[0] = behind_below;
    below[-1] = under;
  }
  a_is_here_ = !a_is_here_;
  error_free_ = any_error == 0;
}

}  // namespace pixspool::picture
