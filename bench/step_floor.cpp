/*
 * Records where the sprite goes, then replays the bare memory copies of such a step as a lower
 * bound for its cost. The copies write into the sprite's own tile and frame bitmaps, so the scene
 * and sprite must be set up first.
 */
#include "step_floor.h"

#include <algorithm>
#include <cstring>

#include "saver/sprite.h"
#include "scene/scene.h"

namespace zendrel::bench {

std::vector<Place> RecordPath(int steps) {
  std::vector<Place> path;
  Rect changed;
  // The sink refers to a local, so it has to be removed before returning.
  SetTileSink([&changed](const Bitmap&, int, int, const Rect& part) { changed = part; });
  StartSprite();
  for (int i = 0; i < steps; ++i) {
    StepSprite(true);
    path.push_back({SpriteX - kTileMargin, SpriteY - kTileMargin, FrameIndex, changed});
  }
  SetTileSink(nullptr);
  return path;
}

void CopyStepBytes(const Place& at, const Rect& part) {
  // Clips to the screen: with at.x = -10, part columns 0 to 50 become screen columns 0 to 40,
  // which start at tile column 10.
  const int left = std::max(at.x + part.left, 0), right = std::min(at.x + part.right, ScreenWidth);
  if (left < right) {
    for (int row = std::max(at.y + part.top, 0); row < std::min(at.y + part.bottom, ScreenHeight);
         ++row) {
      std::memcpy(SpriteTile->ScanLine(row - at.y) + 3 * (left - at.x),
                  ScreenBackground->ScanLine(row) + 3 * left, 3 * static_cast<std::size_t>(right - left));
    }
  }
  CopyFrameBytes(at);
}

void CopyFrameBytes(const Place& at) {
  for (int row = 0; row < FrameHeight; ++row) {
    std::memcpy(FrameBitmap->ScanLine(row), SpriteStrip->ScanLine(row) + 3 * FrameWidth * at.frame,
                3 * static_cast<std::size_t>(FrameWidth));
  }
}

}  // namespace zendrel::bench
