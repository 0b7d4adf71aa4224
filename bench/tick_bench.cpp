// The whole tick of the full-screen saver through the X11 back end, onto a window of the
// display in $DISPLAY: the step, the conversion to the window's pixels and the put.
// Between two ticks, untimed, the server finishes the put, as it does in the 40 ms
// between the saver's ticks.
#include <benchmark/benchmark.h>

#include <X11/Xlib.h>

#include <cstdio>
#include <string>

#include "platform/platform.h"
#include "platform/x11/x11_state.h"
#include "saver/animation.h"
#include "scene/random.h"
#include "scene/scene.h"

namespace {

using namespace zendrel;

void BM_TickOnScreen(benchmark::State& state) {
  const platform::ScreenSize screen = platform::GetScreenSize();
  if (!SpriteStrip) SetUpScene();
  RandSeed = 0;
  const platform::WindowHandle window = platform::CreateWindow(
      {platform::WindowStyle::kDialog, {0, 0, screen.width, screen.height}, "tick"});
  platform::SetWindowVisible(window, true);
  Animation animation;
  animation.SetTarget(window);
  animation.Start(screen.width, screen.height);
  for (auto _ : state) {
    animation.Timer1Timer();
    state.PauseTiming();
    XSync(x11::State().x.display, False);
    platform::Message message;
    while (platform::GetMessage(message, 0)) {
    }
    state.ResumeTiming();
  }
  animation.SetTarget(0);
  platform::DestroyWindow(window);
}

BENCHMARK(BM_TickOnScreen);

}  // namespace

int main(int argc, char** argv) {
  std::string reason;
  if (!platform::OpenDisplay(reason)) {
    std::fprintf(stderr, "zendrel-tick-bench: %s\n", reason.c_str());
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  FreeScene();
  platform::CloseDisplay();
  return 0;
}
