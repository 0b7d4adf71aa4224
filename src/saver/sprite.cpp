#include "saver/sprite.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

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

// Columns [left, right) of one scene row; none when left >= right.
struct Span {
  int left = 0, right = 0;
  bool Empty() const { return left >= right; }
};

// The columns of a scene row where the screen may differ from the background, as a few
// spans in order. More would be joined with their nearest neighbour, which only means
// that more of a later tile is drawn.
class RowSpans {
 public:
  void Clear() { count_ = 0; }
  void Set(Span span) {
    count_ = 0;
    Add(span);
  }
  // The columns of the spans within [left, right), joined.
  Span Within(int left, int right) const;
  // Takes [left, right) out, as a tile covers it.
  void Cut(int left, int right);
  void Add(Span span);

 private:
  void JoinNearestIfTooMany();

  static constexpr int kMost = 4;
  Span spans_[kMost + 1];
  int count_ = 0;
};

// For each scene row, what the drawn frames left there that no later tile has covered.
// The next tile covers most of a frame; the last frame of a lap stays until tiles of a
// later lap pass over it.
std::vector<RowSpans> g_not_background;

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

// The frame's rows and the mask's under the tile are asked for before the background
// is copied, so that they arrive while it is: cold, each row costs a wait of its own.
void PrefetchFrameAndMask() {
  for (int r = 0; r < std::min(FrameBitmap->Height(), SpriteStrip->Height()); ++r) {
    PrefetchRow(SpriteStrip->ScanLine(r) + 3 * FrameIndex * FrameWidth,
                std::min(FrameBitmap->Width(), SpriteStrip->Width() - FrameIndex * FrameWidth));
  }
  const OcclusionColumns columns = ColumnsToOcclude();
  if (columns.first > columns.last) return;
  ForEachOccludedRow([&columns](int, int y) {
    PrefetchRow(ScreenMask->ScanLine(y) + 3 * (columns.column_offset + columns.first),
                columns.last - columns.first + 1);
  });
}

// Puts the background back over every tile pixel of the frame (and the one-pixel
// border past it) that lies over the foreground.
void OccludeTile() {
  const OcclusionColumns columns = ColumnsToOcclude();
  if (columns.first > columns.last) return;
  const int scene_offset = SpriteX - kTileMargin;
  ForEachOccludedRow([&columns, scene_offset](int t, int y) {
    RestoreRow(SpriteTile->ScanLine(t) + 3 * columns.first,
               ScreenBackground->ScanLine(y) + 3 * (scene_offset + columns.first),
               ScreenMask->ScanLine(y) + 3 * (columns.column_offset + columns.first),
               columns.last - columns.first + 1);
  });
}

Span Within(Span span, int left, int right) {
  return Span{std::max(span.left, left), std::min(span.right, right)};
}

Span Joined(Span a, Span b) {
  if (a.Empty()) return b;
  if (b.Empty()) return a;
  return Span{std::min(a.left, b.left), std::max(a.right, b.right)};
}

Span RowSpans::Within(int left, int right) const {
  Span joined;
  for (int i = 0; i < count_; ++i) joined = Joined(joined, zendrel::Within(spans_[i], left, right));
  return joined;
}

void RowSpans::Cut(int left, int right) {
  // The spans stay in order and apart; only one that sticks out on both sides splits.
  int kept = 0;
  for (int i = 0; i < count_; ++i) {
    const Span span = spans_[i];
    const Span before = zendrel::Within(span, span.left, left);
    const Span after = zendrel::Within(span, right, span.right);
    if (!before.Empty() && !after.Empty()) {
      std::copy_backward(spans_ + i + 1, spans_ + count_, spans_ + count_ + 1);
      spans_[kept++] = before;
      spans_[kept++] = after;
      count_ += 1;
      i += 1;
    } else if (!before.Empty()) {
      spans_[kept++] = before;
    } else if (!after.Empty()) {
      spans_[kept++] = after;
    }
  }
  count_ = kept;
  JoinNearestIfTooMany();
}

void RowSpans::Add(Span span) {
  if (span.Empty()) return;
  // In order, each one joined with those it touches.
  int at = 0;
  while (at < count_ && spans_[at].right < span.left) ++at;
  int past = at;
  while (past < count_ && spans_[past].left <= span.right) {
    span = Joined(span, spans_[past]);
    ++past;
  }
  std::copy(spans_ + past, spans_ + count_, spans_ + at + 1);
  count_ -= past - at - 1;
  spans_[at] = span;
  JoinNearestIfTooMany();
}

void RowSpans::JoinNearestIfTooMany() {
  if (count_ <= kMost) return;
  int nearest = 0;
  for (int i = 1; i + 1 < count_; ++i) {
    if (spans_[i + 1].left - spans_[i].right < spans_[nearest + 1].left - spans_[nearest].right) {
      nearest = i;
    }
  }
  spans_[nearest] = Joined(spans_[nearest], spans_[nearest + 1]);
  std::copy(spans_ + nearest + 2, spans_ + count_, spans_ + nearest + 1);
  --count_;
}

// The part of the tile that differs from the screen as it is: the frame, and whatever
// the screen shows under the tile that is not background. Every other tile pixel is
// background, as the blend changes nothing outside the frame and the foreground put
// back is background. Notes the screen as the tile leaves it.
Rect ChangedPart(const Rect& tile, const Rect& frame) {
  const int width = ScreenWidth, height = ScreenHeight;
  if (g_not_background.size() != static_cast<std::size_t>(std::max(height, 0))) {
    // A scene that changed size without a new start: anything may be on that screen.
    g_not_background.assign(static_cast<std::size_t>(std::max(height, 0)), RowSpans{});
    for (RowSpans& row : g_not_background) row.Set(Span{0, width});
  }
  Span columns = Within(Span{frame.left, frame.right}, tile.left, tile.right);
  int top = frame.top, bottom = frame.bottom;
  const int first = std::max(tile.top, 0), last = std::min(tile.bottom, height);
  for (int y = first; y < last; ++y) {
    RowSpans& row = g_not_background[static_cast<std::size_t>(y)];
    const Span under = row.Within(tile.left, tile.right);
    if (!under.Empty()) {
      columns = Joined(columns, under);
      top = std::min(top, y);
      bottom = std::max(bottom, y + 1);
    }
    row.Cut(tile.left, tile.right);
    if (y >= frame.top && y < frame.bottom) row.Add(Within(Span{frame.left, frame.right}, 0, width));
  }
  return Rect{columns.left - tile.left, std::max(top, tile.top) - tile.top,
              columns.right - tile.left, std::min(bottom, tile.bottom) - tile.top};
}

}  // namespace

void SetTileSink(TileSink sink) { g_tile_sink = std::move(sink); }

void StartSprite() {
  // The saver starts on a screen that shows the background.
  g_not_background.assign(static_cast<std::size_t>(std::max(ScreenHeight, 0)), RowSpans{});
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

  PrefetchFrameAndMask();
  CopyFromCanvas(*SpriteTile, SpriteX - kTileMargin, SpriteY - kTileMargin, *ScreenBackground);
  // The current frame is blended from its place in SpriteStrip rather than copied into
  // FrameBitmap first: the copy, which nothing reads, cost a step more than the blend.
  // FrameBitmap still gives the frame's size.
  const Rect frame{FrameIndex * FrameWidth, 0, FrameIndex * FrameWidth + FrameBitmap->Width(),
                   FrameBitmap->Height()};
  BlendSpritePart(*SpriteStrip, frame, kTileMargin, kTileMargin, *SpriteTile);
  OccludeTile();

  if (draw && g_tile_sink) {
    const int tile_x = SpriteX - kTileMargin, tile_y = SpriteY - kTileMargin;
    const Rect tile{tile_x, tile_y, tile_x + SpriteTile->Width(), tile_y + SpriteTile->Height()};
    const Rect frame{SpriteX, SpriteY, SpriteX + FrameBitmap->Width(), SpriteY + FrameBitmap->Height()};
    g_tile_sink(*SpriteTile, tile_x, tile_y, ChangedPart(tile, frame));
  }
}

}  // namespace zendrel
