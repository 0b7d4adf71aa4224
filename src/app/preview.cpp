#include "app/preview.h"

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

void SetUpPreviewScene(int preview_width, int preview_height) {
  ScreenWidth = 4 * preview_width;
  ScreenHeight = 4 * preview_height;
  FitSceneToScreen();
  StartSprite();
}

void ComposePreviewFrame(Bitmap& work) {
  work.SetWidth(ScreenWidth);
  work.SetHeight(ScreenHeight);
  Draw(work, 0, 0, *ScreenBackground);
  StepSprite(false);
  StepSprite(false);
  Draw(work, SpriteX - kTileMargin, SpriteY - kTileMargin, *SpriteTile);
  HalveBitmap(work);
  HalveBitmap(work);
}

int RunPreview(const std::string& window_argument) {
  // Window ids are unsigned; the handle's bits are what count.
  const auto window =
      static_cast<platform::WindowHandle>(static_cast<std::uint32_t>(StrToInt(window_argument)));
  if (!platform::WindowExists(window)) {
    throw Exception("There is no window " + window_argument + " to draw the preview into");
  }
  while (!platform::IsWindowVisible(window)) {
    // A window that goes away before it is ever shown wants no preview.
    if (!platform::WindowExists(window)) return 0;
    Application::Instance().ProcessMessages();
    platform::Sleep(kVisibilityPoll);
  }
  platform::Box rect;
  if (!platform::GetWindowRect(window, rect)) return 0;
  const int preview_width = rect.right - rect.left + 1;
  const int preview_height = rect.bottom - rect.top + 1;

  Bitmap work;
  SetUpPreviewScene(preview_width, preview_height);
  while (platform::IsWindowVisible(window)) {
    ComposePreviewFrame(work);
    if (platform::IsWindowVisible(window)) platform::DrawBitmap(window, 0, 0, RowsOf(work));
    platform::Sleep(kFramePause);
  }
  return 0;
}

}  // namespace zendrel
