// A picture file's rows folded into the option's layout: placement under the fit, area averages
// and centre samples, then grey levels or dithering.
#include "picture/picture_fold.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "picture/box_average.h"
#include "picture/halftone.h"

namespace pixspool::picture {

namespace {

// Fills the spans (the resampler's) and centres so that `size` layout pixels cover source pixels
// [start, start + length).
void FillAxis(uint32_t start, uint32_t length, int size, std::vector<uint32_t>& from,
              std::vector<uint32_t>& to, std::vector<uint32_t>& centre) {
  from.resize(size);
  to.resize(size);
  centre.resize(size);
  BoxAxis::Spread(start, length, size).Fill(size, from.data(), to.data());
  for (int i = 0; i < size; ++i)
    centre[i] = start + static_cast<uint32_t>((2 * uint64_t(i) + 1) * length / (2 * uint64_t(size)));
}

int AtLeastOne(double value) { return std::max(1, static_cast<int>(std::lround(value))); }

}  // namespace

PictureFold::Placement PictureFold::Place(uint32_t width, uint32_t height) const {
  Placement p;
  p.high = load_.layout == Layout::kHigh ||
           (load_.layout == Layout::kBySize && !(width == 384 && height == 240));
  const int layout_width = p.high ? 800 : 384, layout_height = 240;
  p.printed = load_.printed_width > 0 && load_.printed_width < layout_width ? load_.printed_width
                                                                            : layout_width;
  // The placed area in the layout and the part of the source it shows.
  p.area_width = p.printed;
  p.area_height = layout_height;
  p.crop_width = width;
  p.crop_height = height;
  if (width == static_cast<uint32_t>(layout_width) && height == static_cast<uint32_t>(layout_height)) {
    p.area_width = layout_width;  // the layout's own size: pixel for pixel
  } else if (load_.fit != Fit::kStretch) {
    // Proportions on paper: the picture's width over height against the area's.
    const double picture_ratio = static_cast<double>(width) / height;
    const double area_ratio = p.printed / (layout_height * load_.pixel_aspect);
    const bool wider = picture_ratio > area_ratio;
    if (load_.fit == Fit::kFit) {
      if (wider)
        p.area_height =
            std::min(layout_height, AtLeastOne(p.printed / (picture_ratio * load_.pixel_aspect)));
      else
        p.area_width =
            std::min(p.printed, AtLeastOne(layout_height * load_.pixel_aspect * picture_ratio));
    } else if (wider) {
      p.crop_width = std::min(width, static_cast<uint32_t>(AtLeastOne(height * area_ratio)));
      p.crop_x = (width - p.crop_width) / 2;
    } else {
      p.crop_height = std::min(height, static_cast<uint32_t>(AtLeastOne(width / area_ratio)));
      p.crop_y = (height - p.crop_height) / 2;
    }
  }
  return p;
}

double PictureFold::Shrink(uint32_t width, uint32_t height) const {
  if (width == 0 || height == 0) return 1;
  const Placement p = Place(width, height);
  return std::min(static_cast<double>(p.crop_width) / p.area_width,
                  static_cast<double>(p.crop_height) / p.area_height);
}

platform::Status PictureFold::Begin(const PictureShape& shape) {
  const uint32_t width = shape.width, height = shape.height;
  if (platform::Status size = CheckPictureSize(width, height); !size.Ok()) return size;
  const Placement p = Place(width, height);
  Picture& picture = *picture_;
  ClearPicture(picture, p.high);
  indexed_ = shape.indexed;
  keep_indexes_ = indexed_ && (load_.dither == Halftone::kAuto || load_.dither == Halftone::kNone);
  beyond_ = false;
  max_colour_ = p.high ? 3 : 15;
  // auto sums luminances only in case an index does not fit: never when the whole palette does.
  const bool palette_fits = shape.palette_size <= max_colour_ + 1;
  sum_luminance_ = !indexed_ || load_.dither == Halftone::kFloydSteinberg ||
                   load_.dither == Halftone::kOrdered || (load_.dither == Halftone::kAuto && !palette_fits);
  darkest_index_ = 0;
  if (indexed_) {
    for (int i = 0; i < 256; ++i)
      palette_light_[i] = i < shape.palette_size ? PaletteLuminance(shape.palette[i]) : 0;
    for (int i = 1; i < shape.palette_size; ++i)
      if (palette_light_[i] < palette_light_[darkest_index_]) darkest_index_ = static_cast<uint8_t>(i);
    for (int i = 0; i < shape.palette_size && i < 16 && keep_indexes_; ++i)
      picture.colour_map[i] = {shape.palette[i].red, shape.palette[i].green, shape.palette[i].blue};
    light_row_.resize(width);
  }
  x_.offset = std::max(0, (p.printed - p.area_width) / 2);
  y_.offset = (picture.height - p.area_height) / 2;
  FillAxis(p.crop_x, p.crop_width, p.area_width, x_.from, x_.to, x_.centre);
  FillAxis(p.crop_y, p.crop_height, p.area_height, y_.from, y_.to, y_.centre);
  one_to_one_ = p.crop_width == static_cast<uint32_t>(p.area_width) &&
                p.crop_height == static_cast<uint32_t>(p.area_height) && !keep_indexes_;
  if (sum_luminance_ && !keep_indexes_) {
    // Until Finish the picture's colour bytes hold luminances: paper white to begin with.
    for (auto& row : picture.colour) std::memset(row, 255, sizeof row);
  }
  if (sum_luminance_ && !one_to_one_)
    sums_.assign(static_cast<size_t>(p.area_width) * p.area_height, 0);
  return {};
}

platform::Status PictureFold::AddRow(uint32_t y, uint32_t first, uint32_t step, uint32_t count,
                           const uint8_t* samples) {
  if (!indexed_) {
    AddLuminance(y, first, step, count, samples);
    return {};
  }
  if (!sum_luminance_) {
    uint32_t i = 0;
    while (i < count && samples[i] <= max_colour_) ++i;
    if (i == count) {
      AddIndexes(y, first, step, count, samples);
      return {};
    }
    if (load_.dither == Halftone::kNone)
      return platform::Status::Failure("colour index " + std::to_string(samples[i]) + " is above " +
                             std::to_string(max_colour_) + ", the highest a " +
                             (max_colour_ == 15 ? "medium" : "high") +
                             "-resolution picture holds (-d auto or PIXSPOOL_DITHER=auto dithers its colours)");
    // auto with a palette that fits: an index past the palette prints as its darkest colour.
    for (uint32_t k = 0; k < count; ++k)
      light_row_[k] = samples[k] <= max_colour_ ? samples[k] : darkest_index_;
    AddIndexes(y, first, step, count, light_row_.data());
    return {};
  }
  for (uint32_t i = 0; i < count && !beyond_; ++i) beyond_ = samples[i] > max_colour_;
  if (keep_indexes_ && !beyond_) AddIndexes(y, first, step, count, samples);
  if (sum_luminance_) {
    for (uint32_t i = 0; i < count; ++i) light_row_[i] = palette_light_[samples[i]];
    AddLuminance(y, first, step, count, light_row_.data());
  }
  return {};
}

void PictureFold::AddIndexes(uint32_t y, uint32_t first, uint32_t step, uint32_t count,
                             const uint8_t* indexes) {
  const int rows = static_cast<int>(y_.centre.size()), columns = static_cast<int>(x_.centre.size());
  for (int r = 0; r < rows; ++r) {
    if (y_.centre[r] != y) continue;
    uint8_t* out = &picture_->colour[y_.offset + r][x_.offset];
    for (int c = 0; c < columns; ++c) {
      const uint32_t sx = x_.centre[c];
      if (sx < first || (sx - first) % step != 0) continue;
      const uint32_t k = (sx - first) / step;
      if (k < count) out[c] = indexes[k];
    }
  }
}

void PictureFold::AddLuminance(uint32_t y, uint32_t first, uint32_t step, uint32_t count,
                               const uint8_t* luminance) {
  const int rows = static_cast<int>(y_.from.size()), columns = static_cast<int>(x_.from.size());
  int r = 0;
  while (r < rows && y_.to[r] <= y) ++r;
  if (r == rows || y_.from[r] > y) return;  // a row outside the shown part
  if (one_to_one_ && step == 1) {
    const uint32_t skip = x_.from[0] > first ? x_.from[0] - first : 0;
    if (skip < count) {
      const uint32_t n = std::min<uint32_t>(count - skip, static_cast<uint32_t>(columns));
      std::copy(luminance + skip, luminance + skip + n,
                &picture_->colour[y_.offset + r][x_.offset]);
    }
    return;
  }
  if (one_to_one_) {  // an interlaced pass: every step-th pixel
    uint8_t* out = &picture_->colour[y_.offset + r][x_.offset];
    for (uint32_t k = 0; k < count; ++k) {
      const uint32_t x = first + k * step;
      if (x >= x_.from[0] && x - x_.from[0] < static_cast<uint32_t>(columns)) out[x - x_.from[0]] = luminance[k];
    }
    return;
  }
  for (; r < rows && y_.from[r] <= y; ++r) {
    uint64_t* sums = &sums_[static_cast<size_t>(r) * columns];
    for (int c = 0; c < columns; ++c) {
      // The pixels of this row inside the area: first + k * step for k from ka up to kb.
      const uint32_t lo = x_.from[c], hi = x_.to[c];
      uint32_t ka, kb;
      if (step == 1) {  // every row but an interlaced file's passes: no division
        ka = lo <= first ? 0 : lo - first;
        kb = hi <= first ? 0 : hi - first;
      } else {
        ka = lo <= first ? 0 : (lo - first + step - 1) / step;
        kb = hi <= first ? 0 : (hi - first + step - 1) / step;
      }
      if (kb > count) kb = count;
      uint32_t darkness = 0;
      for (uint32_t k = ka; k < kb; ++k) darkness += 255 - luminance[k];
      sums[c] += darkness;
    }
  }
}

platform::Status PictureFold::Finish() {
  Picture& p = *picture_;
  if (keep_indexes_ && !beyond_) return {};
  if (keep_indexes_) {  // the indexes did not fit: the palette's colours are dithered instead
    ClearPicture(p, p.high_resolution);  // the default colour map
    for (auto& row : p.colour) std::memset(row, 255, sizeof row);
  }
  const int levels = max_colour_ + 1;
  for (int c = 0; c < levels; ++c) {
    auto grey = static_cast<uint8_t>(255 - c * 255 / (levels - 1));
    p.colour_map[c] = {grey, grey, grey};
  }
  // The luminance of every pixel of the layout; paper white outside the placed area.
  const int width = p.width, height = p.height;
  auto& light = p.colour;  // luminances, turned into colours in place
  const int rows = static_cast<int>(y_.from.size()), columns = static_cast<int>(x_.from.size());
  for (int r = 0; r < rows && !one_to_one_; ++r) {
    const uint64_t* sums = &sums_[static_cast<size_t>(r) * columns];
    uint8_t* out = &light[y_.offset + r][x_.offset];
    const uint32_t row_span = y_.to[r] - y_.from[r];
    for (int c = 0; c < columns; ++c) {
      // A source pixel no row reached (outside a frame smaller than its screen) is paper white.
      const uint64_t area = uint64_t{row_span} * (x_.to[c] - x_.from[c]);
      out[c] = BoxAverage(255 * area - sums[c], area);
    }
  }

  const auto black = static_cast<uint8_t>(max_colour_);
  switch (load_.dither) {
    case Halftone::kNone:
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
          p.colour[y][x] = static_cast<uint8_t>(((255 - light[y][x]) * max_colour_ + 127) / 255);
      break;
    case Halftone::kOrdered:
      // Darkness against 64 thresholds spread evenly over 0-255: a grey of darkness d prints
      // about d / 255 of its dots.
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
          p.colour[y][x] =
              (255 - light[y][x]) * 128 > (2 * BayerValue(x, y) + 1) * 255 ? black : 0;
      break;
    case Halftone::kAuto:
    case Halftone::kFloydSteinberg: {
      // Black and white only (a bitmap at its own size): diffusion would leave it as it is.
      bool two_level = true;
      for (int y = 0; y < height && two_level; ++y)
        two_level = std::all_of(light[y], light[y] + width, [](uint8_t v) { return v == 0 || v == 255; });
      if (two_level) {
        for (int y = 0; y < height; ++y)
          for (int x = 0; x < width; ++x) p.colour[y][x] = light[y][x] == 0 ? black : 0;
        break;
      }
      // Serpentine error diffusion: each pixel's error goes 7/16 ahead, 3/16, 5/16 and 1/16 to
      // the row below.
      std::vector<int> here(width + 2, 0), below(width + 2, 0);
      for (int y = 0; y < height; ++y) {
        const bool ahead_right = y % 2 == 0;
        const int dir = ahead_right ? 1 : -1;
        for (int i = 0; i < width; ++i) {
          const int x = ahead_right ? i : width - 1 - i;
          const int value = light[y][x] + here[x + 1] / 16;
          const bool dark = value < 128;
          p.colour[y][x] = dark ? black : 0;
          const int err = value - (dark ? 0 : 255);
          here[x + 1 + dir] += err * 7;
          below[x + 1 - dir] += err * 3;
          below[x + 1] += err * 5;
          below[x + 1 + dir] += err;
        }
        here.swap(below);
        std::fill(below.begin(), below.end(), 0);
      }
      break;
    }
  }
  // Columns beyond the layout's width are not the picture's: colour 0, as ClearPicture leaves them.
  for (int y = 0; y < height; ++y) std::memset(&p.colour[y][width], 0, sizeof p.colour[y] - width);
  return {};
}

}  // namespace pixspool::picture
