// zendrel-render: what the saver's window shows, computed without a display.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "platform/headless/headless.h"
#include "png_writer.h"
#include "saver/sprite.h"
#include "scene/scene.h"
#include "ui/canvas.h"
#include "ui/exception.h"

namespace {

using namespace zendrel;

constexpr const char* kUsage =
    "usage: zendrel-render --size WxH --steps N --out FILE.png\n"
    "  Writes the full-screen saver's window after N timer ticks from a fresh start\n"
    "  on a W x H screen.\n";

constexpr int kMaxSide = 16384;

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

std::optional<Size> ParseSize(std::string_view text) {
  const std::size_t x = text.find('x');
  if (x == std::string_view::npos) return std::nullopt;
  const auto width = ParseNumber(text.substr(0, x), 1, kMaxSide);
  const auto height = ParseNumber(text.substr(x + 1), 1, kMaxSide);
  if (!width || !height) return std::nullopt;
  return Size{*width, *height};
}

struct Options {
  Size size{};
  int steps = 0;
  std::string out;
};

std::optional<Options> ParseOptions(int argc, char** argv) {
  Options options;
  bool have_size = false, have_steps = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view flag = argv[i];
    if (i + 1 >= argc) return std::nullopt;
    const std::string_view value = argv[++i];
    if (flag == "--size" && !have_size) {
      const auto size = ParseSize(value);
      if (!size) return std::nullopt;
      options.size = *size;
      have_size = true;
    } else if (flag == "--steps" && !have_steps) {
      const auto steps = ParseNumber(value, 0, 100'000'000);
      if (!steps) return std::nullopt;
      options.steps = *steps;
      have_steps = true;
    } else if (flag == "--out" && options.out.empty() && !value.empty()) {
      options.out = value;
    } else {
      return std::nullopt;
    }
  }
  if (!have_size || !have_steps || options.out.empty()) return std::nullopt;
  return options;
}

// The window paints the background once, then every tick draws one tile over it.
Bitmap RenderSaverWindow(const Options& options) {
  headless::SetScreenSize(options.size.width, options.size.height);
  SetUpScene();
  Bitmap window = *ScreenBackground;
  SetTileSink([&window](const Bitmap& tile, int x, int y) { Draw(window, x, y, tile); });
  StartSprite();
  for (int i = 0; i < options.steps; ++i) StepSprite(true);
  SetTileSink(nullptr);
  FreeScene();
  return window;
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<Options> options = ParseOptions(argc, argv);
  if (!options) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  try {
    render::WritePng(RenderSaverWindow(*options), options->out);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "zendrel-render: %s\n", error.what());
    return 1;
  }
  return 0;
}
