#include "app/preview.h"

#include <algorithm>
#include <cstdint>

#include "app/run_mode.h"
#include "platform/platform.h"
#include "saver/sprite.h"
#include "scene/raster.h"
#include "scene/scene.h"
#include "ui/application.h"
#include "ui/canvas.h"
#include "ui/exception.h"
#include "ui/form.h"

namespace zendrel {

namespace {

constexpr int kFramePause = 70;
// Between two looks at a window that is not shown yet.
constexpr int kVisibilityPoll = 5;

}  // namespace

// The scene stays within the screen, as the full-screen saver's does, or within the
// preview itself when that is larger: what a pass costs grows no further.
int PreviewSupersampling(int preview_width, int preview_height, platform::ScreenSize screen) {
  const long long width_room = std::max(screen.width, preview_width);
  const long long height_room = std::max(screen.height, preview_height);
  int factor = 4;
  while (factor > 1 &&
         (factor * static_cast<long long>(preview_width) > width_room ||
          factor * static_cast<long long>(preview_height) > height_room)) {
    factor /= 2;
  }
  return factor;
}

PreviewScene::PreviewScene(int preview_width, int preview_height)
    : supersampling_(
          PreviewSupersampling(preview_width, preview_height, platform::GetScreenSize())),
      width_(preview_width),
      height_(preview_height) {
  ScreenWidth = supersampling_ * preview_width;
  ScreenHeight = supersampling_ * preview_height;
  if (HoldsWholeScene()) {
    FitSceneToScreen();
  } else {
    MaskLeft = MaskPlacementFor(ScreenWidth).left;
    SetSceneCutter([this](const Rect& tile) { return CutSceneAround(tile); });
  }
  StartSprite();
}

bool PreviewScene::HoldsWholeScene() const {
  return 3 * static_cast<std::size_t>(supersampling_ * width_) * (supersampling_ * height_) <=
         kPreviewWholeSceneBytes;
}

PreviewScene::~PreviewScene() { SetSceneCutter(nullptr); }

int PreviewScene::BandRows() const {
  const std::size_t row_bytes =
      3 * static_cast<std::size_t>(supersampling_ * width_) * supersampling_;
  return static_cast<int>(std::clamp<std::size_t>(kPreviewBandBytes / row_bytes, 1, height_));
}

// The tile's part of the scene, and of the mask the columns under it: the occlusion
// looks at no other pixels, and the tile's pixels outside the scene read as white, as
// they do from the whole.
ScenePart PreviewScene::CutSceneAround(const Rect& tile) {
  Rect part = Overlap(tile, Rect{0, 0, ScreenWidth, ScreenHeight});
  if (part.Empty()) part = Rect{};
  background_part_.SetSizeForOverwrite(part.Width(), part.Height());
  DrawBackgroundPart(background_part_, part.left, part.top);
  const int mask_width = MaskPlacementFor(ScreenWidth).width;
  const int first = std::clamp(part.left - MaskLeft, 0, mask_width);
  const int last = std::clamp(part.right - MaskLeft, first, mask_width);
  mask_part_.SetSizeForOverwrite(last - first, part.Height());
  DrawMaskPart(mask_part_, first, part.top);
  return ScenePart{&background_part_, part.left, part.top, &mask_part_, first, mask_width};
}

void PreviewScene::StepSpriteTwice() {
  StepSprite(false);
  StepSprite(false);
}

// A band's rows of the scene start at a multiple of the supersampling, so its halvings
// average the same blocks of pixels as those of the whole.
void PreviewScene::DrawPicture(int first, int last, int band_rows, const PreviewBandSink& sink) {
  for (int top = first; top < last; top += band_rows) {
    const int rows = std::min(band_rows, last - top);
    const int scene_top = supersampling_ * top;
    band_.SetSizeForOverwrite(ScreenWidth, supersampling_ * rows);
    if (HoldsWholeScene()) CopyFromCanvas(band_, 0, scene_top, *ScreenBackground);
    else DrawBackgroundPart(band_, 0, scene_top);
    Draw(band_, SpriteX - kTileMargin, SpriteY - kTileMargin - scene_top, *SpriteTile);
    for (int factor = supersampling_; factor > 1; factor /= 2) HalveBitmap(band_);
    sink(band_, top);
  }
}

platform::WindowHandle PreviewWindow(const std::string& window_argument) {
  return static_cast<platform::WindowHandle>(static_cast<std::uint32_t>(StrToInt(window_argument)));
}

int RunPreview(const std::string& window_argument) {
  const platform::WindowHandle window = PreviewWindow(window_argument);
  if (!platform::WindowExists(window)) {
    throw Exception("There is no window " + window_argument + " to draw the preview into");
  }
  while (!platform::IsWindowVisible(window)) {
    // A window that goes away before it is ever shown wants no preview.
    if (!platform::WindowExists(window) || platform::EndRequested()) return 0;
    Application::Instance().ProcessMessages();
    platform::Sleep(kVisibilityPoll);
  }
  platform::Box rect;
  if (!platform::GetWindowRect(window, rect)) return 0;

  PreviewScene scene(rect.right - rect.left + 1, rect.bottom - rect.top + 1);
  const int band_rows = scene.BandRows();
  while (platform::IsWindowVisible(window) && !platform::EndRequested()) {
    scene.StepSpriteTwice();
    if (platform::IsWindowVisible(window)) {
      scene.DrawPicture(0, scene.Height(), band_rows, [window](const Bitmap& band, int y) {
        platform::DrawBitmap(window, 0, y, RowsOf(band));
      });
    }
    platform::Sleep(kFramePause);
  }
  return 0;
}

}  // namespace zendrel
