// zendrel-other-client: another program on the same display, for tests.
//
//   storm COUNT     maps and unmaps a window over the whole screen COUNT times, then ends
//   grab SECONDS    holds the keyboard and pointer grabs on a window of its own for that
//                   long, prints "grabbed" once it has them, then lets go and reports on
//                   standard output every key that reached it ("key" a line)
//   probe           ends with 0 when it can take the keyboard grab (and lets go at once),
//                   with 3 when another program holds it
//   cover           maps an override-redirect window over the top-left quarter, prints
//                   "mapped", and keeps it there until standard input closes
//   beyond          the same with a magenta window of 120 x 120 just past the screen's
//                   right edge, where a screen that grows shows it
//   unmap WINDOW    unmaps another program's window
//   destroy WINDOW  destroys it
//   reparent WINDOW puts it into an unmapped window of its own for a second
//   send WINDOW TEXT
//                   sends the window (XSendEvent) a move, a click, the keys of TEXT
//                   (letters, digits, '-') and Return, as a program that types would
//   popup COUNT     maps an override-redirect window of 200 x 200 COUNT times, each time
//                   once the last one was covered whole, and prints how many
//                   milliseconds each stayed uncovered ("uncovered MS" a line), then
//                   "median MS max MS"; ends with 4 when one stayed uncovered 2 s
//   close WINDOW    asks the window to close, as a window manager's close box does
//                   (WM_DELETE_WINDOW)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

std::uint64_t NowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1000 + static_cast<std::uint64_t>(now.tv_nsec) / 1000000;
}

Window MakeWindow(Display* display, int width, int height, bool override_redirect) {
  const int screen = DefaultScreen(display);
  XSetWindowAttributes attributes{};
  attributes.override_redirect = override_redirect ? True : False;
  attributes.background_pixel = WhitePixel(display, screen);
  attributes.event_mask = KeyPressMask | StructureNotifyMask;
  return XCreateWindow(display, RootWindow(display, screen), 0, 0, static_cast<unsigned>(width),
                       static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                       CWOverrideRedirect | CWBackPixel | CWEventMask, &attributes);
}

void WaitForMap(Display* display, Window window) {
  XEvent event;
  do {
    XWindowEvent(display, window, StructureNotifyMask, &event);
  } while (event.type != MapNotify);
}

int Storm(Display* display, int count) {
  const int screen = DefaultScreen(display);
  const Window window =
      MakeWindow(display, DisplayWidth(display, screen), DisplayHeight(display, screen), true);
  for (int i = 0; i < count; ++i) {
    XMapRaised(display, window);
    XUnmapWindow(display, window);
  }
  XSync(display, False);
  return 0;
}

int Grab(Display* display, int seconds) {
  const Window window = MakeWindow(display, 200, 200, true);
  XMapRaised(display, window);
  WaitForMap(display, window);
  const bool keyboard = XGrabKeyboard(display, window, False, GrabModeAsync, GrabModeAsync,
                                      CurrentTime) == GrabSuccess;
  const bool pointer = XGrabPointer(display, window, False, ButtonPressMask, GrabModeAsync,
                                    GrabModeAsync, None, None, CurrentTime) == GrabSuccess;
  if (!keyboard || !pointer) {
    std::fprintf(stderr, "zendrel-other-client: could not grab\n");
    return 1;
  }
  std::printf("grabbed\n");
  std::fflush(stdout);
  const std::uint64_t until = NowMs() + static_cast<std::uint64_t>(seconds) * 1000;
  for (std::uint64_t now = NowMs(); now < until; now = NowMs()) {
    pollfd connection{ConnectionNumber(display), POLLIN, 0};
    poll(&connection, 1, static_cast<int>(until - now));
    while (XPending(display)) {
      XEvent event;
      XNextEvent(display, &event);
    }
  }
  XUngrabKeyboard(display, CurrentTime);
  XUngrabPointer(display, CurrentTime);
  XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime);
  XSync(display, False);
  std::printf("released\n");
  std::fflush(stdout);
  // Keys that reach this window after the release went past the other program.
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == KeyPress) {
      std::printf("key\n");
      std::fflush(stdout);
    }
  }
}

int Probe(Display* display) {
  const Window window = MakeWindow(display, 1, 1, true);
  XMapRaised(display, window);
  WaitForMap(display, window);
  const int status =
      XGrabKeyboard(display, window, False, GrabModeAsync, GrabModeAsync, CurrentTime);
  XUngrabKeyboard(display, CurrentTime);
  XSync(display, False);
  return status == GrabSuccess ? 0 : 3;
}

int Cover(Display* display, bool beyond) {
  const int screen = DefaultScreen(display);
  const Window window =
      beyond ? MakeWindow(display, 120, 120, false)
             : MakeWindow(display, DisplayWidth(display, screen) / 2,
                          DisplayHeight(display, screen) / 2, true);
  if (beyond) {
    XMoveWindow(display, window, DisplayWidth(display, screen) + 20, 40);
    XSetWindowBackground(display, window, 0xFF00FF);
  }
  XMapRaised(display, window);
  WaitForMap(display, window);
  XSync(display, False);
  std::printf("mapped\n");
  std::fflush(stdout);
  char buffer[64];
  while (read(0, buffer, sizeof buffer) > 0) {
  }
  return 0;
}

Window WindowArgument(const char* text) {
  return static_cast<Window>(std::strtoul(text, nullptr, 0));
}

int Unmap(Display* display, Window window) {
  XUnmapWindow(display, window);
  XSync(display, False);
  return 0;
}

int Destroy(Display* display, Window window) {
  XDestroyWindow(display, window);
  XSync(display, False);
  return 0;
}

// Our window goes with us: the other program's window is given a second to come back.
int Reparent(Display* display, Window window) {
  const Window parent = MakeWindow(display, 10, 10, true);
  XReparentWindow(display, window, parent, 0, 0);
  XSync(display, False);
  sleep(1);
  return 0;
}

void SendInput(Display* display, Window window, int type, unsigned detail, long mask) {
  XEvent event{};
  const Window root = DefaultRootWindow(display);
  if (type == MotionNotify) {
    event.xmotion = XMotionEvent{MotionNotify, 0, True, display, window, root, None, CurrentTime,
                                 100, 100, 100, 100, 0, NotifyNormal, True};
  } else if (type == ButtonPress || type == ButtonRelease) {
    event.xbutton = XButtonEvent{type, 0, True, display, window, root, None, CurrentTime,
                                 100, 100, 100, 100, 0, detail, True};
  } else {
    event.xkey = XKeyEvent{type, 0, True, display, window, root, None, CurrentTime,
                           1, 1, 1, 1, 0, detail, True};
  }
  XSendEvent(display, window, True, mask, &event);
}

int Send(Display* display, Window window, const char* text) {
  SendInput(display, window, MotionNotify, 0, PointerMotionMask);
  SendInput(display, window, ButtonPress, Button1, ButtonPressMask);
  SendInput(display, window, ButtonRelease, Button1, ButtonReleaseMask);
  std::vector<KeySym> keys;
  for (const char* c = text; *c; ++c) keys.push_back(*c == '-' ? XK_minus : static_cast<KeySym>(*c));
  keys.push_back(XK_Return);
  for (const KeySym key : keys) {
    const unsigned code = XKeysymToKeycode(display, key);
    SendInput(display, window, KeyPress, code, KeyPressMask);
    SendInput(display, window, KeyRelease, code, KeyReleaseMask);
  }
  XSync(display, False);
  return 0;
}

// The time from the map request to the VisibilityNotify that says the window is covered
// whole: an upper bound of what showed, since the server mapped it a little later.
int Popup(Display* display, int count) {
  const Window window = MakeWindow(display, 200, 200, true);
  XSelectInput(display, window, StructureNotifyMask | VisibilityChangeMask);
  std::vector<std::uint64_t> figures;
  for (int i = 0; i < count; ++i) {
    const std::uint64_t mapped = NowMs();
    XMapRaised(display, window);
    XFlush(display);
    bool covered = false;
    while (!covered && NowMs() < mapped + 2000) {
      pollfd connection{ConnectionNumber(display), POLLIN, 0};
      if (!XPending(display)) poll(&connection, 1, 50);
      while (!covered && XPending(display)) {
        XEvent event;
        XNextEvent(display, &event);
        covered = event.type == VisibilityNotify &&
                  event.xvisibility.state == VisibilityFullyObscured;
      }
    }
    if (!covered) {
      std::printf("uncovered after 2000 ms\n");
      return 4;
    }
    figures.push_back(NowMs() - mapped);
    std::printf("uncovered %llu\n", static_cast<unsigned long long>(figures.back()));
    XUnmapWindow(display, window);
    XSync(display, False);
    // The unmap's events go before the next map's.
    XEvent event;
    while (XCheckWindowEvent(display, window, StructureNotifyMask | VisibilityChangeMask, &event)) {
    }
  }
  std::vector<std::uint64_t> sorted = figures;
  std::sort(sorted.begin(), sorted.end());
  std::printf("median %llu max %llu\n", static_cast<unsigned long long>(sorted[sorted.size() / 2]),
              static_cast<unsigned long long>(sorted.back()));
  return 0;
}

int Close(Display* display, Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  const Status sent = XSendEvent(display, window, False, NoEventMask, &event);
  XSync(display, False);
  return sent != 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "zendrel-other-client: no display\n");
    return 1;
  }
  int status = 2;
  if (argc == 3 && std::strcmp(argv[1], "storm") == 0) {
    status = Storm(display, std::atoi(argv[2]));
  } else if (argc == 3 && std::strcmp(argv[1], "grab") == 0) {
    status = Grab(display, std::atoi(argv[2]));
  } else if (argc == 2 && std::strcmp(argv[1], "probe") == 0) {
    status = Probe(display);
  } else if (argc == 2 && std::strcmp(argv[1], "cover") == 0) {
    status = Cover(display, false);
  } else if (argc == 2 && std::strcmp(argv[1], "beyond") == 0) {
    status = Cover(display, true);
  } else if (argc == 3 && std::strcmp(argv[1], "unmap") == 0) {
    status = Unmap(display, WindowArgument(argv[2]));
  } else if (argc == 3 && std::strcmp(argv[1], "destroy") == 0) {
    status = Destroy(display, WindowArgument(argv[2]));
  } else if (argc == 3 && std::strcmp(argv[1], "reparent") == 0) {
    status = Reparent(display, WindowArgument(argv[2]));
  } else if (argc == 4 && std::strcmp(argv[1], "send") == 0) {
    status = Send(display, WindowArgument(argv[2]), argv[3]);
  } else if (argc == 3 && std::strcmp(argv[1], "popup") == 0 && std::atoi(argv[2]) > 0) {
    status = Popup(display, std::atoi(argv[2]));
  } else if (argc == 3 && std::strcmp(argv[1], "close") == 0) {
    status = Close(display, WindowArgument(argv[2]));
  } else {
    std::fprintf(stderr,
                 "usage: zendrel-other-client storm COUNT | grab SECONDS | probe | cover | beyond"
                 " | unmap WINDOW | destroy WINDOW | reparent WINDOW | send WINDOW TEXT"
                 " | popup COUNT | close WINDOW\n");
  }
  // Closed, so that the leak checker of a sanitizer build finds nothing left.
  XCloseDisplay(display);
  return status;
}
