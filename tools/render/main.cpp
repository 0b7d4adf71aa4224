// zendrel-render: what the saver's window shows, computed without a display.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "app/preview.h"
#include "platform/headless/headless.h"
#include "png_writer.h"
#include "saver/animation.h"
#include "scene/scene.h"
#include "ui/canvas.h"
#include "ui/exception.h"

namespace {

using namespace zendrel;

constexpr const char* kUsage =
    "usage: zendrel-render --size WxH --steps N --out FILE.png\n"
    "       zendrel-render --preview WxH --passes N [--screen WxH] [--crop WxH+X+Y]\n"
    "                      --out FILE.png\n"
    "  The first writes the full-screen saver's window after N timer ticks from a fresh\n"
    "  start on a W x H screen; the second the preview after N passes for a preview\n"
    "  window of W x H, an image of (W+1) x (H+1), on a screen of 1024 x 768 unless\n"
    "  --screen gives another (a preview too large for the screen is supersampled less);\n"
    "  --crop writes only that rectangle of the image, which must lie in it.\n";

// Also limits crop offsets, so an offset plus a size is at most 32768 and cannot overflow an int.
constexpr int kMaxSide = 16384;

// Accepts a decimal number only if it fills the whole text and lies in low to high, both included.
// Empty text, a leading space or plus sign, trailing characters as in "12a", and values too large
// for an int all give nullopt.
std::optional<int> ParseNumber(std::string_view text, int low, int high) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < low || value > high) {
    return std::nullopt;
  }
  return value;
}

struct Size {
  int width, height;
};

// Splits at the first x, so "640x480" gives 640 and 480, while "640x480x2" fails because "480x2"
// is not a number. Zero sides are refused.
std::optional<Size> ParseSize(std::string_view text) {
  const std::size_t x = text.find('x');
  if (x == std::string_view::npos) return std::nullopt;
  const auto width = ParseNumber(text.substr(0, x), 1, kMaxSide);
  const auto height = ParseNumber(text.substr(x + 1), 1, kMaxSide);
  if (!width || !height) return std::nullopt;
  return Size{*width, *height};
}

// WxH+X+Y, as ImageMagick writes a rectangle.
std::optional<Rect> ParseCrop(std::string_view text) {
  const std::size_t plus = text.find('+');
  if (plus == std::string_view::npos) return std::nullopt;
  const auto size = ParseSize(text.substr(0, plus));
  const std::string_view place = text.substr(plus + 1);
  const std::size_t second = place.find('+');
  if (!size || second == std::string_view::npos) return std::nullopt;
  const auto x = ParseNumber(place.substr(0, second), 0, kMaxSide);
  const auto y = ParseNumber(place.substr(second + 1), 0, kMaxSide);
  if (!x || !y) return std::nullopt;
  return Rect{*x, *y, *x + size->width, *y + size->height};
}

// Filled only by ParseOptions, which has checked all values by the time it returns. An absent crop
// means the whole preview image.
struct Options {
  bool preview = false;
  Size size{};
  Size screen{1024, 768};  // of the preview
  std::optional<Rect> crop;  // of the preview's image
  int steps = 0;  // ticks, or passes of the preview
  std::string out;
};

// Collects the arguments as flag and value pairs, then works out which flags the chosen mode
// needs. Any mistake gives nullopt, and main answers that with the usage text.
std::optional<Options> ParseOptions(int argc, char** argv) {
  // The views point into argv, which outlives the map.
  std::map<std::string_view, std::string_view> flags;
  for (int i = 1; i < argc; i += 2) {
    // A flag without a value or a repeated flag ends the parse.
    if (i + 1 >= argc || !flags.emplace(argv[i], argv[i + 1]).second) return std::nullopt;
  }
  Options options;
  options.preview = flags.count("--preview") != 0;
  const char* size_flag = options.preview ? "--preview" : "--size";
  const char* steps_flag = options.preview ? "--passes" : "--steps";
  const bool has_screen = options.preview && flags.count("--screen") != 0;
  const bool has_crop = options.preview && flags.count("--crop") != 0;
  // The exact count is what rejects unknown flags. It also rejects --crop or --screen beside
  // --size: has_crop and has_screen are then false, so three flags are expected and four are
  // found.
  if (flags.size() != 3u + has_screen + has_crop || !flags.count(size_flag) ||
      !flags.count(steps_flag) ||
      !flags.count("--out") || flags["--out"].empty()) {
    return std::nullopt;
  }
  const auto size = ParseSize(flags[size_flag]);
  const auto steps = ParseNumber(flags[steps_flag], 0, 100'000'000);
  if (!size || !steps) return std::nullopt;
  if (has_screen) {
    const auto screen = ParseSize(flags["--screen"]);
    if (!screen) return std::nullopt;
    options.screen = *screen;
  }
  if (has_crop) {
    options.crop = ParseCrop(flags["--crop"]);
    // The image is one pixel larger than the preview each way: for 152x112 a crop may reach right
    // 153 and bottom 113.
    if (!options.crop || options.crop->right > size->width + 1 ||
        options.crop->bottom > size->height + 1) {
      return std::nullopt;
    }
  }
  options.size = *size;
  options.steps = *steps;
  options.out = flags["--out"];
  return options;
}

// The preview window's image after the given passes, or the crop's rectangle of it. Only
// the last pass's picture shows, and only the bands that cross the crop are drawn.
Bitmap RenderPreview(const Options& options) {
  // The screen size is set before the scene exists, because it affects how far the preview is
  // supersampled.
  headless::SetScreenSize(options.screen.width, options.screen.height);
  LoadScene();
  const Rect crop =
      options.crop.value_or(Rect{0, 0, options.size.width + 1, options.size.height + 1});
  // White: before the first pass the window has nothing of ours.
  Bitmap image(crop.Width(), crop.Height());
  {
    PreviewScene scene(options.size.width + 1, options.size.height + 1);
    for (int i = 0; i < options.steps; ++i) scene.StepSpriteTwice();
    if (options.steps > 0) {
      // Bands arrive with y in whole-image coordinates, so the crop's corner is subtracted: with a
      // crop at (10, 20), a band at y 16 is drawn at (-10, -4).
      scene.DrawPicture(crop.top, crop.bottom, scene.BandRows(),
                        [&image, &crop](const Bitmap& band, int y) {
                          Draw(image, -crop.left, y - crop.top, band);
                        });
    }
  }
  FreeScene();
  return image;
}

// The window paints the background once, then every tick draws one tile over it: the
// saver's own animation on a window of the in-memory screen. That screen lends no pixels,
// so every tile is the plain one, the reference that the saver's screens are held to.
Bitmap RenderSaverWindow(const Options& options) {
  const int width = options.size.width, height = options.size.height;
  headless::SetScreenSize(width, height);
  headless::SetLendsPixels(false);
  SetUpScene();
  const platform::WindowHandle window = platform::CreateWindow(
      {platform::WindowStyle::kFullScreen, {0, 0, width, height}, "zendrel-render"});
  {
    Animation animation;
    animation.SetTarget(window);
    animation.Start(width, height);
    animation.Paint();
    for (int i = 0; i < options.steps; ++i) animation.Timer1Timer();
  }
  const headless::WindowState& state = *headless::Window(window);
  Bitmap shown(width, height);
  for (int y = 0; y < height; ++y) {
    // The window's rows are packed, three bytes a pixel: at width 100, row 2 starts at byte 600.
    // The target row comes from ScanLine, so the copy assumes nothing about the Bitmap's row
    // stride.
    std::copy_n(&state.pixels[3 * static_cast<std::size_t>(y) * width], 3 * width,
                shown.ScanLine(y));
  }
  FreeScene();
  return shown;
}

}  // namespace

// Exits with 2 for bad arguments, 1 when rendering or writing throws, and 0 once the file is in
// place.
int main(int argc, char** argv) {
  const std::optional<Options> options = ParseOptions(argc, argv);
  if (!options) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  try {
    // The image is complete before WritePng is entered, so a failure while rendering leaves no
    // file behind.
    render::WritePng(options->preview ? RenderPreview(*options) : RenderSaverWindow(*options),
                     options->out);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "zendrel-render: %s\n", error.what());
    return 1;
  }
  return 0;
}
