#include "saver/sprite.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "saver/foreground.h"
#include "saver/sprite_figure.h"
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
PixelLender g_lender;
SceneCutter g_scene_cutter;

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

// The tile columns of the occlusion: those whose mask column m satisfies 0 < m < mask
// width (column 0 never hides), from 25 to 25 + FrameWidth.
struct OcclusionColumns {
  int column_offset;  // m = column_offset + i
  int first, last;    // both included; none when first > last
};

OcclusionColumns ColumnsToOcclude(int mask_width) {
  const int column_offset = SpriteX - MaskLeft - kTileMargin;
  return OcclusionColumns{column_offset, std::max(kTileMargin, 1 - column_offset),
                          std::min(kTileMargin + FrameWidth, mask_width - 1 - column_offset)};
}

// Puts the background back over every tile pixel of the frame, and the one-pixel border
// past it, that lies over the foreground.
void OccludeTile(const ScenePart& scene) {
  const OcclusionColumns columns = ColumnsToOcclude(scene.mask_width);
  if (columns.first > columns.last) return;
  for (int t = kTileMargin; t <= kTileMargin + FrameHeight; ++t) {
    const int y = SpriteY - kTileMargin + t;
    if (y < 0 || y >= ScreenHeight) continue;
    std::uint8_t* tile = SpriteTile->ScanLine(t);
    const std::uint8_t* background = scene.background->ScanLine(y - scene.top);
    const std::uint8_t* mask = scene.mask->ScanLine(y - scene.top);
    for (int i = columns.first; i <= columns.last; ++i) {
      if (mask[3 * (columns.column_offset + i - scene.mask_column) + 2] <= kForegroundRed) continue;
      const std::uint8_t* under = background + 3 * (SpriteX - kTileMargin + i - scene.left);
      tile[3 * i] = under[0];
      tile[3 * i + 1] = under[1];
      tile[3 * i + 2] = under[2];
    }
  }
}

// Where the screen takes 32-bit pixels, a tick composes the tile straight into pixels
// that the screen lends, in one pass a row: only the figure of each frame is blended (its
// ground only darkens), the foreground is read as bits, and rows are asked for ahead.
// Side by side with the plain tile and its conversion, this saves about a fifth of a
// percent of a core at 1920 x 1080; the plain tile stays the reference it is held to.

// The figure of every frame, of which a blend reads no more.
SpriteFigure g_figure;
// The foreground of ScreenMask, which is all the occlusion needs of it.
ForegroundBits g_foreground;

// The current frame's columns and rows that lie in SpriteStrip and in SpriteTile.
struct FramePlace {
  int left, width, height;
  SpriteFigure::Frames frames;  // of g_figure that the columns cross
};

FramePlace CurrentFrame() {
  const int left = FrameIndex * FrameWidth;
  const int width =
      std::min({FrameBitmap->Width(), SpriteStrip->Width() - left, SpriteTile->Width() - kTileMargin});
  return FramePlace{
      left, width,
      std::min({FrameBitmap->Height(), SpriteStrip->Height(), SpriteTile->Height() - kTileMargin}),
      g_figure.FramesOf(left, left + width)};
}

// The runs of tile row t of a part, in its columns from part.left: the background, then
// over the frame's columns [first, last) its ground and its figure blended.
int FrameRowRuns(int t, const Rect& part, const FramePlace& frame, int first, int last,
                 RowRun* runs) {
  const int r = t - kTileMargin;
  if (r < 0 || r >= frame.height || first == last) {
    runs[0] = RowRun{part.Width(), RowSource::kUnder};
    return 1;
  }
  // Strip column x lies in tile column x - frame.left + kTileMargin.
  const int to_tile = kTileMargin - frame.left;
  const Span figure = g_figure.Figure(frame.frames, r, first - to_tile, last - to_tile);
  const int figure_left = figure.Empty() ? last : figure.left + to_tile;
  const int figure_right = figure.Empty() ? last : figure.right + to_tile;
  runs[0] = RowRun{first - part.left, RowSource::kUnder};
  runs[1] = RowRun{figure_left - part.left, RowSource::kGround};
  runs[2] = RowRun{figure_right - part.left, RowSource::kSprite,
                   SpriteStrip->ScanLine(r) + 3 * (figure_left - to_tile)};
  runs[3] = RowRun{last - part.left, RowSource::kGround};
  runs[4] = RowRun{part.Width(), RowSource::kUnder};
  return 5;
}

// The part of the tile, in tile coordinates, that lies in the scene, into lent pixels:
// the part's top-left pixel is the first of them. Each row is written in one pass, the
// frame blended over the background on the way, and then the foreground put back.
void ComposeLentPart(const Rect& part, const platform::LentPixels& lent) {
  const int tile_x = SpriteX - kTileMargin, tile_y = SpriteY - kTileMargin;
  SpriteStrip->SetPixelFormat(PixelFormat::pf24bit);
  if (!g_figure.BuiltFor(*SpriteStrip, FrameWidth)) g_figure.Build(*SpriteStrip, FrameWidth);
  if (!g_foreground.BuiltFor(*ScreenMask)) g_foreground.Build(*ScreenMask);
  const auto pixel = [&part, &lent](int column, int row) {
    return lent.first_row + (row - part.top) * lent.stride + 4 * (column - part.left);
  };
  const FramePlace frame = CurrentFrame();
  const int first = std::max(kTileMargin, part.left);
  const int last = std::max(first, std::min(kTileMargin + frame.width, part.right));
  const OcclusionColumns columns = ColumnsToOcclude(ScreenMask->Width());
  const int hidden_first = std::max(columns.first, part.left);
  const int hidden_last = std::min(columns.last + 1, part.right);
  // Cold, each row of the background, of the frame, of the mask and of the lent pixels
  // costs a wait of its own. Asked for a few rows ahead, they arrive while the rows
  // before are composed; asked for all at once, they would queue behind each other.
  constexpr int kRowsAhead = 3;
  const auto prefetch = [&](int t) {
    PrefetchRow(ScreenBackground->ScanLine(tile_y + t) + 3 * (tile_x + part.left), part.Width());
    PrefetchWideRowToWrite(pixel(part.left, t), part.Width());
    const int r = t - kTileMargin;
    if (r >= 0 && r < frame.height) {
      g_figure.PrefetchRow(*SpriteStrip, frame.frames, r, frame.left, frame.width);
    }
    if (hidden_first < hidden_last) {
      g_foreground.Prefetch(tile_y + t, columns.column_offset + hidden_first,
                            columns.column_offset + hidden_last);
    }
  };
  // The foreground goes back over each row as soon as it is composed, while it is at hand.
  const auto occlude = [&](int t, const std::uint8_t* under) {
    if (hidden_first >= hidden_last || t < kTileMargin || t > kTileMargin + FrameHeight) return;
    g_foreground.ForEachRun(tile_y + t, columns.column_offset + hidden_first,
                            columns.column_offset + hidden_last, [&](int from, int to) {
                              const int i = from - columns.column_offset;
                              const RowRun hidden{to - from, RowSource::kUnder};
                              ComposeRow32(under + 3 * i, pixel(i, t), to - from, &hidden, 1,
                                           lent.fourth);
                            });
  };
  for (int t = part.top; t < std::min(part.top + kRowsAhead, part.bottom); ++t) prefetch(t);
  for (int t = part.top; t < part.bottom; ++t) {
    if (t + kRowsAhead < part.bottom) prefetch(t + kRowsAhead);
    const std::uint8_t* under = ScreenBackground->ScanLine(tile_y + t) + 3 * tile_x;
    RowRun runs[5];
    const int run_count = FrameRowRuns(t, part, frame, first, last, runs);
    ComposeRow32(under + 3 * part.left, pixel(part.left, t), part.Width(), runs, run_count,
                 lent.fourth);
    occlude(t, under);
  }
}

// True when the tile went to the screen through lent pixels.
bool DrawThroughLentPixels() {
  const int tile_x = SpriteX - kTileMargin, tile_y = SpriteY - kTileMargin;
  const Rect shown = Overlap(Rect{0, 0, SpriteTile->Width(), SpriteTile->Height()},
                             Rect{-tile_x, -tile_y, ScreenWidth - tile_x, ScreenHeight - tile_y});
  if (shown.Empty()) return false;
  const platform::LentPixels lent =
      g_lender.lend(tile_x + shown.left, tile_y + shown.top, shown.Width(), shown.Height());
  if (!lent.first_row) return false;
  ComposeLentPart(shown, lent);
  g_lender.show();
  return true;
}

}  // namespace

void SetTileSink(TileSink sink, PixelLender lender) {
  g_tile_sink = std::move(sink);
  g_lender = std::move(lender);
}

PixelLender WindowLender(platform::WindowHandle window) {
  return PixelLender{[window](int x, int y, int width, int height) {
                       return platform::LendPixels(window, x, y, width, height);
                     },
                     [window] { platform::ShowLentPixels(window); }};
}

void SetSceneCutter(SceneCutter cutter) { g_scene_cutter = std::move(cutter); }

void StartSprite() {
  SpriteX = -FrameWidth;
  ChooseLap();
  FrameIndex = 0;
  FrameStep = ChooseFrameStep();
}

void ComposeSpriteTile() {
  const int tile_x = SpriteX - kTileMargin, tile_y = SpriteY - kTileMargin;
  const Rect tile{tile_x, tile_y, tile_x + SpriteTile->Width(), tile_y + SpriteTile->Height()};
  const ScenePart scene = g_scene_cutter ? g_scene_cutter(tile)
                                         : ScenePart{ScreenBackground.get(), 0, 0, ScreenMask.get(),
                                                     0, ScreenMask->Width()};
  CopyFromCanvas(*SpriteTile, tile_x - scene.left, tile_y - scene.top, *scene.background);
  CopyFromCanvas(*FrameBitmap, FrameIndex * FrameWidth, 0, *SpriteStrip);
  BlendSprite(*FrameBitmap, kTileMargin, kTileMargin, *SpriteTile);
  OccludeTile(scene);
}

void StepSprite(bool draw) {
  MoveSprite();
  if (draw && g_lender.lend && DrawThroughLentPixels()) return;
  ComposeSpriteTile();
  if (draw && g_tile_sink) g_tile_sink(*SpriteTile, SpriteX - kTileMargin, SpriteY - kTileMargin);
}

}  // namespace zendrel
