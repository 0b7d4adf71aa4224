#include "platform/win32/win32_state.h"

#include <algorithm>
#include <string>
#include <vector>

namespace zendrel {

namespace {

using platform::TextFont;

struct CachedFont {
  std::string face;
  int pixel_height;
  bool bold, italic;
  HFONT font;  // null when it could not be made: asked once
};

std::vector<CachedFont> g_fonts;
HDC g_measure = nullptr;  // a screen-compatible DC that only measures

// A negative height asks for the character height, without the internal leading.
HFONT Make(const TextFont& font) {
  return CreateFontA(-std::max(font.pixel_height, 1), 0, 0, 0, font.bold ? FW_BOLD : FW_NORMAL,
                     font.italic ? TRUE : FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                     CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                     font.face.c_str());
}

HFONT FontFor(const TextFont& font) {
  for (const CachedFont& cached : g_fonts) {
    if (cached.pixel_height == font.pixel_height && cached.bold == font.bold &&
        cached.italic == font.italic && cached.face == font.face) {
      return cached.font;
    }
  }
  const HFONT made = Make(font);
  g_fonts.push_back(CachedFont{font.face, font.pixel_height, font.bold, font.italic, made});
  return made;
}

HDC MeasuringDc() {
  if (g_measure == nullptr) g_measure = CreateCompatibleDC(nullptr);
  return g_measure;
}

}  // namespace

void win32::ReleaseText() {
  for (const CachedFont& cached : g_fonts) {
    if (cached.font) DeleteObject(cached.font);
  }
  g_fonts.clear();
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
