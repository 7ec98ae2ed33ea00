// Fuzz target of pixprint's stream decoders: any bytes decoded as Sixel or Epson give a page
// within the largest page, or a refusal that says why, the same when fed in pieces; and a
// bitmap written as Sixel by a plain encoder (repeats, a second pass over each band after '$')
// decodes to that bitmap.
#include <algorithm>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "pixprint/stream_decoder.h"
#include "support/status_answer.h"

namespace {

using pixspool::pixprint::DotPage;

constexpr int kMaxPageSide = 65535;
constexpr uint64_t kMaxPageDots = uint64_t{1} << 26;

void CheckPage(bool decoded, const DotPage& page, const std::string& error) {
  if (!decoded) {
    FUZZ_CHECK(!error.empty(), "a refusal says why");
    return;
  }
  FUZZ_CHECK(page.width >= 0 && page.width <= kMaxPageSide, "the page's width");
  FUZZ_CHECK(page.height >= 0 && page.height <= kMaxPageSide, "the page's height");
  FUZZ_CHECK(uint64_t(page.width) * uint64_t(page.height) <= kMaxPageDots, "the page's dots");
  FUZZ_CHECK(page.dots.size() == size_t(page.width) * size_t(page.height), "a dot for each place");
  for (uint8_t dot : page.dots) FUZZ_CHECK(dot <= 1, "a dot is ink or paper");
}

// One pass over a band's columns: each six-dot code, runs of three or more as a repeat.
void AppendPass(const std::vector<uint8_t>& codes, std::string& stream) {
  for (size_t at = 0; at < codes.size();) {
    size_t run = 1;
    while (at + run < codes.size() && codes[at + run] == codes[at]) ++run;
    const char code = static_cast<char>('?' + codes[at]);
    if (run >= 3)
      stream += "!" + std::to_string(run) + code;
    else
      stream.append(run, code);
    at += run;
  }
}

// The bytes after the first: width, bands, the first pass's bit mask, then the dots.
void CheckSixelRoundTrip(const uint8_t* data, size_t size) {
  if (size < 3) return;
  const int width = 1 + data[0] % 100, bands = 1 + data[1] % 6;
  const uint8_t first_pass = data[2] & 0x3F;
  const uint8_t* dots = data + 3;
  const size_t dot_bytes = size - 3;
  std::string stream = "\x1bPq";
  std::vector<std::vector<uint8_t>> band_codes(bands, std::vector<uint8_t>(width));
  for (int band = 0; band < bands; ++band) {
    for (int x = 0; x < width; ++x) {
      const size_t i = static_cast<size_t>(band) * width + x;
      band_codes[band][x] = i < dot_bytes ? dots[i] & 0x3F : 0;
    }
    std::vector<uint8_t> pass(width);
    for (int x = 0; x < width; ++x) pass[x] = band_codes[band][x] & first_pass;
    AppendPass(pass, stream);
    stream += '$';
    for (int x = 0; x < width; ++x) pass[x] = band_codes[band][x] & ~first_pass & 0x3F;
    AppendPass(pass, stream);
    stream += '-';
  }
  stream += "\x1b\\";
  DotPage page;
  std::string error;
  const bool decoded = pixspool::testing::Answer(
      pixspool::pixprint::DecodeSixel(reinterpret_cast<const uint8_t*>(stream.data()), stream.size(), page),
      error);
  FUZZ_CHECK(decoded, "a plain Sixel stream decodes");
  CheckPage(decoded, page, error);
  FUZZ_CHECK(page.width == width && page.height == 6 * bands, "the bitmap's size");
  for (int band = 0; band < bands; ++band)
    for (int x = 0; x < width; ++x)
      for (int bit = 0; bit < 6; ++bit)
        FUZZ_CHECK(page.At(x, band * 6 + bit) == ((band_codes[band][x] >> bit) & 1),
                   "every dot of the bitmap");
}

// The same bytes fed in pieces of `piece` bytes give the same pages, or the same refusal.
void CheckPiecesAgree(bool sixel, const uint8_t* data, size_t size, size_t piece) {
  auto pages = [&](size_t step, std::string& error) {
    std::vector<std::vector<uint8_t>> seen;
    pixspool::pixprint::StreamDecoder decoder(
        sixel, [&](const pixspool::pixprint::DotCanvas& page) {
          seen.push_back(page.ToPage().dots);
          seen.back().push_back(static_cast<uint8_t>(page.Width()));
          return pixspool::platform::Status();
        });
    bool fed = true;
    for (size_t at = 0; fed && at < size; at += step)
      fed = pixspool::testing::Answer(decoder.Feed(data + at, std::min(step, size - at)), error);
    if (fed) pixspool::testing::Answer(decoder.Finish(), error);
    return seen;
  };
  std::string whole_error, piece_error;
  const auto whole = pages(size + 1, whole_error);
  const auto pieces = pages(piece, piece_error);
  FUZZ_CHECK(whole == pieces, "pages fed in pieces are the pages fed whole");
  FUZZ_CHECK(whole_error == piece_error, "a refusal fed in pieces is the refusal fed whole");
}

}  // namespace

// The first byte: 0 the rest decoded as Sixel, 1 as Epson, 2 a bitmap written as Sixel.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  DotPage page;
  std::string error;
  switch (data[0] % 3) {
    case 0:
      CheckPage(pixspool::testing::Answer(pixspool::pixprint::DecodeSixel(data + 1, size - 1, page), error), page, error);
      if (size < 4096) CheckPiecesAgree(true, data + 1, size - 1, 1 + data[0] % 7);
      break;
    case 1:
      CheckPage(pixspool::testing::Answer(pixspool::pixprint::DecodeEpson(data + 1, size - 1, page), error), page, error);
      if (size < 4096) CheckPiecesAgree(false, data + 1, size - 1, 1 + data[0] % 7);
      break;
    default:
      CheckSixelRoundTrip(data + 1, size - 1);
      break;
  }
  return 0;
}
