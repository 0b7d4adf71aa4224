#include "saver/sprite.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "scene/random.h"
#include "scene/raster.h"
#include "scene/row_kernels.h"
#include "scene/scene.h"

namespace zendrel {

int SpriteX = 0;
int SpriteY = 0;
int SpeedX = 0;
int DriftY = 0;
int FrameIndex = 0;
int FrameStep = 1;

namespace {

TileSink g_tile_sink;

void ChooseLap() {
  SpriteY = Random(ScreenHeight / 2) + ScreenHeight / 4;
  SpeedX = Random(10) + 15;
  DriftY = Random(7) - 3;
}

int ChooseFrameStep() { return Random(2) != 0 ? 1 : -1; }

// Puts the background back over every tile pixel of the frame (and the one-pixel
// border past it) that lies over the foreground.
void OccludeTile() {
  const int mask_width = ScreenMask->Width();
  // Tile columns whose mask column m satisfies 0 < m < mask width; column 0 never hides.
  const int column_offset = SpriteX - MaskLeft - kTileMargin;  // m = column_offset + i
  const int first = std::max(kTileMargin, 1 - column_offset);
  const int last = std::min(kTileMargin + FrameWidth, mask_width - 1 - column_offset);
  if (first > last) return;
  for (int t = kTileMargin; t <= kTileMargin + FrameHeight; ++t) {
    const int y = SpriteY - kTileMargin + t;
    if (y < 0 || y >= ScreenHeight) continue;
    std::uint8_t* tile = SpriteTile->ScanLine(t);
    const std::uint8_t* background = ScreenBackground->ScanLine(y);
    const std::uint8_t* mask = ScreenMask->ScanLine(y);
    const int scene_offset = SpriteX - kTileMargin;
    RestoreRow(tile + 3 * first, background + 3 * (scene_offset + first),
               mask + 3 * (column_offset + first), last - first + 1);
  }
}

}  // namespace

void SetTileSink(TileSink sink) { g_tile_sink = std::move(sink); }

void StartSprite() {
  SpriteX = -FrameWidth;
  ChooseLap();
  FrameIndex = 0;
  FrameStep = ChooseFrameStep();
}

void StepSprite(bool draw) {
  SpriteX += SpeedX + Random(3) - 1;
  SpriteY += DriftY + Random(7) - 3;
  FrameIndex -= FrameStep;
  if (FrameIndex == kFrameCount) FrameIndex = 0;
  if (FrameIndex == -1) FrameIndex = kFrameCount - 1;
  if (SpriteX > ScreenWidth) {
    SpriteX = -FrameWidth - Random(FrameWidth);
    ChooseLap();
    FrameStep = ChooseFrameStep();
  }

  CopyFromCanvas(*SpriteTile, SpriteX - kTileMargin, SpriteY - kTileMargin, *ScreenBackground);
  CopyFromCanvas(*FrameBitmap, FrameIndex * FrameWidth, 0, *SpriteStrip);
  BlendSprite(*FrameBitmap, kTileMargin, kTileMargin, *SpriteTile);
  OccludeTile();

  if (draw && g_tile_sink) g_tile_sink(*SpriteTile, SpriteX - kTileMargin, SpriteY - kTileMargin);
}

}  // namespace zendrel
