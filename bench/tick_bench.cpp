// The whole tick of the full-screen saver: the step, the conversion of the tile to the
// visual's pixels, the copy into the shared image and, with a display, the request.
// Each runs beside its floor, a plain copy of the same bytes along the same path of
// the sprite, and the ratios are printed at the end.
//
// BM_Tick is the step and the back end's work into a shared segment laid out as its
// image for a 32-bit or a 16-bit visual: the 32-bit one the back end lends, and the step
// composes straight into it; the 16-bit one takes the tile, converted. It needs no X
// server. BM_TickOnScreen is
// the tick as the saver runs it, through the back end onto a window of the display in
// $DISPLAY, in that display's format; it runs only where there is one. Between two of
// its ticks, untimed, the server finishes the put and its completion is taken, as the
// saver's loop does in the 40 ms between ticks. Its ratio is printed twice: to the plain
// copy, and to BM_TickOnScreenFloor, the same copy into the window's lent pixels put
// with the same request, which is what any tick pays to put those bytes.
//
// The last argument 1 runs each tick with cold caches, as the saver's do: another 32 MB
// are written between two ticks, untimed.
#include <benchmark/benchmark.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/x11/convert.h"
#include "platform/x11/x11_state.h"
#include "ratios.h"
#include "saver/sprite.h"
#include "scene/random.h"
#include "scene/scene.h"
#include "step_floor.h"
#include "ui/form.h"

namespace {

using namespace zendrel;

void BuildScene(int width, int height) {
  if (!SpriteStrip) SetUpScene();
  ScreenWidth = width;
  ScreenHeight = height;
  FitSceneToScreen();
  RandSeed = 0;
}

struct VisualFormat {
  int bits_per_pixel, depth;
  unsigned long red, green, blue;
};

VisualFormat FormatFor(int bits_per_pixel) {
  if (bits_per_pixel == 16) return {16, 16, 0xF800, 0x07E0, 0x001F};
  return {32, 24, 0xFF0000, 0x00FF00, 0x0000FF};
}

// An image of the tile's size in a shared segment, as the back end makes one.
class SegmentImage {
 public:
  SegmentImage(const VisualFormat& format, int width, int height) {
    visual_.c_class = TrueColor;
    visual_.red_mask = format.red;
    visual_.green_mask = format.green;
    visual_.blue_mask = format.blue;
    visual_.bits_per_rgb = 8;
    image_.width = width;
    image_.height = height;
    image_.format = ZPixmap;
    image_.byte_order = LSBFirst;
    image_.bitmap_unit = 32;
    image_.bitmap_bit_order = LSBFirst;
    image_.bitmap_pad = 32;
    image_.depth = format.depth;
    image_.bits_per_pixel = format.bits_per_pixel;
    image_.bytes_per_line = (width * format.bits_per_pixel + 31) / 32 * 4;
    const int id = shmget(IPC_PRIVATE, static_cast<std::size_t>(image_.bytes_per_line) * height,
                          IPC_CREAT | 0600);
    void* address = id < 0 ? reinterpret_cast<void*>(-1) : shmat(id, nullptr, 0);
    if (id >= 0) shmctl(id, IPC_RMID, nullptr);
    if (address != reinterpret_cast<void*>(-1)) image_.data = static_cast<char*>(address);
  }
  ~SegmentImage() {
    if (image_.data) shmdt(image_.data);
  }
  SegmentImage(const SegmentImage&) = delete;
  SegmentImage& operator=(const SegmentImage&) = delete;

  bool ok() const { return image_.data != nullptr; }
  XImage& image() { return image_; }
  Visual* visual() { return &visual_; }
  int bytes_per_pixel() const { return image_.bits_per_pixel / 8; }

 private:
  Visual visual_{};
  XImage image_{};
};

// The part of a tile at (x, y) that lands on the screen, as the back end cuts it.
struct Clip {
  int source_x, source_y, width, height;
};

Clip ClipTile(int x, int y, int width, int height) {
  const int left = std::max(x, 0), top = std::max(y, 0);
  const int right = std::min(x + width, ScreenWidth), bottom = std::min(y + height, ScreenHeight);
  if (left >= right || top >= bottom) return {0, 0, 0, 0};
  return {left - x, top - y, right - left, bottom - top};
}

void EvictCaches() {
  static std::vector<unsigned char> other(32u << 20);
  static unsigned char fill = 0;
  std::memset(other.data(), ++fill, other.size());
  benchmark::ClobberMemory();
}

// Runs the tick timed, what comes before and after it untimed.
template <class Before, class Tick, class After>
void Measure(benchmark::State& state, bool cold, Before before, Tick tick, After after) {
  for (auto _ : state) {
    before();
    if (cold) EvictCaches();
    const auto start = std::chrono::steady_clock::now();
    tick();
    const auto end = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    after();
  }
}

void Nothing() {}

void BM_Tick(benchmark::State& state) {
  BuildScene(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  SegmentImage segment(FormatFor(static_cast<int>(state.range(2))), SpriteTile->Width(),
                       SpriteTile->Height());
  if (!segment.ok()) return state.SkipWithError("no shared memory");
  // As the back end lends: the image's pixels, for a layout that 24-bit rows widen to.
  PixelLender lender;
  lender.lend = [&segment](int, int, int, int) {
    std::uint8_t fourth = 0;
    XImage& image = segment.image();
    if (!x11::TakesWidenedRows(segment.visual(), image, fourth)) return platform::LentPixels{};
    return platform::LentPixels{reinterpret_cast<std::uint8_t*>(image.data), image.bytes_per_line,
                                fourth};
  };
  lender.show = [] {};
  SetTileSink(
      [&segment](const Bitmap& tile, int x, int y, const Rect& changed) {
        const Clip clip =
            ClipTile(x + changed.left, y + changed.top, changed.Width(), changed.Height());
        if (clip.width == 0) return;
        x11::ConvertRows(RowsOf(tile, changed), clip.source_x, clip.source_y, clip.width,
                         clip.height, segment.visual(), 0, segment.image());
      },
      lender);
  StartSprite();
  Measure(state, state.range(3) != 0, Nothing, [] { StepSprite(true); }, Nothing);
  SetTileSink(nullptr);
}

// The step's copies and one copy of the image's bytes of the part that the tick puts.
// Where the step composes into the image, the background's rows are copied into it
// instead, a pixel's four bytes for its three.
void BM_TickFloor(benchmark::State& state) {
  BuildScene(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  SegmentImage segment(FormatFor(static_cast<int>(state.range(2))), SpriteTile->Width(),
                       SpriteTile->Height());
  if (!segment.ok()) return state.SkipWithError("no shared memory");
  XImage& image = segment.image();
  const std::vector<std::uint8_t> converted(static_cast<std::size_t>(image.bytes_per_line) *
                                            image.height);
  const std::vector<bench::Place> path = bench::RecordPath(4096);
  std::uint8_t fourth = 0;
  const bool composed_in_image = x11::TakesWidenedRows(segment.visual(), image, fourth);
  std::size_t step = 0;
  Measure(state, state.range(3) != 0, Nothing,
          [&] {
            const bench::Place& at = path[step++ % path.size()];
            const Clip clip = ClipTile(at.x + at.changed.left, at.y + at.changed.top,
                                       at.changed.Width(), at.changed.Height());
            const std::size_t row_bytes =
                static_cast<std::size_t>(clip.width) * segment.bytes_per_pixel();
            if (composed_in_image) {
              bench::CopyFrameBytes(at);
              const int left = at.x + at.changed.left + clip.source_x;
              const int top = at.y + at.changed.top + clip.source_y;
              for (int row = 0; row < clip.height; ++row) {
                std::memcpy(image.data + static_cast<std::ptrdiff_t>(row) * image.bytes_per_line,
                            ScreenBackground->ScanLine(top + row) + 3 * left, row_bytes);
              }
            } else {
              bench::CopyStepBytes(at, at.changed);
              for (int row = 0; row < clip.height; ++row) {
                std::memcpy(image.data + static_cast<std::ptrdiff_t>(row) * image.bytes_per_line,
                            converted.data() + static_cast<std::ptrdiff_t>(row) * image.bytes_per_line,
                            row_bytes);
              }
            }
            benchmark::ClobberMemory();
          },
          Nothing);
}

// The display's pixel size for its depth.
int BitsPerPixel(int depth) {
  int count = 0;
  XPixmapFormatValues* formats = XListPixmapFormats(x11::g_x.display, &count);
  int bits = 0;
  for (int i = 0; i < count; ++i) {
    if (formats[i].depth == depth) bits = formats[i].bits_per_pixel;
  }
  XFree(formats);
  return bits;
}

// What the saver's loop does between ticks: the server finishes, the completion comes.
void LetServerFinish() {
  XSync(x11::g_x.display, False);
  platform::Message message;
  while (platform::GetMessage(message, 0)) {
  }
}

// A window of the display of that size over the scene built for it; none when the
// display is smaller.
platform::WindowHandle OnScreenWindow(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
  const platform::ScreenSize screen = platform::GetScreenSize();
  if (screen.width < width || screen.height < height) {
    state.SkipWithError("the display is smaller than this screen size");
    return 0;
  }
  BuildScene(width, height);
  platform::WindowSetup setup;
  setup.bounds = {0, 0, width, height};
  setup.caption = "zendrel-tick-bench";
  const platform::WindowHandle window = platform::CreateWindow(setup);
  platform::SetWindowVisible(window, true);
  LetServerFinish();
  return window;
}

void CloseOnScreenWindow(platform::WindowHandle window) {
  platform::DestroyWindow(window);
  LetServerFinish();
}

void BM_TickOnScreen(benchmark::State& state) {
  const platform::WindowHandle window = OnScreenWindow(state);
  if (!window) return;
  SetTileSink([window](const Bitmap& tile, int x, int y,
                       const Rect& changed) { DrawBitmapPart(window, x, y, tile, changed); },
              WindowLender(window));
  StartSprite();
  Measure(state, state.range(2) != 0, Nothing, [] { StepSprite(true); }, LetServerFinish);
  SetTileSink(nullptr);
  CloseOnScreenWindow(window);
  state.SetLabel("depth " + std::to_string(x11::g_x.depth) + ", " +
                 std::to_string(BitsPerPixel(x11::g_x.depth)) + "-bit pixels, " +
                 (x11::g_x.shm ? "MIT-SHM" : "no MIT-SHM"));
}

// The floor of the tick on screen: the frame's copy and the background's rows of the
// part copied into the pixels that the window lends, along the same path of the sprite,
// and put with the same request. What a put of those bytes costs whatever composes them.
void BM_TickOnScreenFloor(benchmark::State& state) {
  const platform::WindowHandle window = OnScreenWindow(state);
  if (!window) return;
  const std::vector<bench::Place> path = bench::RecordPath(4096);
  std::size_t step = 0;
  bool lent = true;
  Measure(state, state.range(2) != 0, Nothing,
          [&] {
            const bench::Place& at = path[step++ % path.size()];
            const Clip clip = ClipTile(at.x + at.changed.left, at.y + at.changed.top,
                                       at.changed.Width(), at.changed.Height());
            if (clip.width == 0) return;
            const int left = at.x + at.changed.left + clip.source_x;
            const int top = at.y + at.changed.top + clip.source_y;
            const platform::LentPixels pixels =
                platform::LendPixels(window, left, top, clip.width, clip.height);
            if (!pixels.first_row) {
              lent = false;
              return;
            }
            bench::CopyFrameBytes(at);
            for (int row = 0; row < clip.height; ++row) {
              std::memcpy(pixels.first_row + row * pixels.stride,
                          ScreenBackground->ScanLine(top + row) + 3 * left,
                          4 * static_cast<std::size_t>(clip.width));
            }
            platform::ShowLentPixels(window);
          },
          LetServerFinish);
  CloseOnScreenWindow(window);
  if (!lent) state.SkipWithError("the window lends no 32-bit pixels");
}

constexpr int kColdIterations = 300;
const int kSizes[][2] = {{1024, 768}, {1920, 1080}, {3840, 2160}};

void Register(benchmark::internal::Benchmark* b, bool cold) {
  b->UseManualTime()->Unit(benchmark::kMicrosecond);
  // A cold tick costs a write of the caches' size untimed: fewer of them.
  if (cold) b->Iterations(kColdIterations);
}

void RegisterAll(int on_screen_bits) {
  for (const int cold : {0, 1}) {
    for (const auto& size : kSizes) {
      for (const int bits : {32, 16}) {
        Register(benchmark::RegisterBenchmark("BM_Tick", BM_Tick)->Args({size[0], size[1], bits, cold}),
                 cold);
        Register(benchmark::RegisterBenchmark("BM_TickFloor", BM_TickFloor)
                     ->Args({size[0], size[1], bits, cold}),
                 cold);
      }
      if (on_screen_bits) {
        Register(benchmark::RegisterBenchmark("BM_TickOnScreen", BM_TickOnScreen)
                     ->Args({size[0], size[1], cold}),
                 cold);
        Register(benchmark::RegisterBenchmark("BM_TickOnScreenFloor", BM_TickOnScreenFloor)
                     ->Args({size[0], size[1], cold}),
                 cold);
      }
    }
  }
}

// The name a run reports, which names the cold runs' fixed count too.
std::string Name(const char* benchmark, const int size[2], std::initializer_list<int> rest) {
  std::string name = std::string(benchmark) + "/" + std::to_string(size[0]) + "/" +
                     std::to_string(size[1]);
  for (const int r : rest) name += "/" + std::to_string(r);
  if (*(rest.end() - 1) != 0) name += "/iterations:" + std::to_string(kColdIterations);
  return name + "/manual_time";
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  std::string reason;
  int on_screen_bits = 0;
  if (platform::OpenDisplay(reason)) {
    on_screen_bits = BitsPerPixel(x11::g_x.depth);
  } else {
    std::printf("No display (%s): BM_TickOnScreen, the tick with its request, does not run.\n",
                reason.c_str());
  }
  RegisterAll(on_screen_bits);
  bench::RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nRatios to the floors:\n");
  for (const int cold : {0, 1}) {
    const std::string caches = cold ? ", cold" : "";
    for (const auto& size : kSizes) {
      const std::string screen = std::to_string(size[0]) + "x" + std::to_string(size[1]);
      for (const int bits : {32, 16}) {
        bench::PrintRatio(reporter, "Tick " + screen + " " + std::to_string(bits) + "-bit" + caches,
                          Name("BM_Tick", size, {bits, cold}),
                          {Name("BM_TickFloor", size, {bits, cold})}, 3);
      }
      if (on_screen_bits) {
        bench::PrintRatio(reporter,
                          "On screen " + screen + " " + std::to_string(on_screen_bits) + "-bit" + caches,
                          Name("BM_TickOnScreen", size, {cold}),
                          {Name("BM_TickFloor", size, {on_screen_bits == 16 ? 16 : 32, cold})}, 3);
        bench::PrintRatio(reporter, "On screen " + screen + ", put floor" + caches,
                          Name("BM_TickOnScreen", size, {cold}),
                          {Name("BM_TickOnScreenFloor", size, {cold})}, 3);
      }
    }
    for (const int bits : {32, 16}) {
      bench::PrintSpread(reporter, "Tick " + std::to_string(bits) + "-bit" + caches,
                         Name("BM_Tick", kSizes[0], {bits, cold}),
                         Name("BM_Tick", kSizes[2], {bits, cold}), 1.5);
    }
    if (on_screen_bits) {
      bench::PrintSpread(reporter, "On screen" + caches, Name("BM_TickOnScreen", kSizes[0], {cold}),
                         Name("BM_TickOnScreen", kSizes[2], {cold}), 1.5);
    }
  }
  if (on_screen_bits) platform::CloseDisplay();
  benchmark::Shutdown();
  return 0;
}
