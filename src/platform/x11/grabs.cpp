#include <X11/Xlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/x11/x11_state.h"

// The keyboard and pointer grabs of a shown full-screen window, and its place over every
// other window, held against other clients: any of them may unmap, destroy, reparent or
// cover our windows, which drops the grabs with them. What the grabs are is what the
// server last answered.
namespace zendrel {

namespace {

using platform::WindowHandle;

constexpr unsigned kPointerEvents = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;
// Each try at a grab is a round trip, so another client's grab is tried for only so often.
constexpr std::uint64_t kGrabRetryMs = 100;
// A client that keeps raising its own window over ours is answered at this pace at most,
// where only the root's events tell of it.
constexpr std::uint64_t kRaiseGapMs = 100;

const char* HeldBackPart(bool keyboard, bool pointer) {
  return keyboard ? "pointer" : pointer ? "keyboard" : "keyboard and pointer";
}

bool HeldByAnother(int status) { return status == AlreadyGrabbed || status == GrabFrozen; }

// Both grabs asked for the window; a grab that we hold already is granted again. True
// when another program holds one; else a refusal is of a window not viewable just now.
bool AskForGrabs(Window window) {
  x11::GrabState& grab = x11::State().grab;
  Display* display = x11::State().x.display;
  const int keyboard =
      XGrabKeyboard(display, window, False, GrabModeAsync, GrabModeAsync, CurrentTime);
  const int pointer = XGrabPointer(display, window, False, kPointerEvents, GrabModeAsync,
                                   GrabModeAsync, None, None, CurrentTime);
  grab.keyboard = keyboard == GrabSuccess;
  grab.pointer = pointer == GrabSuccess;
  return HeldByAnother(keyboard) || HeldByAnother(pointer);
}

// Another client may hold one of the grabs; then the loop tries again.
void TryGrab(std::uint64_t now) {
  x11::GrabState& grab = x11::State().grab;
  if (grab.holders.empty()) return;
  const bool held_by_another = AskForGrabs(x11::XWindowOf(grab.holders.back()));
  if (grab.keyboard && grab.pointer) {
    grab.retry_at = 0;
    return;
  }
  grab.retry_at = now + kGrabRetryMs;
  if (held_by_another && !grab.reported) {
    grab.reported = true;
    std::fprintf(stderr, "%s: another program holds the %s; trying again until it lets go\n",
                 program_invocation_short_name, HeldBackPart(grab.keyboard, grab.pointer));
  }
}

bool IsHolder(WindowHandle handle) {
  const auto& holders = x11::State().grab.holders;
  return handle != 0 && std::find(holders.begin(), holders.end(), handle) != holders.end();
}

// The window comes back to the root, mapped, on top, with the grabs. An unmap can be
// the first news of a destroy, whose own event follows.
void Restore(WindowHandle handle, bool reparented) {
  const x11::OwnWindow* own = x11::FindOwnWindow(handle);
  const x11::Connection& x = x11::State().x;
  const Window window = own->window.get();
  x11::ErrorTrap trap;
  if (reparented) XReparentWindow(x.display, window, x.root, own->left, own->top);
  XMapWindow(x.display, window);
  x11::RestackOwnWindows();
  x11::TakeGrabsAgain();
  trap.Finish();
}

}  // namespace

bool x11::HoldInputForLock(int within_ms, std::string& reason) {
  if (!DisplayIsOpen()) return true;
  GrabState& grab = State().grab;
  const std::uint64_t deadline = platform::TickCount() + static_cast<std::uint64_t>(within_ms);
  for (;;) {
    // The root is always viewable: nothing needs to show for its grabs.
    AskForGrabs(State().x.root);
    if (grab.keyboard && grab.pointer) return true;
    if (platform::TickCount() >= deadline || platform::EndRequested()) break;
    platform::Sleep(static_cast<int>(kGrabRetryMs));
  }
  Display* display = State().x.display;
  if (grab.keyboard) XUngrabKeyboard(display, CurrentTime);
  if (grab.pointer) XUngrabPointer(display, CurrentTime);
  XFlush(display);
  reason = std::string("another program holds the ") + HeldBackPart(grab.keyboard, grab.pointer);
  grab = GrabState{};
  return false;
}

void x11::StartGrab(WindowHandle full_screen) {
  const Connection& x = State().x;
  GrabState& grab = State().grab;
  XSelectInput(x.display, x.root, SubstructureNotifyMask);
  grab.holders = {full_screen};
  grab.reported = false;
  // The root's grabs of a lock move to the window.
  TryGrab(platform::TickCount());
}

void x11::HoldOverFullScreen(WindowHandle window) {
  State().grab.holders.push_back(window);
  TryGrab(platform::TickCount());
}

void x11::ReleaseGrab(WindowHandle window) {
  GrabState& grab = State().grab;
  auto& holders = grab.holders;
  const auto found = std::find(holders.begin(), holders.end(), window);
  if (found == holders.end()) return;
  const Connection& x = State().x;
  if (found == holders.begin()) {
    XUngrabKeyboard(x.display, CurrentTime);
    XUngrabPointer(x.display, CurrentTime);
    XSelectInput(x.display, x.root, NoEventMask);
    UncoverOtherMonitors();
    grab = GrabState{};
    return;
  }
  const bool was_holder = window == holders.back();
  holders.erase(found);
  if (was_holder) TryGrab(platform::TickCount());
}

void x11::TakeGrabsAgain() { TryGrab(platform::TickCount()); }

void x11::RestackOwnWindows() {
  GrabState& grab = State().grab;
  if (grab.holders.empty()) return;
  const Connection& x = State().x;
  std::vector<Window> order;  // top first
  for (auto holder = grab.holders.rbegin(); holder != grab.holders.rend(); ++holder) {
    order.push_back(XWindowOf(*holder));
  }
  CoversOfScreen(x.root, order);
  // A window that another client has just reparented is no sibling of the others until
  // its ReparentNotify has brought it back.
  ErrorTrap trap;
  XRaiseWindow(x.display, order.front());
  XRestackWindows(x.display, order.data(), static_cast<int>(order.size()));
  for (int screen = 0; screen < ScreenCount(x.display); ++screen) {
    if (screen == x.screen) continue;
    std::vector<Window> others;
    CoversOfScreen(RootWindow(x.display, screen), others);
    for (const Window cover : others) XRaiseWindow(x.display, cover);
  }
  trap.Finish();
}

std::uint64_t x11::DoWindowChores(std::uint64_t now) {
  GrabState& grab = State().grab;
  if (grab.retry_at != 0 && now >= grab.retry_at) TryGrab(now);
  if (grab.raise_at != 0 && now >= grab.raise_at) {
    grab.raise_at = 0;
    grab.raised_at = now;
    RestackOwnWindows();
  }
  std::uint64_t next = grab.retry_at;
  if (grab.raise_at != 0 && (next == 0 || grab.raise_at < next)) next = grab.raise_at;
  return next;
}

void x11::NoteForeignStacking(const XEvent& event) {
  GrabState& grab = State().grab;
  if (grab.holders.empty() || grab.raise_at != 0) return;
  const Window changed = event.type == MapNotify         ? event.xmap.window
                         : event.type == ConfigureNotify ? event.xconfigure.window
                         : event.type == CirculateNotify ? event.xcirculate.window
                                                         : 0;
  if (changed == 0 || HandleOf(changed) != 0 || IsCover(changed)) return;
  grab.raise_at = std::max(platform::TickCount(), grab.raised_at + kRaiseGapMs);
}

// Only the window's own events (not the root's copies of them) are looked at here.
x11::KeepUpAnswer x11::KeepUpAnswerTo(const XEvent& event, Window root) {
  switch (event.type) {
    case UnmapNotify:
      return KeepUpAnswer::kMapAgain;
    case DestroyNotify:
      return KeepUpAnswer::kMakeAgain;
    case ReparentNotify:
      return event.xreparent.parent == root ? KeepUpAnswer::kNone : KeepUpAnswer::kBackToRoot;
    case VisibilityNotify:
      return event.xvisibility.state == VisibilityUnobscured ? KeepUpAnswer::kNone
                                                             : KeepUpAnswer::kRestack;
    default:
      return KeepUpAnswer::kNone;
  }
}

bool x11::KeepOwnWindowUp(const XEvent& event) {
  const WindowHandle handle = HandleOf(event.xany.window);
  if (!IsHolder(handle)) return false;
  switch (KeepUpAnswerTo(event, State().x.root)) {
    case KeepUpAnswer::kNone:
      return false;
    case KeepUpAnswer::kMapAgain:
      Restore(handle, false);
      break;
    case KeepUpAnswer::kMakeAgain:
      RemakeWindow(handle);
      Restore(handle, false);
      break;
    case KeepUpAnswer::kBackToRoot:
      Restore(handle, true);
      break;
    case KeepUpAnswer::kRestack:
      RestackOwnWindows();
      break;
  }
  return true;
}

}  // namespace zendrel
