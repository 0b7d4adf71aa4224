// Each measurement runs beside the floor it is judged against: the plain memory work
// that the same job cannot avoid. The ratios are printed at the end.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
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

// The bytes that the steps move, along the same path: each lap's tiles from the
// background (the part inside it) and each step's frame from the strip.
void BM_StepCopyFloor(benchmark::State& state) {
  BuildScene(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  struct Place {
    int x, y, frame;
  };
  std::vector<Place> path;
  StartSprite();
  for (int i = 0; i < 4096; ++i) {
    StepSprite(false);
    path.push_back({SpriteX - kTileMargin, SpriteY - kTileMargin, FrameIndex});
  }
  const int tile_width = SpriteTile->Width(), tile_height = SpriteTile->Height();
  std::size_t step = 0;
  for (auto _ : state) {
    const Place& at = path[step++ % path.size()];
    const int left = std::max(at.x, 0), right = std::min(at.x + tile_width, ScreenWidth);
    for (int row = std::max(at.y, 0); row < std::min(at.y + tile_height, ScreenHeight); ++row) {
      if (left >= right) break;
      std::memcpy(SpriteTile->ScanLine(row - at.y) + 3 * (left - at.x),
                  ScreenBackground->ScanLine(row) + 3 * left, 3 * static_cast<std::size_t>(right - left));
    }
    for (int row = 0; row < FrameHeight; ++row) {
      std::memcpy(FrameBitmap->ScanLine(row), SpriteStrip->ScanLine(row) + 3 * FrameWidth * at.frame,
                  3 * static_cast<std::size_t>(FrameWidth));
    }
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

// Keeps every run's time per iteration, in nanoseconds, by name.
class RecordingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration) continue;
      nanoseconds[run.benchmark_name()] =
          run.GetAdjustedRealTime() * NanosecondsPer(run.time_unit);
    }
  }
  std::map<std::string, double> nanoseconds;

 private:
  static double NanosecondsPer(benchmark::TimeUnit unit) {
    switch (unit) {
      case benchmark::kSecond: return 1e9;
      case benchmark::kMillisecond: return 1e6;
      case benchmark::kMicrosecond: return 1e3;
      case benchmark::kNanosecond: break;
    }
    return 1;
  }
};

void PrintRatio(const RecordingReporter& r, const std::string& what, const std::string& name,
                const std::vector<std::string>& floors, double target) {
  const auto found = r.nanoseconds.find(name);
  if (found == r.nanoseconds.end()) return;
  double floor = 0;
  for (const std::string& f : floors) {
    const auto it = r.nanoseconds.find(f);
    if (it == r.nanoseconds.end()) return;
    floor += it->second;
  }
  std::printf("%-32s %10.1f us  floor %10.1f us  ratio %5.2f  (target <= %.1f)\n", what.c_str(),
              found->second / 1e3, floor / 1e3, found->second / floor, target);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nRatios to the floors:\n");
  for (const char* size : {"1024/768", "1920/1080", "3840/2160"}) {
    const std::string s = size;
    PrintRatio(reporter, "StepSprite " + s, "BM_StepSprite/" + s, {"BM_StepCopyFloor/" + s}, 3);
  }
  for (const char* size : {"1920/1080", "3840/2160"}) {
    const std::string s = size;
    PrintRatio(reporter, "SetUpScene " + s, "BM_SetUpScene/" + s,
               {"BM_DecodeJpegFloor", "BM_FillScreenFloor/" + s}, 2);
  }
  const auto small = reporter.nanoseconds.find("BM_StepSprite/1024/768");
  const auto large = reporter.nanoseconds.find("BM_StepSprite/3840/2160");
  if (small != reporter.nanoseconds.end() && large != reporter.nanoseconds.end()) {
    std::printf("StepSprite 3840x2160 / 1024x768  ratio %5.2f  (target <= 1.5)\n",
                large->second / small->second);
  }
  benchmark::Shutdown();
  return 0;
}
