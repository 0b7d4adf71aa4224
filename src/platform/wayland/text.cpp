/*
 * Turns a line of Latin-1 text into blended 32-bit pixels: fontconfig picks the font, FreeType
 * renders its glyphs and pixman composites them. Draw, Width and LineHeight all start at FontFor,
 * which gets a LoadedFont from the renderer's cache or has Open make one. A LoadedFont renders a
 * glyph when it is first asked for and keeps it, so measuring and drawing use the same advances.
 * The FreeType library and the pixman glyph cache are shared by all fonts of a renderer; each font
 * holds a plain pointer to them and must be destroyed before them.
 */
#include "platform/wayland/text.h"

#include <fontconfig/fontconfig.h>
// After fontconfig.h, whose types it uses.
#include <fontconfig/fcfreetype.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_LCD_FILTER_H
#include FT_SYNTHESIS_H
#include <pixman.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/linux/fonts.h"

namespace zendrel::wayland {

// FreeType's library and the glyph cache that pixman blends from, one per renderer.
struct TextLibrary {
  FT_Library freetype = nullptr;
  pixman_glyph_cache_t* glyphs = nullptr;

  TextLibrary() {
    // Neither failure below is reported here. The null pointer stays, and Open refuses to make
    // fonts while either one is null.
    FcInit();
    if (FT_Init_FreeType(&freetype) != 0) freetype = nullptr;
    glyphs = pixman_glyph_cache_create();
  }
  ~TextLibrary() {
    if (glyphs) pixman_glyph_cache_destroy(glyphs);
    if (freetype) FT_Done_FreeType(freetype);
  }
  TextLibrary(const TextLibrary&) = delete;
  TextLibrary& operator=(const TextLibrary&) = delete;
};

namespace {

using platform::TextFont;

// 26.6 fixed point, as Xft rounds it.
constexpr FT_Pos Trunc(FT_Pos x) { return x >> 6; }
// Rounds to a whole pixel, still in 26.6, with halves going up: 100 (1.56 pixels) gives 132 & -64
// = 128, which Trunc makes 2, while 95 gives 64 and so 1.
constexpr FT_Pos Round(FT_Pos x) { return (x + 32) & -64; }


// Adds the value only when the pattern has none for this object, so whatever the user's
// configuration has set stays first. The value that FcPatternGet hands back still belongs to the
// pattern and is not freed.
void AddBoolIfMissing(FcPattern* pattern, const char* object, FcBool value) {
  FcValue ignored;
  if (FcPatternGet(pattern, object, 0, &ignored) == FcResultNoMatch) {
    FcPatternAddBool(pattern, object, value);
  }
}

void AddIntegerIfMissing(FcPattern* pattern, const char* object, int value) {
  FcValue ignored;
  if (FcPatternGet(pattern, object, 0, &ignored) == FcResultNoMatch) {
    FcPatternAddInteger(pattern, object, value);
  }
}

// The font that XftFontMatch picks on a display that sets none of Xft's resources: the
// configuration's substitutions first, then Xft's own defaults for what they left open.
FcPattern* Match(const TextFont& font) {
  FcPattern* pattern = linux_os::TextFontPattern(font);
  if (!pattern) return nullptr;
  // The order decides who wins: the configuration speaks first, the calls below fill only the gaps
  // it left, and FcDefaultSubstitute comes last because it puts fontconfig's own defaults into
  // what is still absent.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  AddBoolIfMissing(pattern, FC_ANTIALIAS, FcTrue);
  AddBoolIfMissing(pattern, FC_EMBOLDEN, FcFalse);
  AddBoolIfMissing(pattern, FC_HINTING, FcTrue);
  AddIntegerIfMissing(pattern, FC_HINT_STYLE, FC_HINT_FULL);
  AddBoolIfMissing(pattern, FC_AUTOHINT, FcFalse);
  AddIntegerIfMissing(pattern, FC_RGBA, FC_RGBA_UNKNOWN);
  AddIntegerIfMissing(pattern, FC_LCD_FILTER, FC_LCD_DEFAULT);
  AddBoolIfMissing(pattern, FC_MINSPACE, FcFalse);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  // The match is a pattern of its own, so the request can go now. The caller destroys the match,
  // which may be null.
  FcPatternDestroy(pattern);
  return match;
}

// Reads the object's first value; one that is absent or of another type gives the fallback.
// Anything but FcFalse counts as true.
bool BoolOf(const FcPattern* match, const char* object, bool fallback) {
  FcBool value;
  return FcPatternGetBool(match, object, 0, &value) == FcResultMatch ? value != FcFalse : fallback;
}

int IntegerOf(const FcPattern* match, const char* object, int fallback) {
  int value;
  return FcPatternGetInteger(match, object, 0, &value) == FcResultMatch ? value : fallback;
}

// The product of the pattern's matrices in FreeType's 16.16, each later one applied
// after the ones before; identity when it has none.
FT_Matrix MatrixOf(const FcPattern* match) {
  FT_Matrix matrix{0x10000, 0, 0, 0x10000};
  FcMatrix* each = nullptr;
  for (int i = 0; FcPatternGetMatrix(match, FC_MATRIX, i, &each) == FcResultMatch; ++i) {
    // The first matrix replaces the identity as it is; from the second on, the product so far is
    // turned back into doubles to be multiplied.
    FcMatrix product = *each;
    if (i > 0) {
      const FcMatrix so_far{static_cast<double>(matrix.xx) / 0x10000,
                            static_cast<double>(matrix.xy) / 0x10000,
                            static_cast<double>(matrix.yx) / 0x10000,
                            static_cast<double>(matrix.yy) / 0x10000};
      // The new matrix is the left operand, so it acts on the result of the earlier ones. Swapping
      // the operands would change the outcome for, say, a slant combined with a scale.
      FcMatrixMultiply(&product, each, &so_far);
    }
    // 0x10000 is 1.0 in 16.16, so a factor of 0.5 is stored as 0x8000.
    matrix.xx = static_cast<FT_Fixed>(0x10000L * product.xx);
    matrix.xy = static_cast<FT_Fixed>(0x10000L * product.xy);
    matrix.yx = static_cast<FT_Fixed>(0x10000L * product.yx);
    matrix.yy = static_cast<FT_Fixed>(0x10000L * product.yy);
  }
  return matrix;
}

}  // namespace

// An opened face with the settings its glyphs are made with, and the glyphs made so far. Open
// fills in the settings before any glyph is loaded; since finished glyphs are kept, changing a
// setting later would leave old and new glyphs mixed. It owns the face, its reference to the
// charset and the masks in the map, but not the library.
struct LoadedFont {
  // One glyph as the server keeps it: its mask, where the mask starts from the pen, and
  // how far the pen moves on.
  struct Glyph {
    pixman_image_t* mask = nullptr;  // none for a glyph without pixels
    // In pixman's sense: the origin is subtracted from the pen, so an origin_x of -2 starts the
    // mask two pixels right of the pen, and an origin_y of 9 starts it nine rows above the
    // baseline.
    int origin_x = 0, origin_y = 0;
    int advance_x = 0, advance_y = 0;
  };

  TextLibrary* library = nullptr;
  FT_Face face = nullptr;
  FcCharSet* charset = nullptr;
  FT_Int32 load_flags = 0;
  FT_Render_Mode mode = FT_RENDER_MODE_NORMAL;
  pixman_format_code_t mask_format = PIXMAN_a8;
  bool bgr = false;
  int lcd_filter = FC_LCD_DEFAULT;
  bool embolden = false;
  // True when the matrix is not the identity. The metrics then have to be transformed as well,
  // since the face's size metrics do not include the matrix.
  bool transform = false;
  FT_Matrix matrix{0x10000, 0, 0, 0x10000};
  int spacing = FC_PROPORTIONAL;
  int max_advance_width = 0;
  int ascent = 0, descent = 0;
  std::unordered_map<FT_UInt, Glyph> glyphs;

  // Also runs for a font that Open gives up on halfway, hence the null checks. FT_Done_Face needs
  // the FreeType library to be alive still.
  ~LoadedFont() {
    for (auto& [index, glyph] : glyphs) {
      if (glyph.mask) pixman_image_unref(glyph.mask);
    }
    if (charset) FcCharSetDestroy(charset);
    if (face) FT_Done_Face(face);
  }

  // XftCharIndex: a character the font's charset lacks is glyph 0.
  FT_UInt IndexOf(unsigned char character) const {
    // A Latin-1 byte is its own Unicode code point, so 0xE9 looks up U+00E9 without conversion.
    // The parameter is unsigned because a plain char could be negative for such bytes.
    return FcCharSetHasChar(charset, character) ? FcFreeTypeCharIndex(face, character) : 0;
  }

  // Renders on the first request and keeps the result, even an empty glyph from a failed load,
  // which is therefore not tried again. The reference stays valid while further glyphs are added,
  // because unordered_map does not move its elements. The map's copy of the Glyph is the one whose
  // mask the destructor releases.
  const Glyph& GlyphAt(FT_UInt index) {
    const auto found = glyphs.find(index);
    if (found != glyphs.end()) return found->second;
    return glyphs.emplace(index, Load(index)).first->second;
  }

 private:
  Glyph Load(FT_UInt index) const;
  pixman_image_t* MaskOf(const FT_Bitmap& bitmap) const;
};

namespace {

// The glyph's pixels in the server's format for the font's glyphs: a1 with the leftmost
// pixel in the lowest bit, a8, or a8r8g8b8 with an alpha per colour.
std::vector<std::uint32_t> Convert(const FT_Bitmap& bitmap, FT_Render_Mode mode, bool bgr,
                                   int& width, int& height, int& stride) {
  width = static_cast<int>(bitmap.width);
  height = static_cast<int>(bitmap.rows);
  // FreeType counts subpixels here: an LCD bitmap 30 wide covers 10 pixels, and an LCD_V bitmap
  // has three rows for each row of pixels.
  if (bitmap.pixel_mode == FT_PIXEL_MODE_LCD) width /= 3;
  if (bitmap.pixel_mode == FT_PIXEL_MODE_LCD_V) height /= 3;
  const bool subpixel = mode == FT_RENDER_MODE_LCD || mode == FT_RENDER_MODE_LCD_V;
  if (mode == FT_RENDER_MODE_MONO) {
    // Rows are padded to four bytes, which pixman requires. A 1-bit row of 33 pixels takes (64 >>
    // 3) = 8 bytes, and an 8-bit row of 5 pixels below also takes 8.
    stride = ((width + 31) & ~31) >> 3;
  } else if (subpixel) {
    stride = width * 4;
  } else {
    stride = (width + 3) & ~3;
  }
  // Words rather than bytes, so that the start is aligned for pixman too. They begin as zero,
  // which the 1-bit case relies on: it writes only the pixels that are set.
  std::vector<std::uint32_t> pixels((static_cast<std::size_t>(stride) * height + 3) / 4);
  auto* out = reinterpret_cast<std::uint8_t*>(pixels.data());
  const std::uint8_t* in = bitmap.buffer;
  // With a negative pitch the buffer begins with the bottom row. For a pitch of -4 and 10 rows
  // this moves 36 bytes on to the top row, from which adding the pitch walks down the glyph.
  if (bitmap.pitch < 0) in -= static_cast<std::ptrdiff_t>(bitmap.pitch) * (bitmap.rows - 1);
  const std::ptrdiff_t pitch = bitmap.pitch;
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row = in + y * pitch * (bitmap.pixel_mode == FT_PIXEL_MODE_LCD_V ? 3 : 1);
    std::uint8_t* line = out + static_cast<std::ptrdiff_t>(y) * stride;
    auto* quads = reinterpret_cast<std::uint32_t*>(line);
    for (int x = 0; x < width; ++x) {
      switch (bitmap.pixel_mode) {
        case FT_PIXEL_MODE_MONO: {
          // FreeType keeps the leftmost pixel in the highest bit, the output in the lowest. Pixel
          // 10 is read from byte 1 with 0x20 and written to byte 1 as 0x04.
          if (!(row[x >> 3] & (0x80 >> (x & 7)))) break;
          if (mode == FT_RENDER_MODE_MONO) line[x >> 3] |= static_cast<std::uint8_t>(1 << (x & 7));
          else if (subpixel) quads[x] = 0xFFFFFFFFu;
          else line[x] = 0xFF;
          break;
        }
        case FT_PIXEL_MODE_GRAY:
          // The multiplication copies the coverage into all four channels: 0x80 becomes
          // 0x80808080, the same alpha for each colour.
          if (subpixel) quads[x] = row[x] * 0x01010101u;
          else line[x] = row[x];
          break;
        case FT_PIXEL_MODE_LCD: {
          const std::uint8_t* p = row + 3 * x;
          const std::uint32_t red = bgr ? p[2] : p[0], blue = bgr ? p[0] : p[2];
          // Each colour channel carries its own coverage. The alpha channel takes the middle
          // subpixel's, which is green's in both orders.
          quads[x] = (std::uint32_t{p[1]} << 24) | (red << 16) | (std::uint32_t{p[1]} << 8) | blue;
          break;
        }
        case FT_PIXEL_MODE_LCD_V: {
          // The three subpixels lie below one another, one pitch apart, which is why the row
          // pointer advances by three pitches for each output row.
          const std::uint32_t first = row[x], second = row[x + pitch], third = row[x + 2 * pitch];
          const std::uint32_t red = bgr ? third : first, blue = bgr ? first : third;
          quads[x] = (second << 24) | (red << 16) | (second << 8) | blue;
          break;
        }
        default:
          break;
      }
    }
  }
  return pixels;
}

}  // namespace

// Makes a mask that the caller owns, or returns null for a bitmap that cannot be expressed in the
// font's format, such as a colour bitmap or grey levels in a 1-bit font. Monochrome bitmaps are
// accepted in every mode, since Convert can widen them. A glyph without a mask still moves the
// pen.
pixman_image_t* LoadedFont::MaskOf(const FT_Bitmap& bitmap) const {
  const bool known = bitmap.pixel_mode == FT_PIXEL_MODE_MONO ||
                     bitmap.pixel_mode == FT_PIXEL_MODE_GRAY ||
                     (bitmap.pixel_mode == FT_PIXEL_MODE_LCD && mode == FT_RENDER_MODE_LCD) ||
                     (bitmap.pixel_mode == FT_PIXEL_MODE_LCD_V && mode == FT_RENDER_MODE_LCD_V);
  if (!known || (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY && mode == FT_RENDER_MODE_MONO)) {
    return nullptr;
  }
  int width = 0, height = 0, stride = 0;
  std::vector<std::uint32_t> pixels = Convert(bitmap, mode, bgr, width, height, stride);
  // The server keeps no picture for a glyph without an area.
  if (width == 0 || height == 0) return nullptr;
  pixman_image_t* wrapped =
      pixman_image_create_bits(mask_format, width, height, pixels.data(), stride);
  if (!wrapped) return nullptr;
  // The wrapped image only borrows the vector's memory, which ends with this function. The mask is
  // created without bits, so pixman allocates its storage, and the composite copies the pixels
  // over.
  pixman_image_t* mask = pixman_image_create_bits(mask_format, width, height, nullptr, 0);
  if (mask) {
    pixman_image_composite32(PIXMAN_OP_SRC, wrapped, nullptr, mask, 0, 0, 0, 0, 0, 0, width,
                             height);
  }
  pixman_image_unref(wrapped);
  return mask;
}

// XftFontLoadGlyphs, for outline glyphs and untransformed bitmaps.
LoadedFont::Glyph LoadedFont::Load(FT_UInt index) const {
  Glyph glyph;
  // The filter belongs to the FreeType library, not to the face, so it is set for this glyph and
  // put back to none on each way out. Otherwise one font's filter would carry over to another's
  // glyphs.
  FT_Library_SetLcdFilter(library->freetype, static_cast<FT_LcdFilter>(lcd_filter));
  FT_Error error = FT_Load_Glyph(face, index, load_flags);
  // If loading without embedded bitmaps fails, the glyph may still exist as a bitmap, so a second
  // try allows them.
  if (error && (load_flags & FT_LOAD_NO_BITMAP)) {
    error = FT_Load_Glyph(face, index, load_flags & ~FT_LOAD_NO_BITMAP);
  }
  if (error) {
    FT_Library_SetLcdFilter(library->freetype, FT_LCD_FILTER_NONE);
    return glyph;
  }
  FT_GlyphSlot slot = face->glyph;
  // Has to come before rendering, which uses the thickened outline, and before the advance is
  // read, which emboldening widens.
  if (embolden) FT_GlyphSlot_Embolden(slot);
  if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, mode) != 0) {
    FT_Library_SetLcdFilter(library->freetype, FT_LCD_FILTER_NONE);
    return glyph;
  }
  FT_Library_SetLcdFilter(library->freetype, FT_LCD_FILTER_NONE);
  // Fixed-width fonts move the pen by the font's widest advance, whatever the glyph's own is, so
  // that columns line up.
  if (spacing >= FC_MONO) {
    if (transform) {
      FT_Vector advance{face->size->metrics.max_advance, 0};
      FT_Vector_Transform(&advance, &matrix);
      glyph.advance_x = static_cast<short>(Trunc(Round(advance.x)));
      glyph.advance_y = static_cast<short>(Trunc(Round(advance.y)));
    } else {
      glyph.advance_x = static_cast<short>(max_advance_width);
    }
  } else {
    // The glyph's own advance, rounded to whole pixels. FreeType's y axis points up and the
    // target's rows run down, hence the negated y below.
    glyph.advance_x = static_cast<short>(Trunc(Round(slot->advance.x)));
    glyph.advance_y = static_cast<short>(-Trunc(Round(slot->advance.y)));
  }
  glyph.origin_x = static_cast<short>(-slot->bitmap_left);
  glyph.origin_y = static_cast<short>(slot->bitmap_top);
  glyph.mask = MaskOf(slot->bitmap);
  return glyph;
}

namespace {

// XftFontInfoFill and XftFontOpenInfo: the face at the matched size, how its glyphs are
// loaded and rendered, and the line's metrics.
std::unique_ptr<LoadedFont> Open(TextLibrary& library, const TextFont& wanted) {
  if (!library.freetype || !library.glyphs) return nullptr;
  FcPattern* match = Match(wanted);
  if (!match) return nullptr;
  auto font = std::make_unique<LoadedFont>();
  font->library = &library;
  FcChar8* file = nullptr;
  // The file name and charset read from the match are borrowed from it, so the match must live
  // until the face is open and the charset has been copied. Each return below destroys it.
  double pixel_size = 0;
  FcCharSet* charset = nullptr;
  const int id = IntegerOf(match, FC_INDEX, 0);
  double aspect = 1.0;
  FcPatternGetDouble(match, FC_ASPECT, 0, &aspect);
  if (FcPatternGetString(match, FC_FILE, 0, &file) != FcResultMatch ||
      FcPatternGetDouble(match, FC_PIXEL_SIZE, 0, &pixel_size) != FcResultMatch ||
      FT_New_Face(library.freetype, reinterpret_cast<const char*>(file), id, &font->face) != 0) {
    FcPatternDestroy(match);
    return nullptr;
  }
  FT_Face face = font->face;
  // 26.6 fixed point: 13.5 pixels become 864. The aspect stretches only the width. The zero
  // resolutions passed below mean 72 dpi to FreeType, where a point is exactly one pixel.
  const auto y_size = static_cast<FT_F26Dot6>(pixel_size * 64.0);
  const auto x_size = static_cast<FT_F26Dot6>(pixel_size * aspect * 64.0);
  // Only scalable faces are taken; a font made purely of bitmaps is refused. The face opened above
  // is released by the LoadedFont's destructor.
  if (!(face->face_flags & FT_FACE_FLAG_SCALABLE) || FT_Set_Char_Size(face, x_size, y_size, 0, 0)) {
    FcPatternDestroy(match);
    return nullptr;
  }
  font->matrix = MatrixOf(match);
  font->transform = font->matrix.xx != 0x10000 || font->matrix.xy != 0 ||
                    font->matrix.yx != 0 || font->matrix.yy != 0x10000;
  // FreeType applies this to each outline it loads from now on and to its advance, so Load
  // transforms by hand only the maximum advance, which comes from the size metrics.
  if (font->transform) FT_Set_Transform(face, &font->matrix, nullptr);
  if (FcPatternGetCharSet(match, FC_CHARSET, 0, &charset) == FcResultMatch) {
    font->charset = FcCharSetCopy(charset);
  } else {
    font->charset = FcFreeTypeCharSet(face, nullptr);
  }

  const bool antialias = BoolOf(match, FC_ANTIALIAS, true);
  const int rgba = IntegerOf(match, FC_RGBA, FC_RGBA_UNKNOWN);
  const int hint_style = IntegerOf(match, FC_HINT_STYLE, FC_HINT_FULL);
  font->lcd_filter = IntegerOf(match, FC_LCD_FILTER, FC_LCD_DEFAULT);
  font->embolden = BoolOf(match, FC_EMBOLDEN, false);
  font->spacing = IntegerOf(match, FC_SPACING, FC_PROPORTIONAL);
  const int char_width = IntegerOf(match, FC_CHAR_WIDTH, 0);
  // A width given by the pattern forces fixed spacing, and further down it replaces the face's own
  // maximum advance.
  if (char_width) font->spacing = FC_MONO;
  font->bgr = rgba == FC_RGBA_BGR || rgba == FC_RGBA_VBGR;

  FT_Int32 flags = FT_LOAD_DEFAULT | FT_LOAD_COLOR;
  // FreeType's transform does not reach embedded bitmaps, so a transformed font must use outlines.
  // Otherwise bitmaps are let in when the pattern asks for them or antialiasing is off.
  if ((!BoolOf(match, "embeddedbitmap", false) && antialias) || font->transform) {
    flags |= FT_LOAD_NO_BITMAP;
  }
  if (!BoolOf(match, FC_HINTING, true) || hint_style == FC_HINT_NONE) flags |= FT_LOAD_NO_HINTING;
  if (antialias) {
    // The flags choose how outlines are hinted, the mode further down how they are rendered, and
    // the two may differ: slight hinting on an RGB screen loads with the light target but still
    // renders as LCD.
    if (FC_HINT_NONE < hint_style && hint_style < FC_HINT_FULL) {
      flags |= FT_LOAD_TARGET_LIGHT;
    } else if (rgba == FC_RGBA_RGB || rgba == FC_RGBA_BGR) {
      flags |= FT_LOAD_TARGET_LCD;
    } else if (rgba == FC_RGBA_VRGB || rgba == FC_RGBA_VBGR) {
      flags |= FT_LOAD_TARGET_LCD_V;
    }
  } else {
    flags |= FT_LOAD_TARGET_MONO;
  }
  if (BoolOf(match, FC_AUTOHINT, false)) flags |= FT_LOAD_FORCE_AUTOHINT;
  if (!BoolOf(match, FC_GLOBAL_ADVANCE, true)) flags |= FT_LOAD_IGNORE_GLOBAL_ADVANCE_WIDTH;
  font->load_flags = flags;

  // The mode and the mask format must change together: Convert lays the pixels out by the mode,
  // and MaskOf and Draw hand them to pixman under the format. Antialiased text without a subpixel
  // order keeps the defaults, grey levels in a8.
  if (!antialias) {
    font->mode = FT_RENDER_MODE_MONO;
    font->mask_format = PIXMAN_a1;
  } else if (rgba == FC_RGBA_RGB || rgba == FC_RGBA_BGR) {
    font->mode = FT_RENDER_MODE_LCD;
    font->mask_format = PIXMAN_a8r8g8b8;
  } else if (rgba == FC_RGBA_VRGB || rgba == FC_RGBA_VBGR) {
    font->mode = FT_RENDER_MODE_LCD_V;
    font->mask_format = PIXMAN_a8r8g8b8;
  }

  const FT_Size_Metrics& metrics = face->size->metrics;
  if (font->transform) {
    FT_Vector descender{0, metrics.descender};
    FT_Vector_Transform(&descender, &font->matrix);
    font->descent = static_cast<int>(-(descender.y >> 6));
    FT_Vector ascender{0, metrics.ascender};
    FT_Vector_Transform(&ascender, &font->matrix);
    font->ascent = static_cast<int>(ascender.y >> 6);
  } else {
    // The descender is negative below the baseline and the stored descent is positive: -256 in
    // 26.6 gives 4 pixels. LineHeight relies on this when it adds the two.
    font->descent = -static_cast<int>(metrics.descender >> 6);
    font->ascent = static_cast<int>(metrics.ascender >> 6);
  }
  if (char_width) {
    font->max_advance_width = char_width;
  } else if (font->transform) {
    FT_Vector advance{metrics.max_advance, 0};
    FT_Vector_Transform(&advance, &font->matrix);
    font->max_advance_width = static_cast<int>(advance.x >> 6);
  } else {
    font->max_advance_width = static_cast<int>(metrics.max_advance >> 6);
  }
  FcPatternDestroy(match);
  return font;
}

}  // namespace

TextRenderer::TextRenderer() : library_(std::make_unique<TextLibrary>()) {}

TextRenderer::~TextRenderer() = default;

// The font stays owned by the cache; callers borrow the pointer for one call. It is null when no
// font could be opened, in which case Draw leaves the pixels alone and the measurements are 0.
LoadedFont* TextRenderer::FontFor(const TextFont& font) {
  return fonts_
      .Get(font,
           [this](const TextFont& wanted) {
             std::unique_ptr<LoadedFont> opened = Open(*library_, wanted);
             if (!opened) {
               std::fprintf(stderr, "%s: no font for \"%s\" at %d pixels\n",
                            program_invocation_short_name, wanted.face.c_str(),
                            wanted.pixel_height);
             }
             return opened;
           })
      .get();
}

// As Xvfb's RENDER draws Xft's glyphs: the glyphs added into one mask of their extent,
// the colour put through it over the pixels.
void TextRenderer::Draw(const PixelTarget& target, const TextFont& font, int x, int y,
                        std::string_view latin1_line) {
  // The pixels are handed to pixman as 32-bit words, so the start and the stride must be multiples
  // of 4 and a row must hold the full width. A target that fails this, including one with a
  // negative stride, is left untouched.
  if (latin1_line.empty() || !target.first_row || target.width <= 0 || target.height <= 0 ||
      target.stride < static_cast<std::ptrdiff_t>(target.width) * 4 || target.stride % 4 != 0 ||
      reinterpret_cast<std::uintptr_t>(target.first_row) % 4 != 0) {
    return;
  }
  LoadedFont* face = FontFor(font);
  if (!face) return;
  pixman_glyph_cache_t* cache = library_->glyphs;
  std::vector<pixman_glyph_t> placed;
  placed.reserve(latin1_line.size());
  const int left = x;
  // The caller gives the top of the cell, while glyphs are placed from the baseline: y = 20 with
  // an ascent of 12 puts it at row 32.
  const int baseline = y + face->ascent;
  int pen_x = left, pen_y = baseline;
  // Glyphs can be inserted only while the cache is frozen, and freezing keeps the entries that the
  // placed list points to from being evicted. The thaw must therefore follow the compositing, and
  // no return may come between the two.
  pixman_glyph_cache_freeze(cache);
  for (const char c : latin1_line) {
    const FT_UInt index = face->IndexOf(static_cast<unsigned char>(c));
    const LoadedFont::Glyph& glyph = face->GlyphAt(index);
    if (glyph.mask) {
      // Glyphs are told apart by font and index. Adding 1 keeps glyph 0, which stands for missing
      // characters, from having a null key.
      void* key = reinterpret_cast<void*>(static_cast<std::uintptr_t>(index) + 1);
      const void* cached = pixman_glyph_cache_lookup(cache, face, key);
      if (!cached) {
        cached = pixman_glyph_cache_insert(cache, face, key, glyph.origin_x, glyph.origin_y,
                                           glyph.mask);
      }
      if (cached) placed.push_back(pixman_glyph_t{pen_x, pen_y, cached});
    }
    // The pen moves on even when nothing was placed, so spaces and glyphs that failed to render do
    // not shift the rest differently from what Width measured.
    pen_x += glyph.advance_x;
    pen_y += glyph.advance_y;
  }
  if (!placed.empty()) {
    // Spreads 8 bits over 16: 255 * 257 = 65535 and 128 * 257 = 0x8080, so full intensity stays
    // full.
    const pixman_color_t colour{static_cast<std::uint16_t>(font.red * 257),
                                static_cast<std::uint16_t>(font.green * 257),
                                static_cast<std::uint16_t>(font.blue * 257), 0xFFFF};
    pixman_image_t* source = pixman_image_create_solid_fill(&colour);
    pixman_image_t* pixels = pixman_image_create_bits(
        PIXMAN_x8r8g8b8, target.width, target.height,
        reinterpret_cast<std::uint32_t*>(target.first_row), static_cast<int>(target.stride));
    if (source && pixels) {
      pixman_box32_t extents;
      const int count = static_cast<int>(placed.size());
      pixman_glyph_get_extents(cache, count, placed.data(), &extents);
      // The mask and target offsets are the same corner of the extent, so the pen positions serve
      // directly as target coordinates. Collecting the glyphs in one mask first means that where
      // two overlap, the colour is not blended over the pixels twice. Pixman clips to the target
      // image.
      pixman_composite_glyphs(PIXMAN_OP_OVER, source, pixels, face->mask_format,
                              extents.x1 - left, extents.y1 - baseline, extents.x1, extents.y1,
                              extents.x1, extents.y1, extents.x2 - extents.x1,
                              extents.y2 - extents.y1, cache, count, placed.data());
    }
    if (pixels) pixman_image_unref(pixels);
    if (source) pixman_image_unref(source);
  }
  pixman_glyph_cache_thaw(cache);
}

// Adds up the advances that Draw moves the pen by, without kerning. This is the pen's travel, not
// the extent of the ink: a slanted last letter may reach beyond it. Measuring renders glyphs not
// seen before, which Draw then reuses.
int TextRenderer::Width(const TextFont& font, std::string_view latin1_line) {
  LoadedFont* face = FontFor(font);
  if (!face) return 0;
  int width = 0;
  for (const char c : latin1_line) {
    width += face->GlyphAt(face->IndexOf(static_cast<unsigned char>(c))).advance_x;
  }
  return width;
}

int TextRenderer::LineHeight(const TextFont& font) {
  const LoadedFont* face = FontFor(font);
  return face ? face->ascent + face->descent : 0;
}

}  // namespace zendrel::wayland
