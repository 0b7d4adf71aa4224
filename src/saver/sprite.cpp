#include "saver/sprite.h"

#include <algorithm>
#include <utility>

#include "scene/random.h"
#include "scene/raster.h"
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

// A mask pixel whose red byte is above this marks the foreground.
constexpr int kForegroundRed = 200;

void ChooseLap() {
  SpriteY = Random(ScreenHeight / 2) + ScreenHeight / 4;
  SpeedX = Random(10) + 15;
  DriftY = Random(7) - 3;
}

int ChooseFrameStep() { return Random(2) != 0 ? 1 : -1; }

void MoveSprite() {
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
}

// Puts the background back over every tile pixel of the frame, and the one-pixel border
// past it, that lies over the foreground. Mask column 0 is never tested.
void OccludeTile() {
  // Tile column i lies over mask column m = i + to_mask; those with 0 < m < the mask's
  // width are tested.
  const int to_mask = SpriteX - MaskLeft - kTileMargin;
  const int first = std::max(kTileMargin, 1 - to_mask);
  const int last = std::min(kTileMargin + FrameWidth, ScreenMask->Width() - 1 - to_mask);
  if (first > last) return;
  for (int t = kTileMargin; t <= kTileMargin + FrameHeight; ++t) {
    const int y = SpriteY - kTileMargin + t;
    if (y < 0 || y >= ScreenHeight) continue;
    std::uint8_t* tile = SpriteTile->ScanLine(t);
    const std::uint8_t* background = ScreenBackground->ScanLine(y);
    const std::uint8_t* mask = ScreenMask->ScanLine(y);
    for (int i = first; i <= last; ++i) {
      if (mask[3 * (i + to_mask) + 2] <= kForegroundRed) continue;
      const std::uint8_t* under = background + 3 * (SpriteX - kTileMargin + i);
      tile[3 * i] = under[0];
      tile[3 * i + 1] = under[1];
      tile[3 * i + 2] = under[2];
    }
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
  MoveSprite();
  CopyFromCanvas(*SpriteTile, SpriteX - kTileMargin, SpriteY - kTileMargin, *ScreenBackground);
  CopyFromCanvas(*FrameBitmap, FrameIndex * FrameWidth, 0, *SpriteStrip);
  BlendSprite(*FrameBitmap, kTileMargin, kTileMargin, *SpriteTile);
  OccludeTile();
  if (draw && g_tile_sink) g_tile_sink(*SpriteTile, SpriteX - kTileMargin, SpriteY - kTileMargin);
}

}  // namespace zendrel
