#include "saver/sprite.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "saver/foreground.h"
#include "saver/not_background.h"
#include "saver/sprite_figure.h"
#include "scene/random.h"
#include "scene/row_kernels.h"
#include "scene/scene.h"
#include "ui/canvas.h"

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

// What the drawn frames left on the screen that no later tile has covered.
NotBackground g_not_background;

void ChooseLap() {
  SpriteY = Random(ScreenHeight / 2) + ScreenHeight / 4;
  SpeedX = Random(10) + 15;
  DriftY = Random(7) - 3;
}

int ChooseFrameStep() { return Random(2) != 0 ? 1 : -1; }

// The tile columns of the occlusion: those whose mask column m satisfies 0 < m < mask
// width (column 0 never hides), from 25 to 25 + FrameWidth.
struct OcclusionColumns {
  int column_offset;  // m = column_offset + i
  int first, last;    // both included; none when first > last
};

OcclusionColumns ColumnsToOcclude() {
  const int column_offset = SpriteX - MaskLeft - kTileMargin;
  return OcclusionColumns{column_offset, std::max(kTileMargin, 1 - column_offset),
                          std::min(kTileMargin + FrameWidth, ScreenMask->Width() - 1 - column_offset)};
}

// The scene rows of the occlusion, tile rows 25 to 25 + FrameHeight, that lie in the scene.
template <class Row>
void ForEachOccludedRow(Row row) {
  for (int t = kTileMargin; t <= kTileMargin + FrameHeight; ++t) {
    const int y = SpriteY - kTileMargin + t;
    if (y >= 0 && y < ScreenHeight) row(t, y);
  }
}

// The figure of every frame, of which a blend reads no more.
SpriteFigure g_figure;
// The foreground of ScreenMask, which is all the occlusion needs of it.
ForegroundBits g_foreground;

// The current frame's columns and rows that lie in SpriteStrip and in SpriteTile, which
// FrameBitmap gives the size of.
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

// The frame's rows under the tile are asked for before the background is copied, so
// that they arrive while it is: cold, each row costs a wait of its own.
void PrefetchFrame() {
  const FramePlace frame = CurrentFrame();
  for (int r = 0; r < frame.height; ++r) {
    g_figure.PrefetchRow(*SpriteStrip, frame.frames, r, frame.left, frame.width);
  }
}

// The same for the mask's rows, which the occlusion reads last.
void PrefetchMask() {
  const OcclusionColumns columns = ColumnsToOcclude();
  if (columns.first > columns.last) return;
  ForEachOccludedRow([&columns](int, int y) {
    g_foreground.Prefetch(y, columns.column_offset + columns.first,
                          columns.column_offset + columns.last + 1);
  });
}

// The current frame is blended from its place in SpriteStrip rather than copied into
// FrameBitmap first: the copy, which nothing reads, cost a step more than the blend.
void BlendFrame() {
  const FramePlace frame = CurrentFrame();
  for (int r = 0; r < frame.height; ++r) {
    g_figure.BlendRow(*SpriteStrip, frame.frames, r, frame.left, frame.width,
                      SpriteTile->ScanLine(kTileMargin + r) + 3 * kTileMargin);
  }
}

// Puts the background back over every tile pixel of the frame (and the one-pixel
// border past it) that lies over the foreground.
void OccludeTile() {
  const OcclusionColumns columns = ColumnsToOcclude();
  if (columns.first > columns.last) return;
  const int scene_offset = SpriteX - kTileMargin;
  ForEachOccludedRow([&columns, scene_offset](int t, int y) {
    std::uint8_t* tile = SpriteTile->ScanLine(t);
    const std::uint8_t* background = ScreenBackground->ScanLine(y) + 3 * scene_offset;
    g_foreground.ForEachRun(y, columns.column_offset + columns.first,
                            columns.column_offset + columns.last + 1,
                            [&columns, tile, background](int from, int to) {
                              const int i = from - columns.column_offset;
                              std::memcpy(tile + 3 * i, background + 3 * i,
                                          3 * static_cast<std::size_t>(to - from));
                            });
  });
}

// The part of the tile that differs from the screen as it is: the frame, and whatever
// the screen shows under the tile that is not background. Every other tile pixel is
// background, as the blend changes nothing outside the frame and the foreground put
// back is background. Notes the screen as the tile leaves it.
Rect ChangedPart(const Rect& tile, const Rect& frame) {
  if (!g_not_background.SizedFor(ScreenWidth, ScreenHeight)) {
    // A scene that changed size without a new start: anything may be on that screen.
    g_not_background.Reset(ScreenWidth, ScreenHeight, true);
  }
  const Rect under = g_not_background.Within(tile);
  g_not_background.Cut(tile);
  g_not_background.Add(frame);
  const Rect part = Around(Overlap(frame, tile), under);
  return Rect{part.left - tile.left, part.top - tile.top, part.right - tile.left,
              part.bottom - tile.top};
}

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

void PrepareToCompose() {
  SpriteStrip->SetPixelFormat(PixelFormat::pf24bit);
  SpriteTile->SetPixelFormat(PixelFormat::pf24bit);
  if (!g_figure.BuiltFor(*SpriteStrip, FrameWidth)) g_figure.Build(*SpriteStrip, FrameWidth);
  if (!g_foreground.BuiltFor(*ScreenMask)) g_foreground.Build(*ScreenMask);
  PrefetchMask();
}

// Composes the part of SpriteTile given in tile coordinates; the frame lies inside it.
void ComposeTilePart(const Rect& part) {
  const int tile_x = SpriteX - kTileMargin, tile_y = SpriteY - kTileMargin;
  PrepareToCompose();
  PrefetchFrame();
  CopyRect(*SpriteTile, part, *ScreenBackground,
           Rect{tile_x + part.left, tile_y + part.top, tile_x + part.right, tile_y + part.bottom});
  BlendFrame();
  OccludeTile();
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

// The same for a part, in tile coordinates, that lies in the scene, into lent pixels:
// the part's top-left pixel is the first of them. Each row is written in one pass, the
// frame blended over the background on the way, and then the foreground put back.
void ComposeLentPart(const Rect& part, const platform::LentPixels& lent) {
  const int tile_x = SpriteX - kTileMargin, tile_y = SpriteY - kTileMargin;
  PrepareToCompose();
  const auto pixel = [&part, &lent](int column, int row) {
    return lent.first_row + (row - part.top) * lent.stride + 4 * (column - part.left);
  };
  const FramePlace frame = CurrentFrame();
  const int first = std::max(kTileMargin, part.left);
  const int last = std::max(first, std::min(kTileMargin + frame.width, part.right));
  // Cold, each row of the background, of the frame and of the lent pixels costs a wait of
  // its own. Asked for a few rows ahead, they arrive while the rows before are composed;
  // asked for all at once, they would queue behind each other.
  constexpr int kRowsAhead = 3;
  const auto prefetch = [&](int t) {
    PrefetchRow(ScreenBackground->ScanLine(tile_y + t) + 3 * (tile_x + part.left), part.Width());
    PrefetchWideRowToWrite(pixel(part.left, t), part.Width());
    const int r = t - kTileMargin;
    if (r >= 0 && r < frame.height) {
      g_figure.PrefetchRow(*SpriteStrip, frame.frames, r, frame.left, frame.width);
    }
  };
  // The foreground goes back over each row as soon as it is composed, while it is at hand.
  const OcclusionColumns columns = ColumnsToOcclude();
  const int hidden_first = std::max(columns.first, part.left);
  const int hidden_last = std::min(columns.last + 1, part.right);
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

// The part of a tile part, both in tile coordinates, that lies in the scene.
Rect InScene(const Rect& part, int tile_x, int tile_y) {
  return Overlap(part, Rect{-tile_x, -tile_y, ScreenWidth - tile_x, ScreenHeight - tile_y});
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

void StartSprite() {
  g_figure.Build(*SpriteStrip, FrameWidth);
  g_foreground.Build(*ScreenMask);
  // The saver starts on a screen that shows the background.
  g_not_background.Reset(ScreenWidth, ScreenHeight, false);
  SpriteX = -FrameWidth;
  ChooseLap();
  FrameIndex = 0;
  FrameStep = ChooseFrameStep();
}

void ComposeSpriteTile() { ComposeTilePart(Rect{0, 0, SpriteTile->Width(), SpriteTile->Height()}); }

void StepSprite(bool draw) {
  MoveSprite();
  if (!draw || !g_tile_sink) {
    ComposeSpriteTile();
    return;
  }
  // Only what the sink is given is composed: the rest of the tile is background that the
  // screen shows already, and copying it cost a tick more than anything else it does.
  const int tile_x = SpriteX - kTileMargin, tile_y = SpriteY - kTileMargin;
  const Rect part = ChangedPart(
      Rect{tile_x, tile_y, tile_x + SpriteTile->Width(), tile_y + SpriteTile->Height()},
      Rect{SpriteX, SpriteY, SpriteX + FrameBitmap->Width(), SpriteY + FrameBitmap->Height()});
  if (g_lender.lend) {
    const Rect shown = InScene(part, tile_x, tile_y);
    if (!shown.Empty()) {
      const platform::LentPixels lent =
          g_lender.lend(tile_x + shown.left, tile_y + shown.top, shown.Width(), shown.Height());
      if (lent.first_row) {
        ComposeLentPart(shown, lent);
        g_lender.show();
        return;
      }
    }
  }
  ComposeTilePart(part);
  g_tile_sink(*SpriteTile, tile_x, tile_y, part);
}

}  // namespace zendrel
