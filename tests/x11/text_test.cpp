// Before Xlib's headers, whose macros (None, Bool) would break it.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fontconfig/fontconfig.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/wayland/text.h"
#include "platform/x11/x11_state.h"

namespace zendrel {
namespace {

using platform::TextFont;

// Channels are declared red first, the order the braces below are written in. Pixel memory and
// DrawBitmap rows run blue first, so code that moves between the two swaps the ends.
struct Colour {
  std::uint8_t red, green, blue;
};

constexpr Colour kFace{255, 224, 0};
constexpr Colour kShadow{96, 128, 160};
constexpr Colour kHover{255, 128, 0};
constexpr Colour kBlack{0, 0, 0};
constexpr Colour kWhite{255, 255, 255};

// Spreads the colour over the font's last three fields, since a TextFont carries its own colour.
// The test cases can then reuse the named colours above.
TextFont FontOf(const char* face, int height, bool bold, bool italic, Colour colour) {
  return TextFont{face, height, bold, italic, colour.red, colour.green, colour.blue};
}

// Where a line is drawn on a canvas of its own size and a margin: inside it, or over an
// edge so that it is clipped.
enum class Place { kInside, kOverTopLeft, kOverBottomRight };

// One line to draw with both back ends. The name also becomes the gtest parameter name, so it must
// be unique and made of letters and digits, and place comes last so that only the clipped cases
// have to give it.
struct TextCase {
  std::string name;
  TextFont font;
  std::string line;  // Latin-1
  Colour background;
  Place place = Place::kInside;
};

// gtest names the case rather than dumping its bytes.
void PrintTo(const TextCase& c, std::ostream* out) { *out << c.name; }

// Every pixel that differs, and by how much at most.
struct Difference {
  int pixels = 0;
  int largest = 0;
  // Column and row of the first differing pixel in reading order; -1 for both while none differs.
  int first_x = -1, first_y = -1;
};

// The memory that the Wayland text renderer draws into. Pixels are 32-bit words holding
// 0x00RRGGBB, row after row from the top with no gap between rows.
class Canvas {
 public:
  Canvas(int width, int height, Colour background)
      : width_(width), height_(height), stride_(width * 4),
        pixels_(static_cast<std::size_t>(width) * height) {
    for (std::uint32_t& pixel : pixels_) {
      // {38, 52, 84} becomes 0x00263454. The top byte stays zero, and the comparison never looks
      // at it.
      pixel = (std::uint32_t{background.red} << 16) | (std::uint32_t{background.green} << 8) |
              background.blue;
    }
  }
  wayland::PixelTarget Target() {
    // The target points into pixels_ rather than owning a copy, so it must not be used after the
    // canvas is gone.
    return {reinterpret_cast<std::uint8_t*>(pixels_.data()), stride_, width_, height_};
  }
  // Blue, green, red of a pixel, as the bytes lie in memory.
  const std::uint8_t* At(int x, int y) const {
    // On a canvas 40 wide the stride is 160 bytes, so pixel (3, 2) starts at byte 2 * 160 + 4 * 3
    // = 332. On a little-endian machine the word 0x00263454 lies there as 54 34 26 00, which puts
    // blue at index 0.
    return reinterpret_cast<const std::uint8_t*>(pixels_.data()) + y * stride_ + 4 * x;
  }

 private:
  int width_, height_;
  std::ptrdiff_t stride_;
  std::vector<std::uint32_t> pixels_;
};

// The display is opened once and shared by the whole suite, while gtest builds a new fixture, and
// with it a new renderer_, for each case.
class TextOnX11Test : public testing::TestWithParam<TextCase> {
 protected:
  static void SetUpTestSuite() {
    std::string reason;
    ASSERT_TRUE(platform::OpenDisplay(reason)) << reason;
  }
  static void TearDownTestSuite() { platform::CloseDisplay(); }

  // The line drawn by the X11 back end into a window's back buffer of that background,
  // read back as 0xRRGGBB pixels.
  static std::vector<std::uint32_t> DrawOnX11(const TextCase& c, int width, int height, int x,
                                              int y) {
    // The window is as large as the canvas, so the same x and y mean the same place in both
    // drawings.
    const platform::WindowHandle window =
        platform::CreateWindow({platform::WindowStyle::kDialog, {0, 0, width, height}, "text"});
    EXPECT_NE(window, 0u);
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(width) * height * 3);
    for (std::size_t i = 0; i < rows.size(); i += 3) {
      // Three bytes a pixel, blue first, with rows packed end to end. The stride of width * 3
      // given to DrawBitmap below relies on that packing.
      rows[i] = c.background.blue;
      rows[i + 1] = c.background.green;
      rows[i + 2] = c.background.red;
    }
    // The background has to go in before the text, so that the text is drawn over the case's
    // colour and not over whatever the buffer held.
    platform::BeginPaint(window);
    platform::DrawBitmap(window, 0, 0, {rows.data(), width * 3, width, height});
    platform::DrawText(window, c.font, x, y, c.line);
    // Resolved while the paint is still open: the drawable must then be the back buffer and not
    // the window itself, which other windows could cover.
    x11::Target target;
    EXPECT_TRUE(x11::ResolveTarget(static_cast<Window>(window), target));
    EXPECT_NE(target.drawable, target.window) << "the paint has no back buffer";
    Display* display = x11::State().x.display;
    XImage* image = XGetImage(display, target.drawable, 0, 0, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    // Stays empty if the image cannot be read; the caller's size check turns that into a failure.
    std::vector<std::uint32_t> pixels;
    if (image) {
      for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
          // XGetPixel sorts out the image's byte order. The mask drops whatever a deeper visual
          // keeps above the 24 colour bits.
          pixels.push_back(static_cast<std::uint32_t>(XGetPixel(image, column, row)) & 0xFFFFFF);
        }
      }
      // Frees the pixel data along with the XImage.
      XDestroyImage(image);
    }
    platform::EndPaint(window);
    platform::DestroyWindow(window);
    return pixels;
  }

  wayland::TextRenderer renderer_;
};

TEST_P(TextOnX11Test, DrawsTheSamePixelsAndMetrics) {
  const TextCase& c = GetParam();
  const int width = platform::TextWidth(c.font, c.line);
  const int line_height = platform::LineHeight(c.font);
  // Fatal, because the canvas size and the text's position are worked out from these two values.
  ASSERT_GT(width, 0);
  ASSERT_GT(line_height, 0);
  EXPECT_EQ(renderer_.Width(c.font, c.line), width);
  EXPECT_EQ(renderer_.LineHeight(c.font), line_height);

  // The margin takes what italics and bearings put outside the cell.
  const int canvas_width = width + 16, canvas_height = line_height + 8;
  int x = 8, y = 4;
  if (c.place == Place::kOverTopLeft) x = -width / 3, y = -line_height / 3;
  // The same line has a canvas of 106 by 38 and starts at (61, 23), so it runs 45 pixels past the
  // right edge and 15 past the bottom.
  if (c.place == Place::kOverBottomRight) x = canvas_width - width / 2, y = canvas_height - line_height / 2;

  const std::vector<std::uint32_t> expected = DrawOnX11(c, canvas_width, canvas_height, x, y);
  // Must stop the test here, since the loop below indexes expected without checking; a failed read
  // gives an empty vector.
  ASSERT_EQ(expected.size(), static_cast<std::size_t>(canvas_width) * canvas_height);
  Canvas ours(canvas_width, canvas_height, c.background);
  renderer_.Draw(ours.Target(), c.font, x, y, c.line);

  Difference difference;
  int text_pixels = 0;
  for (int row = 0; row < canvas_height; ++row) {
    for (int column = 0; column < canvas_width; ++column) {
      const std::uint32_t theirs = expected[static_cast<std::size_t>(row) * canvas_width + column];
      const std::uint8_t* mine = ours.At(column, row);
      // Pairs of X11 value and our value, in the blue, green, red order of At(). Red needs no mask
      // because DrawOnX11 has already cut the pixel to 24 bits.
      const int channels[3][2] = {{static_cast<int>(theirs & 0xFF), mine[0]},
                                  {static_cast<int>((theirs >> 8) & 0xFF), mine[1]},
                                  {static_cast<int>(theirs >> 16), mine[2]}};
      const int background[3] = {c.background.blue, c.background.green, c.background.red};
      int largest = 0;
      bool text = false;
      for (int i = 0; i < 3; ++i) {
        // A pixel counts by its worst channel: differences of 2, 0 and 5 make it 5.
        largest = std::max(largest, std::abs(channels[i][0] - channels[i][1]));
        // Judged by the X11 pixel alone, so text_pixels says whether the reference has any text in
        // it.
        text = text || channels[i][0] != background[i];
      }
      text_pixels += text ? 1 : 0;
      if (largest == 0) continue;
      // The count is still zero only at the first differing pixel, so the position is stored once.
      if (difference.pixels++ == 0) difference.first_x = column, difference.first_y = row;
      difference.largest = std::max(difference.largest, largest);
    }
  }
  // Two blank canvases would match perfectly, so the reference must hold some text for the
  // comparison to mean anything.
  EXPECT_GT(text_pixels, 0) << "the X11 back end drew nothing";
  // No tolerance: one channel off by one in one pixel fails the case, and the message tells a
  // slight rounding difference from a misplaced glyph.
  EXPECT_EQ(difference.pixels, 0) << "largest difference " << difference.largest
                                  << " in a channel, first at (" << difference.first_x << ", "
                                  << difference.first_y << ")";
}

// The fonts, colours and lines of the dialogs, the password prompt and the message box.
INSTANTIATE_TEST_SUITE_P(
    DialogLines, TextOnX11Test,
    testing::Values(
        TextCase{"Title", FontOf("Arial", 28, true, true, kFace), "Zendrel Saver", {38, 52, 84}},
        TextCase{"TitleShadow", FontOf("Arial", 28, true, true, kShadow), "Zendrel Saver",
                 {201, 176, 122}},
        TextCase{"Credit", FontOf("Arial", 11, true, true, kFace), "by the Zendrel Saver team",
                 {20, 30, 50}},
        TextCase{"Visit", FontOf("Arial", 14, true, true, kHover), "Visit webpage >>>",
                 {90, 110, 140}},
        TextCase{"ButtonHovered", FontOf("Arial", 21, true, true, kHover), "Cancel",
                 {230, 230, 230}},
        TextCase{"ButtonShadow", FontOf("Arial", 21, true, true, kShadow), "Ready",
                 {12, 12, 12}},
        TextCase{"GoThere", FontOf("Arial", 16, true, true, kFace), "Go There >", {60, 40, 30}},
        TextCase{"About", FontOf("MS Sans Serif", 11, true, false, kFace),
                 "This is a beta version of the Zendrel Saver.", {44, 70, 99}},
        TextCase{"AboutLatin1", FontOf("MS Sans Serif", 11, true, false, kShadow),
                 "\xA9 the Zendrel Saver team, caf\xE9 na\xEFve \xC0 \xFF", {250, 240, 230}},
        TextCase{"Question", FontOf("Arial", 18, true, true, kFace), "Password for tester:",
                 {33, 44, 55}},
        TextCase{"Answer", FontOf("Arial", 21, true, false, kFace), "**********", {70, 70, 90}},
        TextCase{"MessageBox", FontOf("MS Sans Serif", 11, false, false, kBlack),
                 "The password cannot be checked.", {212, 208, 200}},
        TextCase{"Accents", FontOf("Arial", 21, true, true, kWhite), "\xC9t\xE9 \xA9 \xD7\xF7",
                 {0, 0, 0}},
        // Characters the font has no glyph for draw its missing-glyph box.
        TextCase{"NoGlyph", FontOf("Arial", 16, false, false, kBlack), "a\x01" "b\x7F" "c",
                 {255, 255, 255}},
        TextCase{"ClippedTopLeft", FontOf("Arial", 28, true, true, kFace), "Zendrel Saver",
                 {38, 52, 84}, Place::kOverTopLeft},
        TextCase{"ClippedBottomRight", FontOf("MS Sans Serif", 11, true, false, kHover),
                 "Checking the password...", {200, 220, 240}, Place::kOverBottomRight}),
    [](const testing::TestParamInfo<TextCase>& info) { return info.param.name; });

// With no fonts at all, nothing is drawn and the line has no width, as on X11.
TEST(TextRendererTest, WithoutFontsSaysSoAndDrawsNothing) {
  // Runs in a child process, so the changed environment and the reloaded Fontconfig setup cannot
  // reach other tests. The configuration names no font folder. Exit code 2 means the scratch
  // folder could not be made and 1 that a check failed; passing takes code 0 and the message on
  // stderr.
  EXPECT_EXIT(
      {
        char folder[] = "/tmp/zendrel-no-fonts-XXXXXX";
        if (!mkdtemp(folder)) std::_Exit(2);
        const std::string config = std::string(folder) + "/fonts.conf";
        std::ofstream(config) << "<?xml version=\"1.0\"?>\n<fontconfig><cachedir>" << folder
                              << "</cachedir></fontconfig>\n";
        setenv("FONTCONFIG_FILE", config.c_str(), 1);
        FcInitReinitialize();
        wayland::TextRenderer renderer;
        const TextFont font = FontOf("Arial", 11, false, false, kBlack);
        Canvas canvas(40, 20, kWhite);
        renderer.Draw(canvas.Target(), font, 2, 2, "Text");
        bool untouched = true;
        for (int y = 0; y < 20; ++y) {
          for (int x = 0; x < 40; ++x) {
            // The canvas starts white, so a channel below 255 shows that something was drawn.
            const std::uint8_t* pixel = canvas.At(x, y);
            untouched = untouched && pixel[0] == 255 && pixel[1] == 255 && pixel[2] == 255;
          }
        }
        const bool ok = untouched && renderer.Width(font, "Text") == 0 &&
                        renderer.LineHeight(font) == 0;
        std::filesystem::remove_all(folder);
        std::_Exit(ok ? 0 : 1);
      },
      testing::ExitedWithCode(0), "no font for \"Arial\" at 11 pixels");
}

}  // namespace
}  // namespace zendrel
