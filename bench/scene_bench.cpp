// Each measurement runs beside the floor it is judged against: the plain memory work
// that the same job cannot avoid. The ratios are printed at the end.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "ratios.h"
#include "step_floor.h"
#include "saver/sprite.h"
#include "scene/assets.h"
#include "scene/jpeg_picture.h"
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

// The bytes that the steps move, along the same path.
void BM_StepCopyFloor(benchmark::State& state) {
  BuildScene(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  const std::vector<bench::Place> path = bench::RecordPath(4096);
  std::size_t step = 0;
  for (auto _ : state) {
    bench::CopyStepBytes(path[step++ % path.size()],
                         Rect{0, 0, SpriteTile->Width(), SpriteTile->Height()});
    benchmark::ClobberMemory();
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

void BM_DecodeJpegFloor(benchmark::State& state) {
  for (auto _ : state) {
    Bitmap image = DecodeJpeg(BackgroundData, BackgroundDataSize);
    benchmark::DoNotOptimize(image.ScanLine(0));
  }
}

// Filling the two screen-sized bitmaps, ScreenBackground and ScreenMask.
void BM_FillScreenFloor(benchmark::State& state) {
  const auto width = static_cast<std::size_t>(state.range(0));
  const auto height = static_cast<std::size_t>(state.range(1));
  const MaskPlacement mask = MaskPlacementFor(static_cast<int>(width));
  const std::size_t bytes = 3 * height * (width + static_cast<std::size_t>(mask.width));
  for (auto _ : state) {
    std::vector<std::uint8_t> screen(bytes);
    std::memset(screen.data(), 0x80, bytes);
    benchmark::DoNotOptimize(screen.data());
  }
}

void ScreenSizes(benchmark::internal::Benchmark* b) {
  b->Args({1024, 768})->Args({1920, 1080})->Args({3840, 2160});
}

BENCHMARK(BM_StepSprite)->Apply(ScreenSizes);
BENCHMARK(BM_StepCopyFloor)->Apply(ScreenSizes);
BENCHMARK(BM_SetUpScene)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeJpegFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillScreenFloor)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  bench::RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nRatios to the floors:\n");
  for (const char* size : {"1024/768", "1920/1080", "3840/2160"}) {
    const std::string s = size;
    bench::PrintRatio(reporter, "StepSprite " + s, "BM_StepSprite/" + s, {"BM_StepCopyFloor/" + s}, 3);
  }
  for (const char* size : {"1920/1080", "3840/2160"}) {
    const std::string s = size;
    bench::PrintRatio(reporter, "SetUpScene " + s, "BM_SetUpScene/" + s,
               {"BM_DecodeJpegFloor", "BM_FillScreenFloor/" + s}, 2);
  }
  bench::PrintSpread(reporter, "StepSprite", "BM_StepSprite/1024/768", "BM_StepSprite/3840/2160",
                     1.5);
  benchmark::Shutdown();
  return 0;
}
