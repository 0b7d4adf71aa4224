#include "saver/saver_window.h"

#include <cstdint>
#include <cstdlib>

#include "dialogs/info_screen.h"
#include "dialogs/password_prompt.h"
#include "scene/random.h"
#include "scene/scene.h"
#include "ui/application.h"

namespace zendrel {

TForm1* Form1 = nullptr;
bool TestRun = false;
platform::Point StartCursorPos;

namespace {

constexpr int kMouseSlack = 5;

bool AsksToClose(const platform::Message& message) {
  switch (message.message) {
    case platform::WM_MOUSEMOVE: {
      // Signed words: a monitor left of or above the primary one has negative positions.
      const int x = platform::PointParamX(message.lparam);
      const int y = platform::PointParamY(message.lparam);
      return std::abs(x - StartCursorPos.x) > kMouseSlack ||
             std::abs(y - StartCursorPos.y) > kMouseSlack;
    }
    case platform::WM_ACTIVATE:
    case platform::WM_ACTIVATEAPP:
    case platform::WM_NCACTIVATE:
    case platform::WM_KEYDOWN:
      return true;
    default:
      return false;
  }
}

}  // namespace

TForm1::TForm1()
    : Form(BorderStyle::bsNone),
      animation(this),
      Timer1(animation.Timer1),
      muziek(*animation.muziek) {
  SetCaption("Form1");
  // Maximised from the start, so that it covers the screen even when a show fails
  // before it sets the bounds.
  const platform::ScreenSize screen = platform::GetScreenSize();
  SetBounds(0, 0, screen.width, screen.height);
  OnShow = [this] { FormShow(); };
  OnPaint = [this] { FormPaint(); };
  OnClick = [this] { FormClick(); };
  OnClose = [this](CloseAction& action) { FormClose(action); };
  // Any program can ask a window to close: for a lock that is input like a key, which
  // asks for the password and never closes by itself.
  OnCloseRequest = [this] { TryClose(*this); };
  OnHide = [this] { FormHide(); };
  OnDisplayChange = [this](int width, int height) { FormDisplayChange(width, height); };
  animation.SetTarget(Handle());
}

void TForm1::FormShow() {
  // A locking saver holds the password from its first key on; a Test run asks for none.
  if (!TestRun && platform::ReadPasswordSetting() == platform::PasswordSetting::kOn) {
    platform::GuardSecrets();
  }
  animation.SetUpMusic();
  const platform::ScreenSize screen = platform::GetScreenSize();
  SetBounds(0, 0, screen.width, screen.height);
  animation.Start(screen.width, screen.height);
  StartCursorPos = platform::GetCursorPos();
  Application::Instance().OnMessage = [this](platform::Message& message, bool& handled) {
    AppMessageHook(message, handled);
  };
  platform::ShowCursor(false);
  Timer1.SetEnabled(true);
}

void TForm1::FormPaint() { animation.Paint(); }

// The screen changed its size under the saver: it covers the new screen, its picture
// refitted, while the sprite goes on.
void TForm1::FormDisplayChange(int width, int height) {
  if (!Visible() || width <= 0 || height <= 0) return;
  SetBounds(0, 0, width, height);
  animation.Resize(width, height);
  Invalidate();
}

void TForm1::AppMessageHook(platform::Message& message, bool& handled) {
  // The cursor shape is never changed from the default here, so nothing to reset.
  handled = false;
  if (AsksToClose(message)) TryClose(*Form1);
}

void TryClose(Form& form) {
  if (TestRun) {
    TestRun = false;
    form.Close();
    return;
  }
  bool close = false;
  const platform::PasswordSetting setting = platform::ReadPasswordSetting();
  if (setting == platform::PasswordSetting::kNoKey) {
    close = true;
  } else {
    // An unreadable setting, like any failure of the question, lets the window close.
    platform::ShowCursor(true);
    // The setting may have been turned on since the show.
    if (setting == platform::PasswordSetting::kOn) platform::GuardSecrets();
    try {
      close = setting != platform::PasswordSetting::kOn || AskPassword(form);
    } catch (...) {
      close = true;
    }
    platform::ShowCursor(false);
  }
  if (close) form.Close();
}

void TForm1::FormClick() { TryClose(*this); }

void TForm1::FormClose(CloseAction&) {
  SetHeight(0);
  Hide();
  if (OnRunOver) OnRunOver();
  // A program told to end goes at once, without the info screen.
  if (Application::Instance().EndingFromOutside()) return;
  if (Random(3) != 0 || infoscreen == nullptr) return;
  // A saver that is the program ends with its close, since an idle daemon waits for it:
  // the info screen lives on apart where it can. A Test's shows over the dialog.
  if (Application::Instance().MainForm() == this && platform::ShowInfoScreenApart(RandSeed)) return;
  infoscreen->ShowModal();
}

void TForm1::FormHide() {
  animation.StopMusic();
  Application::Instance().OnMessage = nullptr;
  Timer1.SetEnabled(false);
  platform::ShowCursor(true);
}

}  // namespace zendrel
