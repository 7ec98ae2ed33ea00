// Start-up's fill of the emulated option's bitmap memory from the built-in pictures.
#include <benchmark/benchmark.h>

#include <memory>

#include "board/emulated_option.h"
#include "picture/picture.h"

namespace {

// The drawing happens once, outside the loop, so only Load is timed. Load clears the bitmap memory
// first, so every iteration does the same work.
void LoadPicture(benchmark::State& state, void (*draw)(pixspool::picture::Picture&)) {
  auto picture = std::make_unique<pixspool::picture::Picture>();
  draw(*picture);
  auto option = std::make_unique<pixspool::board::EmulatedGraphicsOption>();
  for (auto _ : state) {
    option->Load(*picture);
    // Reading back the last pixel of an 800 x 240 picture keeps the load's result in use.
    benchmark::DoNotOptimize(option->PixelColour(799, 239));
  }
}

void BM_LoadBuiltInHighPicture(benchmark::State& state) {
  LoadPicture(state, &pixspool::picture::BuiltInHighPicture);
}
// Medium resolution fills four planes where high fills two.
void BM_LoadBuiltInMediumPicture(benchmark::State& state) {
  LoadPicture(state, &pixspool::picture::BuiltInMediumPicture);
}
BENCHMARK(BM_LoadBuiltInHighPicture)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadBuiltInMediumPicture)->Unit(benchmark::kMicrosecond);

}  // namespace
