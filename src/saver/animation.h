#pragma once

#include <memory>

#include "platform/platform.h"
#include "ui/bitmap.h"
#include "ui/media_player.h"
#include "ui/timer.h"

namespace zendrel {

class Form;

// The saver's animation, as every host drives it: the full-screen window, a screen-saver
// daemon's window, the preview and the render tool start it at a size, step it, paint
// it and resize it. It owns the timer, the music and the way its tiles reach the screen,
// so that the hosts differ only in what they are.
class Animation {
 public:
  static constexpr int kTickMilliseconds = 40;

  // With a form, Timer1's ticks also play the music, whose player reports to that form's
  // window; without one the animation is silent and is stepped by its host.
  explicit Animation(Form* music_owner = nullptr);
  ~Animation();
  Animation(const Animation&) = delete;
  Animation& operator=(const Animation&) = delete;

  // The window that the tiles and the background go to; 0 for none, where the host
  // composes its own frames from SpriteTile.
  void SetTarget(platform::WindowHandle window);

  // The scene at width x height, refitted only when that is not its size already, and
  // the sprite at the start of its first lap.
  void Start(int width, int height);
  // The scene refitted to a new size; the sprite goes on from where it is.
  void Resize(int width, int height);
  // The background on the target, whole.
  void Paint();

  // The music's steps, at the host's show and hide.
  void SetUpMusic();
  void StopMusic();

  // One tick: the music looked after, the sprite stepped and its tile drawn.
  void Timer1Timer();
  void muziekNotify();

  Timer Timer1;
  // Only with a music owner.
  std::unique_ptr<MediaPlayer> muziek;

 private:
  platform::WindowHandle target_ = 0;
};

}  // namespace zendrel
