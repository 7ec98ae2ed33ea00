// pixprint's conversion in-process: a picture already in memory to its printer stream in each of
// the 16 modes, and whole conversions of an 800 x 240 PNG and PBM read from memory, and of an
// 800 x 240 four-colour palette PNG under auto and none (which write the same stream).
#include <benchmark/benchmark.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "conversion/convert.h"
#include "picture/picture.h"
#include "printer_language/byte_sink.h"

namespace {

using namespace pixspool;

// A photo-like 800 x 240 RGB picture: a sky gradient, a soft sun, hills, rippled water.
std::vector<uint8_t> PhotoPixels() {
  std::vector<uint8_t> rgb;
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 800; ++x) {
      const double u = x / 800.0, v = y / 240.0;
      const double hills = 0.55 - 0.1 * (0.5 + 0.5 * std::sin(u * 7 + 1.3));
      const double sun = std::max(0.0, 1 - std::hypot((u - 0.68) * 3.3, v - 0.3) / 0.3);
      double r = 40 + 215 * v + 90 * sun, g = 60 + 120 * v + 70 * sun, b = 140 - 60 * v;
      if (v > hills) r = g = b = 30 + 20 * std::sin(x * 0.3) + 15 * std::sin(y * 0.9 + x * 0.05);
      for (double c : {r, g, b}) rgb.push_back(static_cast<uint8_t>(std::clamp(c, 0.0, 255.0)));
    }
  return rgb;
}

std::string PhotoPng() {
  std::vector<uint8_t> rgb = PhotoPixels();
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = 800;
  image.height = 240;
  image.format = PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), 0, nullptr);
  std::string png(size, '\0');
  png_image_write_to_memory(&image, png.data(), &size, 0, rgb.data(), 0, nullptr);
  png.resize(size);
  return png;
}

// An 800 x 240 palette PNG of four greys in bands and steps.
std::string FourColourPng() {
  std::vector<uint8_t> indexes;
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 800; ++x) indexes.push_back(static_cast<uint8_t>((x / 37 + y / 23 + x * y / 997) % 4));
  const png_color colours[4] = {{255, 255, 255}, {170, 170, 170}, {85, 85, 85}, {0, 0, 0}};
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = 800;
  image.height = 240;
  image.format = PNG_FORMAT_RGB_COLORMAP;
  image.colormap_entries = 4;
  png_alloc_size_t size = 0;
  png_image_write_to_memory(&image, nullptr, &size, 0, indexes.data(), 0, colours);
  std::string png(size, '\0');
  png_image_write_to_memory(&image, png.data(), &size, 0, indexes.data(), 0, colours);
  png.resize(size);
  return png;
}

// A 4 x 4 ordered threshold, 0 to 15.
int Bayer4(int x, int y) {
  static const int kMatrix[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  return kMatrix[y % 4][x % 4];
}

std::string PhotoPbm() {
  const std::vector<uint8_t> rgb = PhotoPixels();
  std::string pbm = "P4\n800 240\n";
  for (int y = 0; y < 240; ++y)
    for (int byte = 0; byte < 100; ++byte) {
      uint8_t bits = 0;
      for (int i = 0; i < 8; ++i) {
        const uint8_t* p = &rgb[3 * (y * 800 + byte * 8 + i)];
        if (0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2] < (Bayer4(byte * 8 + i, y) + 0.5) * 16)
          bits |= static_cast<uint8_t>(0x80 >> i);
      }
      pbm += static_cast<char>(bits);
    }
  return pbm;
}

// The picture in memory, dumped in the mode the arguments give: resolution (1 high), size
// (1 small), protocol (0 to 3).
void BM_PrintPicture(benchmark::State& state) {
  const bool high = state.range(0) != 0;
  dump::DumpPlan plan;
  plan.high_resolution = high;
  plan.small_size = state.range(1) != 0;
  plan.protocol = static_cast<printer_language::Protocol>(state.range(2));
  auto picture = picture::BuiltInPicture(high);
  printer_language::MemorySink sink;
  sink.Reserve(1 << 18);
  for (auto _ : state) {
    sink.Clear();
    benchmark::DoNotOptimize(conversion::PrintPicture(*picture, plan, sink));
  }
  state.SetLabel(std::to_string(sink.Bytes().size()) + " bytes");
}
BENCHMARK(BM_PrintPicture)
    ->ArgNames({"high", "small", "protocol"})
    ->ArgsProduct({{1, 0}, {1, 0}, {0, 1, 2, 3}})
    ->Unit(benchmark::kMicrosecond);

// A whole conversion as pixprint makes it, the file read from memory.
void Convert(benchmark::State& state, const std::string& file,
             picture::Halftone dither = picture::Halftone::kAuto) {
  conversion::ConvertSettings settings;
  settings.dither = dither;
  printer_language::MemorySink sink;
  sink.Reserve(1 << 18);
  for (auto _ : state) {
    std::FILE* in = fmemopen(const_cast<char*>(file.data()), file.size(), "rb");
    sink.Clear();
    const conversion::ConvertResult result = conversion::ConvertPicture(in, settings, sink);
    std::fclose(in);
    if (result.end != conversion::ConvertEnd::kDone)
      state.SkipWithError(result.status.cause.c_str());
  }
  state.SetLabel(std::to_string(sink.Bytes().size()) + " bytes");
}
void BM_ConvertPhotoPng(benchmark::State& state) { Convert(state, PhotoPng()); }
void BM_ConvertPhotoPbm(benchmark::State& state) { Convert(state, PhotoPbm()); }
BENCHMARK(BM_ConvertPhotoPng)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ConvertPhotoPbm)->Unit(benchmark::kMicrosecond);
void BM_ConvertFourColourPngAuto(benchmark::State& state) { Convert(state, FourColourPng()); }
void BM_ConvertFourColourPngNone(benchmark::State& state) {
  Convert(state, FourColourPng(), picture::Halftone::kNone);
}
BENCHMARK(BM_ConvertFourColourPngAuto)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ConvertFourColourPngNone)->Unit(benchmark::kMicrosecond);

}  // namespace
