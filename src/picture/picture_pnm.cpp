// The PNM reader: PBM, PGM and PPM, raw and plain, read a row at a time into the row sink.
// The table of expanded PBM bytes assumes a little-endian machine, as the plane split does.
#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

#include "picture/picture_formats.h"
#include "picture/picture_reader.h"

namespace pixspool::picture {

namespace {

// Turns a PNM stream whose two magic bytes are already consumed into one luminance row after
// another for a PictureRowSink. ReadPnmAfterMagic drives everything: it reads the header through
// PnmReader, has the size checked before it allocates, calls the sink's Begin, converts and hands
// over each row, then calls Finish. PnmReader's calls return false on failure and leave the reason
// in a shared status, which the caller must return at once. All of them advance the same file
// position, so their order is the file's order.
constexpr char kTruncated[] = "not a valid PNM file: the file ends too early (truncated)";

class PnmReader {
 public:
  explicit PnmReader(std::FILE* file) : file_(file) {}

  // Why the last false came.
  const platform::Status& Failure() const { return failure_; }

  // Reads an unsigned decimal number after blanks and comments; false on anything else.
  bool Number(uint32_t& value, const char* what) {
    // The first digit comes from SkipBlanks, already consumed, so the loop below starts with it in
    // hand.
    int c = SkipBlanks();
    if (c == EOF) return Ended();
    if (c < '0' || c > '9') return Invalid(std::string("no ") + what + " where one belongs");
    uint64_t n = 0;
    for (; c >= '0' && c <= '9'; c = std::getc(file_)) {
      // The 64-bit accumulator is checked after each digit, so it never exceeds ten times the
      // 32-bit limit plus nine and cannot wrap, however long the digit string.
      n = n * 10 + static_cast<uint64_t>(c - '0');
      if (n > 0xFFFFFFFFu) return Invalid(std::string("the ") + what + " is too large");
    }
    // The character after the digits goes back: in a raw file it is the blank HeaderEnd must find,
    // and in a plain one it may be the # that opens a comment.
    if (c != EOF) std::ungetc(c, file_);
    value = static_cast<uint32_t>(n);
    return true;
  }

  // The one blank that ends a raw file's header.
  bool HeaderEnd() {
    // Exactly one byte is taken. Pixel data starts right after it, and a first sample such as 0x20
    // or 0x0A would be lost if blanks were skipped here.
    int c = std::getc(file_);
    if (c == EOF) return Ended();
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\v' && c != '\f')
      return Invalid("no blank after the header");
    return true;
  }

  // A plain PBM pixel: '0' or '1', blanks between them optional.
  bool Bit(uint8_t& bit) {
    // Number cannot serve here: it would read 0110 as one value, where a plain PBM means four
    // pixels.
    int c = SkipBlanks();
    if (c == EOF) return Ended();
    if (c != '0' && c != '1') return Invalid("a PBM pixel that is neither 0 nor 1");
    bit = static_cast<uint8_t>(c - '0');
    return true;
  }

  bool Bytes(uint8_t* data, size_t count) {
    if (std::fread(data, 1, count, file_) == count) return true;
    return Ended();
  }

  bool Invalid(const std::string& what) {
    failure_ = platform::Status::Failure("not a valid PNM file: " + what);
    return false;
  }
  // The failure of a file that is not valid PNM for `what`.
  platform::Status Refuse(const std::string& what) {
    Invalid(what);
    return failure_;
  }

 private:
  // Returns the first character that is neither blank nor in a comment, already consumed, or EOF.
  // A comment runs from # to the end of its line.
  int SkipBlanks() {
    for (;;) {
      int c = std::getc(file_);
      if (c == '#') {
        while (c != '\n' && c != '\r' && c != EOF) c = std::getc(file_);
        continue;
      }
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') continue;
      return c;
    }
  }
  // Tells a system read error from a file that is merely short; the short read or EOF looks the
  // same to the callers.
  bool Ended() {
    if (std::ferror(file_)) {
      const int error = errno;
      failure_ = platform::Status(error, std::strerror(error));
    } else {
      failure_ = platform::Status::Failure(kTruncated);
    }
    return false;
  }

  std::FILE* file_;
  platform::Status failure_;
};

}  // namespace

platform::Status ReadPnmAfterMagic(std::FILE* file, char format, PictureRowSink& sink) {
  PnmReader in(file);
  const bool bitmap = format == '1' || format == '4';
  // Relies on format being '1' to '6', which ReadPictureRows checks before calling: '1' to '3' are
  // plain, the rest raw.
  const bool plain = format <= '3';
  const int channels = format == '3' || format == '6' ? 3 : 1;
  uint32_t width = 0, height = 0, maxval = 1;
  if (!in.Number(width, "width") || !in.Number(height, "height")) return in.Failure();
  if (!bitmap) {
    if (!in.Number(maxval, "maximum value")) return in.Failure();
    // Rules out the division by zero in the scaling below, and keeps a raw sample within two
    // bytes.
    if (maxval == 0 || maxval > 65535) return in.Refuse("the maximum value is not 1 to 65535");
  }
  if (!plain && !in.HeaderEnd()) return in.Failure();
  if (platform::Status size = CheckPictureSize(width, height); !size.Ok()) return size;
  PictureShape shape;
  shape.width = width;
  shape.height = height;
  if (platform::Status begun = sink.Begin(shape); !begun.Ok()) return begun;

  // Raw PBM rows are padded to whole bytes, so 10 pixels take 2 bytes; a 10-pixel PPM row with
  // maximum 1023 takes 10 * 3 * 2 = 60.
  const size_t row_bytes = bitmap ? (width + 7) / 8 : size_t{width} * channels * (maxval > 255 ? 2 : 1);
  std::vector<uint8_t> raw(plain ? 0 : row_bytes);
  std::vector<uint8_t> light(width);
  const bool wide = maxval > 255;
  for (uint32_t y = 0; y < height; ++y) {
    if (plain) {
      for (uint32_t x = 0; x < width; ++x) {
        if (bitmap) {
          uint8_t bit = 0;
          if (!in.Bit(bit)) return in.Failure();
          light[x] = bit ? 0 : 255;  // 1 is black
          continue;
        }
        uint8_t rgba[4] = {0, 0, 0, 255};
        for (int ch = 0; ch < channels; ++ch) {
          uint32_t sample = 0;
          if (!in.Number(sample, "sample")) return in.Failure();
          if (sample > maxval) return in.Refuse("a sample above the maximum value");
          // Scales to 0-255, rounding to nearest: sample 1 of maximum 4 gives (255 + 2) / 4 = 64.
          // The check above keeps the result from passing 255.
          rgba[ch] = static_cast<uint8_t>((sample * 255 + maxval / 2) / maxval);
        }
        if (channels == 1) rgba[1] = rgba[2] = rgba[0];
        light[x] = static_cast<uint8_t>(LuminanceOverWhite(rgba));
      }
    } else {
      if (!in.Bytes(raw.data(), row_bytes)) return in.Failure();
      if (bitmap) {
        // Eight pixels at a time: each byte's bits, 1 black, to eight luminances.
        static const auto kExpanded = [] {
          std::array<uint64_t, 256> table{};
          for (int byte = 0; byte < 256; ++byte)
            for (int bit = 0; bit < 8; ++bit)
              if (!(byte & (0x80 >> bit))) table[byte] |= uint64_t{0xFF} << (8 * bit);
          return table;
        }();
        const uint32_t whole = width / 8;
        for (uint32_t i = 0; i < whole; ++i) std::memcpy(&light[8 * i], &kExpanded[raw[i]], 8);
        // The last 1 to 7 pixels are done singly, since an eight-byte copy would run past the end
        // of light. At width 10, pixel 9 is raw[1] shifted left by 1.
        for (uint32_t x = 8 * whole; x < width; ++x) light[x] = (raw[x >> 3] << (x & 7)) & 0x80 ? 0 : 255;
      } else if (!wide && maxval == 255 && channels == 1) {
        // Grey samples at maximum 255 already are luminances: the general path below would return
        // each one unchanged, as the weights add up to 1000.
        std::memcpy(light.data(), raw.data(), width);
      } else {
        for (uint32_t x = 0; x < width; ++x) {
          uint8_t rgba[4] = {0, 0, 0, 255};
          for (int ch = 0; ch < channels; ++ch) {
            const size_t at = size_t{x} * channels + ch;
            // Two-byte samples are stored high byte first.
            const uint32_t sample = wide ? raw[2 * at] << 8 | raw[2 * at + 1] : raw[at];
            if (sample > maxval) return in.Refuse("a sample above the maximum value");
            rgba[ch] = static_cast<uint8_t>(maxval == 255 ? sample : (sample * 255 + maxval / 2) / maxval);
          }
          if (channels == 1) rgba[1] = rgba[2] = rgba[0];
          light[x] = static_cast<uint8_t>(LuminanceOverWhite(rgba));
        }
      }
    }
    if (platform::Status added = sink.AddRow(y, 0, 1, width, light.data()); !added.Ok())
      return added;
  }
  return sink.Finish();
}

}  // namespace pixspool::picture
