#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xinerama.h>
#include <X11/extensions/Xrandr.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "platform/display_driver.h"
#include "platform/platform.h"
#include "platform/linux/linux_os.h"
#include "platform/x11/x11_state.h"

namespace zendrel {

namespace {

// Made by OpenDisplay and deleted by CloseDisplay; a plain pointer, so that the parts
// still reach the state while its members go.
x11::Backend* g_backend = nullptr;

// Errors outside a trap are our own mistakes; report them and go on rather than let
// Xlib's default handler end the saver.
int OnError(Display* display, XErrorEvent* error) {
  // The handler is the process's: another connection's errors come here too.
  x11::ErrorTrap* trap = g_backend ? g_backend->trap : nullptr;
  if (trap && trap->Take(*error)) return 0;
  char text[160];
  XGetErrorText(display, error->error_code, text, sizeof text);
  std::fprintf(stderr, "%s: X error: %s (request %d.%d)\n", program_invocation_short_name, text,
               error->request_code, error->minor_code);
  return 0;
}

// Nothing more can be drawn or asked, and the forms cannot be put away on a dead
// connection: an end that runs no destructor that would touch it.
[[noreturn]] int OnIoError(Display* display) {
  std::fprintf(stderr, "%s: lost the connection to display %s\n", program_invocation_short_name,
               DisplayString(display));
  linux_os::EndAbruptly(1);
  std::_Exit(1);
}

// The extension can be there and still refuse our segments, as for a client on
// another host: attach a small one to find out.
bool SharedMemoryWorks(Display* display) {
  if (!XShmQueryExtension(display)) return false;
  XShmSegmentInfo info{};
  info.shmid = shmget(IPC_PRIVATE, 4096, IPC_CREAT | 0600);
  if (info.shmid < 0) return false;
  bool works = false;
  void* address = shmat(info.shmid, nullptr, 0);
  if (address != reinterpret_cast<void*>(-1)) {
    info.shmaddr = static_cast<char*>(address);
    info.readOnly = False;
    x11::ErrorTrap trap;
    XShmAttach(display, &info);
    works = trap.Finish();
    if (works) {
      XShmDetach(display, &info);
      XSync(display, False);
    }
    shmdt(address);
  }
  shmctl(info.shmid, IPC_RMID, nullptr);
  return works;
}

void InternAtoms(x11::Connection& x) {
  char* names[] = {
      const_cast<char*>("WM_PROTOCOLS"),        const_cast<char*>("WM_DELETE_WINDOW"),
      const_cast<char*>("_NET_WM_NAME"),        const_cast<char*>("UTF8_STRING"),
      const_cast<char*>("_NET_WM_WINDOW_TYPE"), const_cast<char*>("_NET_WM_WINDOW_TYPE_DIALOG"),
      const_cast<char*>("_NET_WM_PID")};
  Atom atoms[std::size(names)] = {};
  XInternAtoms(x.display, names, static_cast<int>(std::size(names)), False, atoms);
  x.wm_protocols = atoms[0];
  x.wm_delete_window = atoms[1];
  x.net_wm_name = atoms[2];
  x.utf8_string = atoms[3];
  x.net_wm_window_type = atoms[4];
  x.net_wm_window_type_dialog = atoms[5];
  x.net_wm_pid = atoms[6];
}

// The TrueColor visual of the default depth, else the deepest one up to 24 bits: a
// deeper one carries alpha, meant for translucent windows.
bool FindTrueColor(Display* display, int screen, XVisualInfo& chosen) {
  if (XMatchVisualInfo(display, screen, DefaultDepth(display, screen), TrueColor, &chosen)) {
    return true;
  }
  XVisualInfo wanted{};
  wanted.screen = screen;
  wanted.c_class = TrueColor;
  int count = 0;
  XVisualInfo* found =
      XGetVisualInfo(display, VisualScreenMask | VisualClassMask, &wanted, &count);
  const XVisualInfo* best = nullptr;
  for (int i = 0; i < count; ++i) {
    if (found[i].depth <= 24 && (!best || found[i].depth > best->depth)) best = &found[i];
  }
  const bool usable = best != nullptr;
  if (usable) chosen = *best;
  if (found) XFree(found);
  return usable;
}

// Our pictures need a fixed pixel layout; on a default visual without one (DirectColor,
// PseudoColor) they would be held to a colour cube of 216.
void ChooseVisual(x11::Connection& x) {
  Display* display = x.display;
  x.visual = DefaultVisual(display, x.screen);
  x.depth = DefaultDepth(display, x.screen);
  x.colormap = DefaultColormap(display, x.screen);
  x.black = BlackPixel(display, x.screen);
  x.white = WhitePixel(display, x.screen);
  XVisualInfo true_color;
  if (x.visual->c_class == TrueColor || !FindTrueColor(display, x.screen, true_color)) return;
  x.visual = true_color.visual;
  x.depth = true_color.depth;
  x.colormap = XCreateColormap(display, x.root, x.visual, AllocNone);
  x.black = 0;
  x.white = true_color.red_mask | true_color.green_mask | true_color.blue_mask;
}

std::vector<x11::MonitorRect> RandrMonitors(Display* display, Window root) {
  std::vector<x11::MonitorRect> monitors;
  int event_base = 0, error_base = 0, major = 0, minor = 0;
  if (!XRRQueryExtension(display, &event_base, &error_base) ||
      !XRRQueryVersion(display, &major, &minor) || major * 100 + minor < 105) {
    return monitors;
  }
  int count = 0;
  XRRMonitorInfo* found = XRRGetMonitors(display, root, True, &count);
  for (int i = 0; i < count; ++i) {
    monitors.push_back({found[i].x, found[i].y, found[i].width, found[i].height,
                        found[i].primary != 0});
  }
  if (found) XRRFreeMonitors(found);
  return monitors;
}

// Head 0 is Xinerama's primary.
std::vector<x11::MonitorRect> XineramaHeads(Display* display) {
  std::vector<x11::MonitorRect> heads;
  int event_base = 0, error_base = 0;
  if (!XineramaQueryExtension(display, &event_base, &error_base) || !XineramaIsActive(display)) {
    return heads;
  }
  int count = 0;
  XineramaScreenInfo* found = XineramaQueryScreens(display, &count);
  for (int i = 0; i < count; ++i) {
    heads.push_back({found[i].x_org, found[i].y_org, found[i].width, found[i].height, i == 0});
  }
  if (found) XFree(found);
  return heads;
}

x11::MonitorLayout QueryMonitors(const x11::Connection& x) {
  const std::vector<x11::MonitorRect> randr = RandrMonitors(x.display, x.root);
  const std::vector<x11::MonitorRect> heads = XineramaHeads(x.display);
  return x11::ArrangeMonitors(x11::ChooseMonitorList(randr, heads),
                              DisplayWidth(x.display, x.screen),
                              DisplayHeight(x.display, x.screen));
}

}  // namespace

bool x11::DisplayIsOpen() { return g_backend != nullptr; }

x11::Backend& x11::State() { return *g_backend; }

x11::Connection::~Connection() {
  if (colormap != DefaultColormap(display, screen)) XFreeColormap(display, colormap);
  XCloseDisplay(display);
}

x11::ErrorTrap::ErrorTrap()
    : first_serial_(NextRequest(g_backend->x.display)), outer_(g_backend->trap) {
  g_backend->trap = this;
}

// Requests made after Finish can still fail; they are waited for while the trap holds.
x11::ErrorTrap::~ErrorTrap() {
  Display* display = g_backend->x.display;
  if (NextRequest(display) != synced_) XSync(display, False);
  g_backend->trap = outer_;
}

bool x11::ErrorTrap::Finish() {
  Display* display = g_backend->x.display;
  XSync(display, False);
  synced_ = NextRequest(display);
  return error_code_ == Success;
}

bool x11::ErrorTrap::Take(const XErrorEvent& error) {
  if (error.serial < first_serial_) return outer_ && outer_->Take(error);
  if (error_code_ == Success) error_code_ = error.error_code;
  return true;
}

void x11::CloseDisplay() {
  if (!g_backend) return;
  platform::DropAllQueuedMessages();
  delete g_backend;
  g_backend = nullptr;
}

bool x11::OpenDisplay(std::string& reason) {
  if (g_backend) return true;
  const char* name = std::getenv("DISPLAY");
  if (!name || !*name) {
    reason = "no display: DISPLAY is not set";
    return false;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    reason = std::string("cannot open display ") + name;
    return false;
  }
  g_backend = new x11::Backend(display);
  XSetErrorHandler(OnError);
  XSetIOErrorHandler(OnIoError);
  x11::Connection& x = g_backend->x;
  x.screen = DefaultScreen(display);
  x.root = RootWindow(display, x.screen);
  ChooseVisual(x);
  InternAtoms(x);
  x.monitors = QueryMonitors(x);
  int randr_events = 0, randr_errors = 0;
  if (XRRQueryExtension(display, &randr_events, &randr_errors)) {
    x.screen_change = randr_events + RRScreenChangeNotify;
    XRRSelectInput(display, x.root, RRScreenChangeNotifyMask);
  }
  x.shm = SharedMemoryWorks(display);
  if (x.shm) x.shm_completion = XShmGetEventBase(display) + ShmCompletion;
  return true;
}

void x11::NoteScreenChange(XEvent& event) {
  // Xlib's idea of the root's size follows only with this.
  XRRUpdateConfiguration(&event);
  Connection& x = State().x;
  x.monitors = QueryMonitors(x);
  FollowMonitorsWithCovers();
}

platform::ScreenSize x11::GetScreenSize() {
  if (!g_backend) return {};
  const x11::MonitorRect& screen = g_backend->x.monitors.screen;
  return {screen.width, screen.height};
}

// The desktop's, as the system asks it, whatever visual our windows take.
int x11::GetColorDepth() {
  if (!g_backend) return 0;
  const x11::Connection& x = g_backend->x;
  return DefaultDepth(x.display, x.screen);
}

}  // namespace zendrel
