/*
 * Builds and tends a list of override-redirect windows in State().covers, one for each entry of
 * monitors.others and one for each further X screen, beside the handle of the full-screen window
 * they belong to. CoverOtherMonitors starts the list afresh each time, and
 * FollowMonitorsWithCovers calls it again when the monitor layout has changed. Events take two
 * ways: KeepCoverUp answers those that disturb a cover by mapping, remaking, reparenting or
 * restacking, while RouteCoverEvent rewrites keyboard and pointer events to name the full-screen
 * window in its own coordinates.
 */
#include <X11/Xlib.h>

#include <vector>

#include "platform/platform.h"
#include "platform/x11/x11_state.h"

// The monitors other than the system's screen show black while a full-screen window of
// ours does, and input there is that window's, as it would be over the window itself.
// So do the other X screens of the display: the grabs are the display's, so input there
// goes to the full-screen window without a word from their covers.
namespace zendrel {

namespace {

constexpr long kKeptEvents = StructureNotifyMask | VisibilityChangeMask;
constexpr long kCoverEvents = KeyPressMask | KeyReleaseMask | ButtonPressMask |
                              ButtonReleaseMask | PointerMotionMask | kKeptEvents;

// Our visual and colormap are of our own screen; another screen's cover takes its
// screen's own.
Window MakeCover(int screen, const x11::MonitorRect& place) {
  const x11::Connection& x = x11::State().x;
  Display* display = x.display;
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  Window window = 0;
  if (screen == x.screen) {
    attributes.background_pixel = x.black;
    // This visual can differ in depth from the root's, and the server then refuses the window with
    // BadMatch unless border and colormap are both given.
    attributes.border_pixel = x.black;
    attributes.event_mask = kCoverEvents;
    attributes.colormap = x.colormap;
    window = XCreateWindow(
        display, x.root, place.x, place.y, static_cast<unsigned>(place.width),
        static_cast<unsigned>(place.height), 0, x.depth, InputOutput, x.visual,
        CWBackPixel | CWBorderPixel | CWOverrideRedirect | CWEventMask | CWColormap, &attributes);
  } else {
    attributes.background_pixel = BlackPixel(display, screen);
    attributes.event_mask = kKeptEvents;
    window = XCreateWindow(display, RootWindow(display, screen), place.x, place.y,
                           static_cast<unsigned>(place.width),
                           static_cast<unsigned>(place.height), 0, CopyFromParent, InputOutput,
                           CopyFromParent, CWBackPixel | CWOverrideRedirect | CWEventMask,
                           &attributes);
  }
  // Set before the map, so that the pointer is already right when the cover appears.
  x11::ApplyCursor(window);
  XMapRaised(display, window);
  return window;
}

// The result points into the vector, so it holds only until the list is rebuilt or cleared.
x11::Cover* FindCover(Window window) {
  for (x11::Cover& cover : x11::State().covers.windows) {
    if (cover.window.get() == window) return &cover;
  }
  return nullptr;
}

}  // namespace

void x11::CoverOtherMonitors(platform::WindowHandle full_screen) {
  UncoverOtherMonitors();
  Covers& covers = State().covers;
  covers.full_screen = full_screen;
  const Connection& x = State().x;
  for (const MonitorRect& monitor : x.monitors.others) {
    covers.windows.push_back(Cover{HeldWindow(x.display, MakeCover(x.screen, monitor)), x.screen,
                                   monitor});
  }
  for (int screen = 0; screen < ScreenCount(x.display); ++screen) {
    if (screen == x.screen) continue;
    const MonitorRect whole{0, 0, DisplayWidth(x.display, screen),
                            DisplayHeight(x.display, screen), false};
    covers.windows.push_back(Cover{HeldWindow(x.display, MakeCover(screen, whole)), screen, whole});
  }
  XFlush(x.display);
}

void x11::UncoverOtherMonitors() {
  Covers& covers = State().covers;
  const bool any = !covers.windows.empty();
  covers.windows.clear();
  covers.full_screen = 0;
  if (any) XFlush(State().x.display);
}

void x11::FollowMonitorsWithCovers() {
  const platform::WindowHandle full_screen = State().covers.full_screen;
  // The handle goes by value, so it outlives the reset to 0 inside CoverOtherMonitors; 0 means
  // that no covers are up to follow.
  if (full_screen != 0) CoverOtherMonitors(full_screen);
}

bool x11::IsCover(Window window) { return FindCover(window) != nullptr; }

// The visitor must not add or remove covers, which would break the loop over the vector.
void x11::ForEachCover(void (*visit)(Window window)) {
  for (const Cover& cover : State().covers.windows) visit(cover.window.get());
}

void x11::CoversOfScreen(Window root, std::vector<Window>& covers) {
  Display* display = State().x.display;
  for (const Cover& cover : State().covers.windows) {
    if (RootWindow(display, cover.screen) == root) covers.push_back(cover.window.get());
  }
}

bool x11::KeepCoverUp(const XEvent& event) {
  Cover* cover = FindCover(event.xany.window);
  if (!cover) return false;
  Display* display = State().x.display;
  const Window window = cover->window.get();
  const Window root = RootWindow(display, cover->screen);
  const KeepUpAnswer answer = KeepUpAnswerTo(event, root);
  if (answer == KeepUpAnswer::kNone) return false;
  // An unmap can be the first news of a destroy, whose own event follows.
  ErrorTrap trap;
  switch (answer) {
    case KeepUpAnswer::kNone:
    case KeepUpAnswer::kRestack:
      break;
    case KeepUpAnswer::kMapAgain:
      XMapWindow(display, window);
      break;
    case KeepUpAnswer::kMakeAgain:
      // The old id in window is stale from here on; the place kept in the entry gives the new
      // cover the same bounds.
      cover->window = HeldWindow(display, MakeCover(cover->screen, cover->place));
      break;
    case KeepUpAnswer::kBackToRoot:
      XReparentWindow(display, window, root, cover->place.x, cover->place.y);
      // Reparenting maps again only a window that was mapped, so an unmapped one needs this.
      XMapWindow(display, window);
      break;
  }
  // Comes last, because a cover made again has just been raised to the top.
  RestackOwnWindows();
  return true;
}

// Nothing here checks that the event came from a cover, so the caller must. With the full-screen
// window's left at 1920, a click at root x 100 becomes -1820: positions outside the window are
// kept, not clamped.
bool x11::RouteCoverEvent(XEvent& event) {
  const OwnWindow* own = FindOwnWindow(State().covers.full_screen);
  if (!own) return false;
  switch (event.type) {
    case KeyPress:
    case KeyRelease:
      event.xkey.x = event.xkey.x_root - own->left;
      event.xkey.y = event.xkey.y_root - own->top;
      break;
    case ButtonPress:
    case ButtonRelease:
      event.xbutton.x = event.xbutton.x_root - own->left;
      event.xbutton.y = event.xbutton.y_root - own->top;
      break;
    case MotionNotify:
      event.xmotion.x = event.xmotion.x_root - own->left;
      event.xmotion.y = event.xmotion.y_root - own->top;
      break;
    default:
      return false;
  }
  event.xany.window = own->window.get();
  return true;
}

}  // namespace zendrel
