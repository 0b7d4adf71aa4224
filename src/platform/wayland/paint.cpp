/*
 * Draws bitmaps, text and the caller's own pixels into a window's drawing buffer, notes what
 * changed as damage and has Present show it. During a paint, or while pixels are lent, showing is
 * put off until the end so that the parts appear together. A handle that names no window, or a
 * closed display, makes a drawing call do nothing.
 */
#include <algorithm>
#include <cstdint>
#include <string_view>

#include "platform/wayland/driver.h"
#include "platform/wayland/text.h"
#include "platform/wayland/wayland_state.h"

namespace zendrel::wayland {

namespace {

// The unused fourth byte of our XRGB pixels.
constexpr std::uint8_t kFourth = 0xFF;

OwnWindow* Drawable(platform::WindowHandle window) {
  return DisplayIsOpen() ? FindOwnWindow(window) : nullptr;
}

// A draw outside a paint shows at once, as a draw on an X window does.
void Finish(OwnWindow& window) {
  if (!window.painting && !window.lent) Present(window);
}

}  // namespace

void BeginPaint(platform::WindowHandle handle) {
  OwnWindow* window = Drawable(handle);
  if (!window) return;
  window->painting = true;
  DrawingBuffer(*window);
}

void EndPaint(platform::WindowHandle handle) {
  OwnWindow* window = Drawable(handle);
  if (!window) return;
  window->painting = false;
  // The end of a paint also ends a loan that was never shown, or later draws would stay hidden.
  window->lent = false;
  Present(*window);
}

void DrawBitmap(platform::WindowHandle handle, int x, int y, const platform::PixelRows& rows) {
  OwnWindow* window = Drawable(handle);
  if (!window || !rows.first_row) return;
  Buffer* buffer = DrawingBuffer(*window);
  if (!buffer) return;
  // Clips to the buffer. A bitmap 100 wide at x -10 in a buffer 50 wide gives left 0 and right 50,
  // and each source row is then read from its pixel 10, at byte 30.
  const int left = std::max(x, 0), top = std::max(y, 0);
  const int right = std::min(x + rows.width, buffer->width);
  const int bottom = std::min(y + rows.height, buffer->height);
  for (int row = top; row < bottom; ++row) {
    const std::uint8_t* from = rows.first_row + (row - y) * rows.stride + (left - x) * 3;
    std::uint8_t* to = buffer->pixels + row * buffer->stride + left * 4;
    for (int column = left; column < right; ++column, from += 3, to += 4) {
      // The source has three bytes a pixel and the buffer four; the colours lie in the same order
      // in both.
      to[0] = from[0];
      to[1] = from[1];
      to[2] = from[2];
      to[3] = kFourth;
    }
  }
  // A bitmap wholly outside the buffer leaves an empty or reversed range, which must not become
  // damage.
  if (right > left && bottom > top) AddDamage(*window, {left, top, right, bottom});
  Finish(*window);
}

platform::LentPixels LendPixels(platform::WindowHandle handle, int x, int y, int width,
                                int height) {
  OwnWindow* window = Drawable(handle);
  // Nothing is clipped here: the caller writes straight into memory, so a rectangle that reaches
  // outside the buffer is refused whole.
  if (!window || width <= 0 || height <= 0 || x < 0 || y < 0) return {};
  Buffer* buffer = DrawingBuffer(*window);
  if (!buffer || x + width > buffer->width || y + height > buffer->height) return {};
  window->lent = true;
  // The caller's writes cannot be seen, so the whole rectangle counts as changed from the start.
  AddDamage(*window, {x, y, x + width, y + height});
  return {buffer->pixels + y * buffer->stride + x * 4, buffer->stride, kFourth};
}

void ShowLentPixels(platform::WindowHandle handle) {
  OwnWindow* window = Drawable(handle);
  if (!window || !window->lent) return;
  window->lent = false;
  Finish(*window);
}

void DrawText(platform::WindowHandle handle, const platform::TextFont& font, int x, int y,
              std::string_view line) {
  OwnWindow* window = Drawable(handle);
  if (!window || line.empty()) return;
  Buffer* buffer = DrawingBuffer(*window);
  if (!buffer) return;
  State().text.Draw({buffer->pixels, buffer->stride, buffer->width, buffer->height}, font, x, y,
                    line);
  // Glyphs can reach past their cell (an italic's overhang): the rows are damaged whole.
  const int height = State().text.LineHeight(font);
  // With y 100 and a line height of 20, rows 80 to 140 are damaged over the full width.
  AddDamage(*window, {0, std::max(y - height, 0), buffer->width,
                      std::min(y + 2 * height, buffer->height)});
  Finish(*window);
}

int TextWidth(const platform::TextFont& font, std::string_view line) {
  return DisplayIsOpen() ? State().text.Width(font, line) : 0;
}

int LineHeight(const platform::TextFont& font) {
  return DisplayIsOpen() ? State().text.LineHeight(font) : 0;
}

}  // namespace zendrel::wayland
