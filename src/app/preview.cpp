#include "app/preview.h"

#include <algorithm>
#include <cstdint>

#include "app/run_mode.h"
#include "platform/platform.h"
#include "saver/animation.h"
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

// The scene's bitmaps are screen-sized: they stay within the screen, as those of the
// full-screen saver do, or within the preview itself when that is larger.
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

int SetUpPreviewScene(Animation& animation, int preview_width, int preview_height) {
  const int factor =
      PreviewSupersampling(preview_width, preview_height, platform::GetScreenSize());
  animation.Start(factor * preview_width, factor * preview_height);
  return factor;
}

void ComposePreviewFrame(Bitmap& work, int supersampling) {
  work.SetWidth(ScreenWidth);
  work.SetHeight(ScreenHeight);
  Draw(work, 0, 0, *ScreenBackground);
  StepSprite(false);
  StepSprite(false);
  Draw(work, SpriteX - kTileMargin, SpriteY - kTileMargin, *SpriteTile);
  for (int factor = supersampling; factor > 1; factor /= 2) HalveBitmap(work);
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
  const int preview_width = rect.right - rect.left + 1;
  const int preview_height = rect.bottom - rect.top + 1;

  Bitmap work;
  Animation animation;
  const int supersampling = SetUpPreviewScene(animation, preview_width, preview_height);
  while (platform::IsWindowVisible(window) && !platform::EndRequested()) {
    ComposePreviewFrame(work, supersampling);
    if (platform::IsWindowVisible(window)) platform::DrawBitmap(window, 0, 0, RowsOf(work));
    platform::Sleep(kFramePause);
  }
  return 0;
}

}  // namespace zendrel
