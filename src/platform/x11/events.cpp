#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/display_driver.h"
#include "platform/input_rules.h"
#include "platform/platform.h"
#include "platform/x11/keys.h"
#include "platform/x11/x11_state.h"

namespace zendrel {

namespace {

using platform::Message;

platform::MouseState MouseStateOf(unsigned state) {
  return {(state & Button1Mask) != 0, (state & Button3Mask) != 0, (state & Button2Mask) != 0,
          (state & ShiftMask) != 0, (state & ControlMask) != 0};
}

std::uintptr_t MouseKeys(unsigned state) { return platform::MouseKeys(MouseStateOf(state)); }

unsigned ButtonMask(unsigned button) {
  switch (button) {
    case Button1:
      return Button1Mask;
    case Button2:
      return Button2Mask;
    case Button3:
      return Button3Mask;
    default:
      return 0;
  }
}

bool TranslateKey(const XKeyEvent& key, Message& message) {
  XKeyEvent copy = key;  // XLookupKeysym takes a non-const event
  const std::uintptr_t code =
      platform::VirtualKeyForKeysym(static_cast<std::uint32_t>(XLookupKeysym(&copy, 0)));
  explicit_bzero(&copy, sizeof copy);
  message = platform::KeyMessage(message.window, code, (key.state & Mod1Mask) != 0,
                                 key.type == KeyPress);
  return true;
}

bool TranslatePress(const XButtonEvent& press, Message& message) {
  if (press.button == Button4 || press.button == Button5) {
    const auto delta =
        static_cast<std::uint16_t>(press.button == Button4 ? platform::kWheelDelta
                                                            : -platform::kWheelDelta);
    message.message = platform::WM_MOUSEWHEEL;
    message.wparam = (static_cast<std::uintptr_t>(delta) << 16) | MouseKeys(press.state);
    // The wheel's position is on the screen, unlike the other mouse messages'.
    const x11::MonitorLayout& monitors = x11::State().x.monitors;
    message.lparam = platform::MakePointParam(monitors.SystemX(press.x_root),
                                              monitors.SystemY(press.y_root));
    return true;
  }
  switch (press.button) {
    case Button1:
      message.message = x11::State().clicks.IsDoubleClick(message.window,
                                                          static_cast<std::uint32_t>(press.time),
                                                          press.x, press.y)
                            ? platform::WM_LBUTTONDBLCLK
                            : platform::WM_LBUTTONDOWN;
      break;
    case Button2:
      message.message = platform::WM_MBUTTONDOWN;
      break;
    case Button3:
      message.message = platform::WM_RBUTTONDOWN;
      break;
    default:
      return false;
  }
  if (press.button != Button1) x11::State().clicks.Forget();
  message.wparam = MouseKeys(press.state | ButtonMask(press.button));
  message.lparam = platform::MakePointParam(press.x, press.y);
  return true;
}

bool TranslateRelease(const XButtonEvent& release, Message& message) {
  switch (release.button) {
    case Button1:
      message.message = platform::WM_LBUTTONUP;
      break;
    case Button2:
      message.message = platform::WM_MBUTTONUP;
      break;
    case Button3:
      message.message = platform::WM_RBUTTONUP;
      break;
    default:
      return false;  // the wheel's releases
  }
  message.wparam = MouseKeys(release.state & ~ButtonMask(release.button));
  message.lparam = platform::MakePointParam(release.x, release.y);
  return true;
}

// X gives a move onto another X screen at 0, 0 of our window, which could look like no
// move at all: it is put past our screen's right edge instead, where a server lays the
// screens beyond ours unless told otherwise.
void MovePosition(const XMotionEvent& motion, const x11::OwnWindow& own, int& x, int& y) {
  x = motion.x;
  y = motion.y;
  if (motion.same_screen) return;
  const x11::Connection& connection = x11::State().x;
  x = DisplayWidth(connection.display, connection.screen) - own.left + motion.x_root;
  y = motion.y_root - own.top;
}

// Input that another client sent (XSendEvent) is no one's at the keyboard or the mouse.
bool IsSentInput(const XEvent& event) {
  switch (event.type) {
    case KeyPress:
    case KeyRelease:
    case ButtonPress:
    case ButtonRelease:
    case MotionNotify:
      return event.xany.send_event != False;
    default:
      return false;
  }
}

// Focus and activation changes never become messages: Windows sends those rather than
// queueing them, and a saver that took them as input would close on its own showing.
bool Translate(XEvent& event, Message& message) {
  if (IsSentInput(event)) return false;
  if (event.type == MappingNotify) {
    XRefreshKeyboardMapping(&event.xmapping);
    return false;
  }
  const x11::Connection& x = x11::State().x;
  if (x.shm && event.type == x.shm_completion) {
    x11::NoteShmCompletion(event);
    return false;
  }
  if (x.screen_change != 0 && event.type == x.screen_change) {
    x11::NoteScreenChange(event);
    // As Windows tells every top-level window.
    x11::ForEachOwnWindow([](platform::WindowHandle window) {
      const platform::ScreenSize screen = x11::GetScreenSize();
      platform::QueueMessage(Message{window, platform::WM_DISPLAYCHANGE, 0,
                           platform::MakePointParam(screen.width, screen.height)});
    });
    return false;
  }
  if (x11::IsWatchedWindow(event.xany.window)) return x11::TranslateWatchedEvent(event, message);
  if (event.xany.window == x.root) {
    x11::NoteForeignStacking(event);
    return false;
  }
  if (x11::KeepCoverUp(event)) return false;
  if (x11::IsCover(event.xany.window) && !x11::RouteCoverEvent(event)) return false;
  if (x11::KeepOwnWindowUp(event)) return false;
  const platform::WindowHandle window = x11::HandleOf(event.xany.window);
  x11::OwnWindow* own = x11::FindOwnWindow(window);
  if (!own) return false;
  message = Message{window, 0, 0, 0};
  switch (event.type) {
    case Expose:
      if (event.xexpose.count == 0) platform::QueuePaint(window);
      return false;
    case KeyPress:
    case KeyRelease:
      return TranslateKey(event.xkey, message);
    case ButtonPress:
      return TranslatePress(event.xbutton, message);
    case ButtonRelease:
      return TranslateRelease(event.xbutton, message);
    case MotionNotify: {
      int x = 0, y = 0;
      MovePosition(event.xmotion, *own, x, y);
      message.message = platform::WM_MOUSEMOVE;
      message.wparam = MouseKeys(event.xmotion.state);
      message.lparam = platform::MakePointParam(x, y);
      return true;
    }
    case ConfigureNotify:
      own->width = event.xconfigure.width;
      own->height = event.xconfigure.height;
      return false;
    case ClientMessage:
      if (event.xclient.message_type != x.wm_protocols || event.xclient.format != 32 ||
          static_cast<Atom>(event.xclient.data.l[0]) != x.wm_delete_window) {
        return false;
      }
      message.message = platform::WM_CLOSE;
      return true;
    default:
      return false;
  }
}

}  // namespace

void x11::DropMessages(Window window) {
  platform::DropQueuedMessages(window);
  if (State().clicks.window() == window) State().clicks.Forget();
}

namespace {

void TranslateAndEnqueue(XEvent& event) {
  Message message;
  if (!Translate(event, message)) return;
  platform::QueueMessage(message);
  // A key that types brings WM_CHAR after its WM_KEYDOWN, as TranslateMessage adds it.
  linux_os::Typed typed;
  if (message.message == platform::WM_KEYDOWN) x11::TextOf(event.xkey, typed);
  for (std::size_t i = 0; i < typed.count; ++i) {
    platform::QueueMessage(
        Message{message.window, platform::WM_CHAR, typed.characters[i], message.lparam});
  }
  explicit_bzero(&typed, sizeof typed);
  explicit_bzero(&message, sizeof message);
}

// XPending sends what we asked for and reads what has arrived, also what a round trip
// left in Xlib's queue, where no wait on the connection would see it. Translating an
// event can make requests, and a round trip among them can bring more. Our copy of a
// key's event is wiped: the key may be part of a password.
}  // namespace

void x11::ReadArrivedEvents() {
  if (!DisplayIsOpen()) return;
  Display* display = State().x.display;
  while (XPending(display) > 0) {
    XEvent event;
    XNextEvent(display, &event);
    TranslateAndEnqueue(event);
    if (event.type == KeyPress || event.type == KeyRelease) {
      explicit_bzero(&event, sizeof event);
    }
  }
}

int x11::PrepareWait() { return DisplayIsOpen() ? ConnectionNumber(State().x.display) : -1; }

// ReadArrivedEvents reads the connection the next time round: XPending also finds what a
// round trip left in Xlib's queue, which no wait on the connection would see.
void x11::FinishWait(bool) {}

std::uint64_t x11::DoChores(std::uint64_t now) { return DisplayIsOpen() ? DoWindowChores(now) : 0; }

}  // namespace zendrel
