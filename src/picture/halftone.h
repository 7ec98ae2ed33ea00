#pragma once
// Grey rows (0 black to 255 white) to rows of printer dots, one row at a time, by error diffusion,
// an ordered threshold or a plain threshold; fixed buffers, nothing kept but the next row's error.
#include <cstdint>
#include <string>

namespace pixspool::picture {

/// How grey becomes dots, in the option's picture and on a page alike.
enum class Halftone : uint8_t {
  kAuto,            // palette pictures keep their indexes; the rest, and every page, kFloydSteinberg
  kNone,            // none: palette indexes kept, grey levels by luminance (4 or 16, lightest colour
                    // 0); on a page, darker than mid-grey (below 128) prints, for line art and text
  kFloydSteinberg,  // serpentine error diffusion, 7/16 ahead, 3/16, 5/16 and 1/16 below: to white
                    // (colour 0) and black (colour 3, or 15 at medium), or to a page's dots
  kOrdered,         // the 8 x 8 ordered threshold: a grey of darkness d prints about d / 255 of its dots
};

/// The widest row a halftoner takes, in dots.
inline constexpr int kMaxHalftoneWidth = 4096;

/// The halftone a name spells ("auto", "none", "floyd-steinberg", "ordered", as -d, the PPDs'
/// PixDither and PIXSPOOL_DITHER take it); false if none.
bool ParseHalftone(const std::string& name, Halftone& halftone);
/// The name of a halftone, as ParseHalftone reads it.
const char* HalftoneName(Halftone halftone);
/// The classic 8 x 8 ordered-dither matrix at (x mod 8, y mod 8): 0 to 63.
int BayerValue(int x, int y);

class Halftoner {
 public:
  /// Rows of `width` dots (clipped to 0 .. kMaxHalftoneWidth), halftoned by `halftone`.
  Halftoner(Halftone halftone, int width);
  /// The page's next row: `grey` (width bytes, 0 black to 255 white) to `dots` (width bytes,
  /// 1 printing black, 0 paper). The two may be the same buffer.
  void Row(const uint8_t* grey, uint8_t* dots);
  /// Starts a new page: no error carried over, the ordered pattern from its first row.
  void Restart();
  /// Restart, for rows of `width` dots (clipped as the constructor does).
  void Restart(int width);
  int Width() const { return width_; }

 private:
  void Diffuse(const uint8_t* grey, uint8_t* dots);
  bool BlackAndWhiteRow(const uint8_t* grey, uint8_t* dots) const;

  Halftone halftone_;
  int width_;
  int row_ = 0;  // rows done on this page
  // Error in 1/16ths carried to this row and the next, with a guard column each side.
  int32_t error_a_[kMaxHalftoneWidth + 2] = {};
  int32_t error_b_[kMaxHalftoneWidth + 2] = {};
  bool a_is_here_ = true;  // error_a_ holds this row's error, error_b_ the next's; or the other way
  // No error reaches this row: its error row is all zero. A row of black (0) and white (255)
  // alone then makes no error either, and its dots are the threshold's (a document's usual row).
  bool error_free_ = true;
  // Ordered: the lightest grey that prints no dot at each place of the 8 x 8 pattern.
  uint8_t ordered_limit_[8][8] = {};
};

}  // namespace pixspool::picture
