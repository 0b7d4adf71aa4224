#include "platform/win32/win32_state.h"

#include <algorithm>
#include <string_view>

#include "platform/font_cache.h"

namespace zendrel {

namespace {

using platform::TextFont;

platform::FontCache<HFONT> g_fonts;
HDC g_measure = nullptr;  // a screen-compatible DC that only measures

// A negative height asks for the character height, without the internal leading.
HFONT Make(const TextFont& font) {
  return CreateFontA(-std::max(font.pixel_height, 1), 0, 0, 0, font.bold ? FW_BOLD : FW_NORMAL,
                     font.italic ? TRUE : FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                     CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                     font.face.c_str());
}

HFONT FontFor(const TextFont& font) { return g_fonts.Get(font, Make); }

HDC MeasuringDc() {
  if (g_measure == nullptr) g_measure = CreateCompatibleDC(nullptr);
  return g_measure;
}

}  // namespace

void win32::ReleaseText() {
  g_fonts.Clear([](HFONT font) { DeleteObject(font); });
  if (g_measure) DeleteDC(g_measure);
  g_measure = nullptr;
}

void platform::DrawText(WindowHandle window, const TextFont& font, int x, int y,
                        std::string_view line) {
  const HFONT face = FontFor(font);
  if (line.empty() || face == nullptr) return;
  const win32::DrawingDc dc(win32::ToHwnd(window));
  if (dc.get() == nullptr) return;
  const HGDIOBJ old_font = SelectObject(dc.get(), face);
  SetBkMode(dc.get(), TRANSPARENT);
  SetTextColor(dc.get(), RGB(font.red, font.green, font.blue));
  SetTextAlign(dc.get(), TA_LEFT | TA_TOP | TA_NOUPDATECP);
  TextOutA(dc.get(), x, y, line.data(), static_cast<int>(line.size()));
  SelectObject(dc.get(), old_font);
}

int platform::TextWidth(const TextFont& font, std::string_view line) {
  const HFONT face = FontFor(font);
  const HDC dc = MeasuringDc();
  if (line.empty() || face == nullptr || dc == nullptr) return 0;
  const HGDIOBJ old_font = SelectObject(dc, face);
  SIZE size{};
  GetTextExtentPoint32A(dc, line.data(), static_cast<int>(line.size()), &size);
  SelectObject(dc, old_font);
  return size.cx;
}

int platform::LineHeight(const TextFont& font) {
  const HFONT face = FontFor(font);
  const HDC dc = MeasuringDc();
  if (face == nullptr || dc == nullptr) return 0;
  const HGDIOBJ old_font = SelectObject(dc, face);
  TEXTMETRICA metrics{};
  GetTextMetricsA(dc, &metrics);
  SelectObject(dc, old_font);
  return metrics.tmHeight;
}

}  // namespace zendrel
