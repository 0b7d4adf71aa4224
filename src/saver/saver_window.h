#pragma once

#include <functional>

#include "platform/platform.h"
#include "saver/animation.h"
#include "ui/form.h"
#include "ui/media_player.h"
#include "ui/timer.h"

namespace zendrel {

// The full-screen saver window.
class TForm1 : public Form {
 public:
  TForm1();

  void FormShow();
  void FormPaint();
  void FormClick();
  void FormClose(CloseAction& action);
  void FormHide();
  void FormDisplayChange(int width, int height);
  void AppMessageHook(platform::Message& message, bool& handled);

  // Run once a close has hidden the window, before any info screen.
  std::function<void()> OnRunOver;

  // Its tick, Timer1Timer, and its music's muziekNotify are the animation's.
  Animation animation;
  Timer& Timer1;
  MediaPlayer& muziek;
};

extern TForm1* Form1;
// Set by the configuration dialog's Test: the run then closes without a password.
extern bool TestRun;
// Where the saver window was when it showed; a mouse more than 5 pixels away closes it.
extern platform::Point StartCursorPos;

// Closes the saver window, first asking for the password when one is required.
void TryClose(Form& form);

}  // namespace zendrel
