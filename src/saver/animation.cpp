/*
 * Joins a timer, optional music and the scene's sprite into one animation that draws on a window.
 * A host sets the target, calls Start and enables Timer1, which begins disabled, or calls
 * Timer1Timer itself. Each tick looks after the music first, then steps the sprite, whose tiles
 * reach the window through the sink set here.
 */
#include "saver/animation.h"

#include "saver/music.h"
#include "saver/sprite.h"
#include "scene/scene.h"
#include "ui/form.h"

namespace zendrel {

Animation::Animation(Form* music_owner) {
  Timer1.SetInterval(kTickMilliseconds);
  Timer1.SetEnabled(false);
  Timer1.OnTimer = [this] { Timer1Timer(); };
  if (music_owner != nullptr) {
    muziek = std::make_unique<MediaPlayer>(*music_owner);
    muziek->OnNotify = [this] { muziekNotify(); };
  }
}

// The sink is not a member, so without this it would outlive the animation and keep drawing on its
// window.
Animation::~Animation() { SetTileSink(nullptr); }

void Animation::SetTarget(platform::WindowHandle window) {
  target_ = window;
  if (window == 0) {
    SetTileSink(nullptr);
    return;
  }
  SetTileSink([window](const Bitmap& tile, int x, int y) {
    platform::DrawBitmap(window, x, y, RowsOf(tile));
  }, WindowLender(window));
}

void Animation::Start(int width, int height) {
  if (width != ScreenWidth || height != ScreenHeight) Resize(width, height);
  StartSprite();
}

void Animation::Resize(int width, int height) {
  ScreenWidth = width;
  ScreenHeight = height;
  FitSceneToScreen();
}

void Animation::Paint() {
  if (target_ != 0) platform::DrawBitmap(target_, 0, 0, RowsOf(*ScreenBackground));
}

void Animation::SetUpMusic() {
  if (muziek) zendrel::SetUpMusic(*muziek);
}

void Animation::StopMusic() {
  if (muziek) zendrel::StopMusic(*muziek);
}

void Animation::Timer1Timer() {
  if (muziek) CheckMusic(*muziek);
  StepSprite(true);
}

void Animation::muziekNotify() { RestartMusic(*muziek); }

}  // namespace zendrel
