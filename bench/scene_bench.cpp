// The system's own work, without a display: a sprite step and the scene's set-up.
#include <benchmark/benchmark.h>

#include "platform/headless/headless.h"
#include "saver/sprite.h"
#include "scene/random.h"
#include "scene/scene.h"

namespace {

using namespace zendrel;

void BuildScene(int width, int height) {
  headless::SetScreenSize(width, height);
  RandSeed = 0;
  SetUpScene();
}

void BM_StepSprite(benchmark::State& state) {
  BuildScene(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  StartSprite();
  // Steady state over many laps, so that every position of a lap is averaged in.
  for (auto _ : state) {
    StepSprite(false);
    benchmark::DoNotOptimize(SpriteTile->ScanLine(0));
  }
  FreeScene();
}

void BM_SetUpScene(benchmark::State& state) {
  headless::SetScreenSize(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  for (auto _ : state) {
    SetUpScene();
    state.PauseTiming();
    FreeScene();
    state.ResumeTiming();
  }
}

void ScreenSizes(benchmark::internal::Benchmark* b) {
  b->Args({1024, 768})->Args({1920, 1080})->Args({3840, 2160});
}

BENCHMARK(BM_StepSprite)->Apply(ScreenSizes);
BENCHMARK(BM_SetUpScene)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
