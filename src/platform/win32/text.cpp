/*
 * Draws and measures single lines of text with fonts kept in the display state's cache. Drawing
 * goes through DrawingDc, so it lands in the back buffer during a paint; measuring uses a memory
 * DC of its own and needs no window.
 */
#include "platform/win32/win32_state.h"

#include <algorithm>
#include <string_view>

namespace zendrel {

namespace {

using platform::TextFont;

// A negative height asks for the character height, without the internal leading.
win32::UniqueFont Make(const TextFont& font) {
  // At least 1, because CreateFontA takes a height of 0 as a request for its default size.
  return win32::UniqueFont(CreateFontA(
      -std::max(font.pixel_height, 1), 0, 0, 0, font.bold ? FW_BOLD : FW_NORMAL,
      font.italic ? TRUE : FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
      CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH | FF_DONTCARE, font.face.c_str()));
}

HFONT FontFor(win32::Text& text, const TextFont& font) { return text.fonts.Get(font, Make).get(); }

HDC MeasuringDc(win32::Text& text) {
  // If creation fails the handle stays null, and the next call tries again.
  if (!text.measuring) text.measuring.reset(CreateCompatibleDC(nullptr));
  return text.measuring.get();
}

}  // namespace

void platform::DrawText(WindowHandle window, const TextFont& font, int x, int y,
                        std::string_view line) {
  win32::DisplayState* display = win32::Display();
  if (display == nullptr) return;
  const HFONT face = FontFor(display->text, font);
  if (line.empty() || face == nullptr) return;
  const win32::DrawingDc dc(win32::ToHwnd(window));
  if (dc.get() == nullptr) return;
  const HGDIOBJ old_font = SelectObject(dc.get(), face);
  // Only the glyphs are drawn; the picture behind them stays.
  SetBkMode(dc.get(), TRANSPARENT);
  SetTextColor(dc.get(), RGB(font.red, font.green, font.blue));
  SetTextAlign(dc.get(), TA_LEFT | TA_TOP | TA_NOUPDATECP);
  TextOutA(dc.get(), x, y, line.data(), static_cast<int>(line.size()));
  // The cache owns the font, so it must not stay selected in a DC that outlives this call.
  SelectObject(dc.get(), old_font);
}

// Gives 0 for an empty line, a closed display or a missing font or DC.
int platform::TextWidth(const TextFont& font, std::string_view line) {
  win32::DisplayState* display = win32::Display();
  if (display == nullptr) return 0;
  const HFONT face = FontFor(display->text, font);
  const HDC dc = MeasuringDc(display->text);
  if (line.empty() || face == nullptr || dc == nullptr) return 0;
  const HGDIOBJ old_font = SelectObject(dc, face);
  SIZE size{};
  GetTextExtentPoint32A(dc, line.data(), static_cast<int>(line.size()), &size);
  SelectObject(dc, old_font);
  return size.cx;
}

int platform::LineHeight(const TextFont& font) {
  win32::DisplayState* display = win32::Display();
  if (display == nullptr) return 0;
  const HFONT face = FontFor(display->text, font);
  const HDC dc = MeasuringDc(display->text);
  if (face == nullptr || dc == nullptr) return 0;
  const HGDIOBJ old_font = SelectObject(dc, face);
  TEXTMETRICA metrics{};
  GetTextMetricsA(dc, &metrics);
  SelectObject(dc, old_font);
  // tmHeight is ascent plus descent with the internal leading, so it can exceed the pixel_height
  // asked for.
  return metrics.tmHeight;
}

}  // namespace zendrel
