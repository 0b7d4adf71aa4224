#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "platform/platform.h"
#include "saver/sprite.h"
#include "ui/bitmap.h"

namespace zendrel {

// Draws the antialiased animation into the preview window that the argument names,
// until that window is hidden or gone. Returns the exit code.
int RunPreview(const std::string& window_argument);

// The window that the argument names: StrToInt's 32 bits, as window ids are unsigned.
// Throws EConvertError when the argument is not an integer.
platform::WindowHandle PreviewWindow(const std::string& window_argument);

// How many times the preview's size the scene is drawn at before it is halved down:
// 4, or 2 or 1 where 4 times the preview would be wider or higher than the screen.
// A preview larger than the screen gets 1, a scene of its own size.
int PreviewSupersampling(int preview_width, int preview_height, platform::ScreenSize screen);

// The most bytes of scene rows that a band of the picture holds, unless one row of the
// preview takes more.
constexpr std::size_t kPreviewBandBytes = std::size_t{4} << 20;
// The largest scene, in bytes of its background, that the preview keeps whole, as the
// saver keeps its own: a scene drawn anew from the picture and the mask at every pass
// costs more than one copied, and one of this size holds little.
constexpr std::size_t kPreviewWholeSceneBytes = std::size_t{16} << 20;

// Where the picture goes: a band of its rows at the preview's size, with the row of the
// picture that the band's first row is.
using PreviewBandSink = std::function<void(const Bitmap& band, int y)>;

// The preview's scene, of which nothing grows with the window: the scene numbers at the
// preview's size times the supersampling on the current screen, and the picture drawn in
// bands. A scene larger than kPreviewWholeSceneBytes is never held whole: the parts of
// the background and the mask under each tile are cut when the tile is composed. Needs
// the scene loaded; the sprite starts with it.
class PreviewScene {
 public:
  PreviewScene(int preview_width, int preview_height);
  ~PreviewScene();
  PreviewScene(const PreviewScene&) = delete;
  PreviewScene& operator=(const PreviewScene&) = delete;

  int Supersampling() const { return supersampling_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  // Whether ScreenBackground and ScreenMask hold the scene whole, as for the saver: only
  // one of no more than kPreviewWholeSceneBytes.
  bool HoldsWholeScene() const;
  // The preview rows of a band: as many as kPreviewBandBytes of scene rows hold, at
  // least one.
  int BandRows() const;

  // A pass's sprite: StepSprite twice, without drawing; the tile composed for the second.
  void StepSpriteTwice();
  // Rows [first, last) of the picture at the preview's size: the scene with the tile
  // over it, halved down. Each band of at most band_rows rows comes out exactly as those
  // rows of the whole would; bands go to the sink from the top.
  void DrawPicture(int first, int last, int band_rows, const PreviewBandSink& sink);

  // The part of the scene that a tile at that rectangle is composed from, as the sprite's
  // cutter: what it gives holds until the next cut.
  ScenePart CutSceneAround(const Rect& tile);

 private:
  int supersampling_;
  int width_, height_;
  Bitmap background_part_, mask_part_, band_;
};

}  // namespace zendrel
