/*
 * Runs the animation inside a window that belongs to another program. The request is first worked
 * out from the arguments and the environment; the run then checks the host window, creates a
 * hidden form that owns the animation, and pumps messages until the application is terminated. The
 * form hooks the application's message handler to answer the host's paint, size and destroy
 * messages, and must unhook it before it goes away.
 */
#include "app/hosted.h"

#include <cstdint>
#include <cstdio>
#include <exception>

#include "saver/animation.h"
#include "scene/scene.h"
#include "ui/application.h"
#include "ui/exception.h"
#include "ui/form.h"

namespace zendrel {

namespace {

// Decimal, or hexadecimal after "0x", in 32 bits and not 0.
platform::WindowHandle ParseWindowId(const std::string& text) {
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const int base = hex ? 16 : 10;
  std::uint64_t value = 0;
  std::size_t i = hex ? 2 : 0;
  if (i == text.size()) value = UINT64_MAX;
  // Stopping once the value passes 32 bits keeps the next multiplication from wrapping the 64-bit
  // value. "0x1f" runs 1, then 1 * 16 + 15 = 31.
  for (; i < text.size() && value <= 0xFFFFFFFFu; ++i) {
    const char c = text[i];
    // 16 is a digit in neither base, so other characters fail the check below, as "a" (10) does in
    // decimal.
    int digit = 16;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit >= base) {
      value = UINT64_MAX;
      break;
    }
    value = value * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
  }
  if (value == 0 || value > 0xFFFFFFFFu) {
    throw EConvertError("'" + text + "' is not a window id");
  }
  return value;
}

// The hosted run: a hidden form of ours that owns the animation (the player's
// notifications come to a window of ours), and the host's messages.
class THostedSaver : public Form {
 public:
  THostedSaver() : animation(this) { SetCaption("Zendrel Saver"); }
  // The handler captures this, so it must not outlive the form.
  ~THostedSaver() override { Application::Instance().OnMessage = nullptr; }

  // The same steps as the saver window's show, without its input, cursor or bounds.
  void Start(platform::WindowHandle host, int width, int height) {
    host_ = host;
    try {
      animation.SetUpMusic();
    } catch (const std::exception& error) {
      // The daemon shows no box of ours: say it, and let the picture run on.
      std::fprintf(stderr, "zendrel-saver: %s\n", error.what());
    }
    animation.SetTarget(host_);
    animation.Start(width, height);
    Application::Instance().OnMessage = [this](platform::Message& message, bool& handled) {
      // Messages for other windows, or for none, stay unhandled here and take their usual way.
      if (message.window != host_ || message.window == 0) return;
      handled = true;
      HostMessage(message);
    };
    // Asked for only once the handler is in place, so that the resulting paint message reaches
    // HostMessage.
    platform::InvalidateWindow(host_);
    animation.Timer1.SetEnabled(true);
  }

  // Undoes Start. The timer is switched off before the target is cleared, so no tick is started by
  // it with the target already 0.
  void Stop() {
    animation.StopMusic();
    animation.Timer1.SetEnabled(false);
    animation.SetTarget(0);
    Application::Instance().OnMessage = nullptr;
  }

  Animation animation;

 private:
  void HostMessage(const platform::Message& message) {
    switch (message.message) {
      case platform::WM_PAINT:
        animation.Paint();
        break;
      case platform::WM_SIZE: {
        const int width = platform::LowWord(message.lparam);
        const int height = platform::HighWord(message.lparam);
        // An empty size, or the one the scene already has, needs no resize or repaint.
        if (width <= 0 || height <= 0 || (width == ScreenWidth && height == ScreenHeight)) break;
        animation.Resize(width, height);
        platform::InvalidateWindow(host_);
        break;
      }
      case platform::WM_DESTROY:
        // Ends the loop in RunHosted, which then calls Stop.
        Application::Instance().Terminate();
        break;
      default:
        break;
    }
  }

  platform::WindowHandle host_ = 0;
};

THostedSaver* HostedSaver = nullptr;

}  // namespace

std::optional<HostRequest> FindHostRequest(const std::vector<std::string>& arguments,
                                           const char* xscreensaver_window) {
  // Options are only noted in the loop and ranked after it, so their order doesn't matter: "-root
  // -window-id 5" gives window 5.
  bool root = false;
  const std::string* window_id = nullptr;
  // XScreenSaver writes its modes' options with two dashes, as "--root".
  const auto is_option = [](const std::string& argument, const char* name) {
    return argument == std::string("-") + name || argument == std::string("--") + name;
  };
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (is_option(arguments[i], "root")) root = true;
    if (is_option(arguments[i], "window-id")) {
      if (i + 1 == arguments.size()) throw EConvertError("-window-id needs a window id");
      // Steps over the ID so that it isn't read as an option itself. A later -window-id replaces
      // an earlier one, and only the last is parsed.
      window_id = &arguments[++i];
    }
  }
  if (window_id != nullptr) return HostRequest{false, ParseWindowId(*window_id)};
  // An empty variable counts as unset, which lets -root still apply.
  if (xscreensaver_window != nullptr && *xscreensaver_window != '\0') {
    return HostRequest{false, ParseWindowId(xscreensaver_window)};
  }
  if (root) return HostRequest{true, 0};
  return std::nullopt;
}

int RunHosted(platform::WindowHandle host) {
  platform::Box rect;
  // Checked before the form exists, so a missing window throws with nothing to stop.
  if (!platform::WatchForeignWindow(host) || !platform::GetWindowRect(host, rect)) {
    throw Exception("There is no window " + std::to_string(host) + " to draw into");
  }
  Application& application = Application::Instance();
  application.CreateForm(HostedSaver);
  HostedSaver->Start(host, rect.right - rect.left, rect.bottom - rect.top);
  while (!application.Terminated()) application.HandleMessage();
  HostedSaver->Stop();
  return 0;
}

}  // namespace zendrel
