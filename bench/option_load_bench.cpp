// Start-up's fill of the emulated option's bitmap memory from the built-in pictures.
#include <benchmark/benchmark.h>

#include <memory>

#include "board/emulated_option.h"
#include "picture/picture.h"

namespace {

// The picture is drawn and the option built before the loop, so only Load is timed.
void LoadPicture(benchmark::State& state, void (*draw)(pixspool::platform::Picture&)) {
  auto picture = std::make_unique<pixspool::platform::Picture>();
  draw(*picture);
  auto option = std::make_unique<pixspool::platform::EmulatedGraphicsOption>();
  for (auto _ : state) {
    // Load clears the whole bitmap first, so repeated passes do the same work.
    option->Load(*picture);
    // At medium resolution this pixel's word is 239 * 32 + 49 = 7697, still inside the plane's
    // 8192.
    benchmark::DoNotOptimize(option->PixelColour(799, 239));
  }
}

void BM_LoadBuiltInHighPicture(benchmark::State& state) {
  LoadPicture(state, &pixspool::platform::BuiltInHighPicture);
}
void BM_LoadBuiltInMediumPicture(benchmark::State& state) {
  LoadPicture(state, &pixspool::platform::BuiltInMediumPicture);
}
BENCHMARK(BM_LoadBuiltInHighPicture)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadBuiltInMediumPicture)->Unit(benchmark::kMicrosecond);

}  // namespace
