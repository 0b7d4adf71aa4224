/*
 * Draws and measures single lines of Latin-1 text with Xft. DrawText resolves the window to a
 * target, then takes the font, the Xft draw and the colour from caches in the shared x11 state,
 * which are filled on first use; TextWidth and LineHeight need only the font. Drawing and
 * measuring convert into one shared UTF-8 buffer, so its contents last only until the next call.
 */
#include <X11/Xft/Xft.h>
#include <X11/Xlib.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/font_cache.h"
#include "platform/linux/fonts.h"
#include "platform/platform.h"
#include "platform/x11/convert.h"
#include "platform/x11/x11_state.h"

namespace zendrel {

namespace {

using platform::TextFont;
using platform::WindowHandle;

// Null when no pattern can be built, nothing matches it or the match does not open.
XftFont* Open(const TextFont& font) {
  const x11::Connection& x = x11::State().x;
  FcPattern* pattern = linux_os::TextFontPattern(font);
  if (!pattern) return nullptr;
  if (x.visual->c_class != TrueColor) {
    // On a colormap display RENDER maps its blends back through the colours the server
    // had when it started, which greys the background of every glyph box; plain glyphs
    // through the core protocol touch nothing but their own pixels.
    FcPatternAddBool(pattern, XFT_RENDER, FcFalse);
    // Smoothed edges would need blending with what is already drawn; one-bit glyphs do not.
    FcPatternAddBool(pattern, FC_ANTIALIAS, FcFalse);
  }
  FcResult result = FcResultNoMatch;
  FcPattern* match = XftFontMatch(x.display, x.screen, pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) return nullptr;
  XftFont* opened = XftFontOpenPattern(x.display, match);
  if (!opened) FcPatternDestroy(match);  // on success the font owns it
  return opened;
}

XftFont* FontFor(const TextFont& font) {
  if (!x11::DisplayIsOpen()) return nullptr;
  return x11::State().text.fonts.cache.Get(font, [](const TextFont& wanted) {
    XftFont* opened = Open(wanted);
    if (!opened) {
      std::fprintf(stderr, "%s: no font for \"%s\" at %d pixels\n", program_invocation_short_name,
                   wanted.face.c_str(), wanted.pixel_height);
    }
    return opened;
  });
}

// The draw is kept under the drawable's id, so ForgetDrawable has to run when the drawable goes,
// or a reused id would find the stale one. A failed creation stores nothing.
XftDraw* DrawFor(const x11::Target& target) {
  auto& draws = x11::State().text.draws;
  const auto found = draws.find(target.drawable);
  if (found != draws.end()) return found->second.get();
  XftDraw* draw =
      XftDrawCreate(x11::State().x.display, target.drawable, target.visual, target.colormap);
  if (draw) draws.emplace(target.drawable, x11::HeldDraw(draw));
  return draw;
}

const XftColor& ColorFor(const x11::Target& target, const TextFont& font) {
  // The colormap sits above the 24 colour bits because a pixel value holds only for its own
  // colormap; red 255, green 128 and blue 0 fill the low bits as 0xFF8000.
  const std::uint64_t key = (static_cast<std::uint64_t>(target.colormap) << 24) |
                            (static_cast<std::uint64_t>(font.red) << 16) |
                            (static_cast<std::uint64_t>(font.green) << 8) | font.blue;
  auto& colors = x11::State().text.colors;
  const auto found = colors.find(key);
  if (found != colors.end()) return found->second;
  // Times 257 spreads 8 bits over the full 16: 128 becomes 32896 and 255 becomes 65535.
  XRenderColor wanted{static_cast<unsigned short>(font.red * 257),
                      static_cast<unsigned short>(font.green * 257),
                      static_cast<unsigned short>(font.blue * 257), 0xFFFF};
  XftColor color{};
  // A full colormap has no cell for the exact colour: the pictures' nearest one will do.
  if (!XftColorAllocValue(x11::State().x.display, target.visual, target.colormap, &wanted,
                          &color)) {
    color.pixel =
        x11::ColormapPixel(target.visual, target.colormap, font.red, font.green, font.blue);
    color.color = wanted;
  }
  return colors.emplace(key, color).first->second;
}

}  // namespace

// Fonts are closed through the display, so the connection must still be open when this runs.
x11::Fonts::~Fonts() {
  Display* display = State().x.display;
  cache.Clear([display](XftFont* font) { XftFontClose(display, font); });
}

void x11::ForgetDrawable(Drawable drawable) {
  auto& draws = State().text.draws;
  const auto found = draws.find(drawable);
  if (found == draws.end()) return;
  ErrorTrap trap;  // a foreign window may have taken its picture along
  draws.erase(found);
}

// y is the top of the line while Xft wants the baseline: y 10 with an ascent of 12 draws at 22.
void x11::DrawText(WindowHandle window, const TextFont& font, int x, int y,
                        std::string_view line) {
  x11::Target target;
  if (line.empty() || !x11::ResolveTarget(static_cast<Window>(window), target)) return;
  XftFont* face = FontFor(font);
  if (!face) return;
  std::string& utf8 = x11::State().text.utf8;
  linux_os::Latin1ToUtf8(line, utf8);
  std::optional<x11::ErrorTrap> trap;
  // Another program's window can vanish at any moment, so X errors are trapped while drawing on
  // it.
  if (target.foreign) trap.emplace();
  if (XftDraw* draw = DrawFor(target)) {
    XftDrawStringUtf8(draw, &ColorFor(target, font), face, x, y + face->ascent,
                      reinterpret_cast<const FcChar8*>(utf8.data()),
                      static_cast<int>(utf8.size()));
  }
  if (trap) {
    if (!trap->Finish()) x11::ForgetForeignWindow(target.window);
  } else {
    XFlush(x11::State().x.display);
  }
}

// This is the advance to the next glyph's origin, not the inked width, so trailing spaces count.
int x11::TextWidth(const TextFont& font, std::string_view line) {
  XftFont* face = FontFor(font);
  if (!face || line.empty()) return 0;
  std::string& utf8 = x11::State().text.utf8;
  linux_os::Latin1ToUtf8(line, utf8);
  XGlyphInfo extents;
  XftTextExtentsUtf8(x11::State().x.display, face, reinterpret_cast<const FcChar8*>(utf8.data()),
                     static_cast<int>(utf8.size()), &extents);
  return extents.xOff;
}

// The font's own line spacing is not used: an ascent of 12 and a descent of 3 give 15. Without a
// font it is 0.
int x11::LineHeight(const TextFont& font) {
  const XftFont* face = FontFor(font);
  return face ? face->ascent + face->descent : 0;
}

}  // namespace zendrel
