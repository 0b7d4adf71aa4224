#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/display_driver.h"
#include "platform/platform.h"
#include "platform/x11/keys.h"
#include "platform/x11/x11_state.h"

namespace zendrel {

namespace {

using platform::Message;

constexpr std::uint32_t kDoubleClickMs = 500;
constexpr int kDoubleClickDistance = 4;
constexpr int kWheelDelta = 120;

// Key-state flags of a mouse message's wParam, as Win32 has them.
constexpr std::uintptr_t MK_LBUTTON = 0x0001;
constexpr std::uintptr_t MK_RBUTTON = 0x0002;
constexpr std::uintptr_t MK_SHIFT = 0x0004;
constexpr std::uintptr_t MK_CONTROL = 0x0008;
constexpr std::uintptr_t MK_MBUTTON = 0x0010;

std::uintptr_t MouseKeys(unsigned state) {
  std::uintptr_t keys = 0;
  if (state & Button1Mask) keys |= MK_LBUTTON;
  if (state & Button3Mask) keys |= MK_RBUTTON;
  if (state & ShiftMask) keys |= MK_SHIFT;
  if (state & ControlMask) keys |= MK_CONTROL;
  if (state & Button2Mask) keys |= MK_MBUTTON;
  return keys;
}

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

bool IsDoubleClick(const XButtonEvent& press) {
  x11::Click& first = x11::State().first_click;
  const bool second = first.window == press.window &&
                      static_cast<std::uint32_t>(press.time - first.time) <= kDoubleClickMs &&
                      std::abs(press.x - first.x) <= kDoubleClickDistance &&
                      std::abs(press.y - first.y) <= kDoubleClickDistance;
  // A third press starts over, as on Windows.
  first = second ? x11::Click{} : x11::Click{press.window, press.time, press.x, press.y};
  return second;
}

bool TranslateKey(const XKeyEvent& key, Message& message) {
  XKeyEvent copy = key;  // XLookupKeysym takes a non-const event
  const std::uintptr_t code = x11::VirtualKeyFor(XLookupKeysym(&copy, 0));
  explicit_bzero(&copy, sizeof copy);
  // F10 alone is the menu key on Windows and comes as a system key there.
  const bool alt = (key.state & Mod1Mask) || code == platform::VK_MENU || code == platform::VK_F10;
  const bool down = key.type == KeyPress;
  message.message = down ? (alt ? platform::WM_SYSKEYDOWN : platform::WM_KEYDOWN)
                         : (alt ? platform::WM_SYSKEYUP : platform::WM_KEYUP);
  message.wparam = code;
  message.lparam = down ? 1 : static_cast<std::intptr_t>(0xC0000001u);
  return true;
}

bool TranslatePress(const XButtonEvent& press, Message& message) {
  if (press.button == Button4 || press.button == Button5) {
    const auto delta =
        static_cast<std::uint16_t>(press.button == Button4 ? kWheelDelta : -kWheelDelta);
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
      message.message =
          IsDoubleClick(press) ? platform::WM_LBUTTONDBLCLK : platform::WM_LBUTTONDOWN;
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
  if (press.button != Button1) x11::State().first_click = x11::Click{};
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

// Focus and activation changes never become messages: Windows sends those rather than
// queueing them, and a saver that took them as input would close on its own showing.
bool Translate(XEvent& event, Message& message) {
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
    x11::ForEachOwnWindow([](Window window) {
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
  if (x11::IsCover(event.xany.window) && !x11::RouteCoverEvent(event)) return false;
  const Window window = event.xany.window;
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
    case MotionNotify:
      message.message = platform::WM_MOUSEMOVE;
      message.wparam = MouseKeys(event.xmotion.state);
      message.lparam = platform::MakePointParam(event.xmotion.x, event.xmotion.y);
      return true;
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
  Click& first = State().first_click;
  if (first.window == window) first = Click{};
}

namespace {

void TranslateAndEnqueue(XEvent& event) {
  Message message;
  if (!Translate(event, message)) return;
  platform::QueueMessage(message);
  // A key that types brings WM_CHAR after its WM_KEYDOWN, as TranslateMessage adds it.
  const std::uint32_t typed =
      message.message == platform::WM_KEYDOWN ? x11::CharacterOf(event.xkey) : 0;
  if (typed != 0) {
    platform::QueueMessage(Message{message.window, platform::WM_CHAR, typed, message.lparam});
  }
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
