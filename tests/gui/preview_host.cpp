// A stand-in for the display settings' preview window: makes a plain window of the given
// size, prints its id, and then obeys commands on standard input: "map", "unmap",
// "resize WxH", "move X Y", "destroy", "quit". Usage: zendrel-preview-host WxH [unmapped]
#include <X11/Xlib.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
  int width = 0, height = 0;
  if (argc < 2 || std::sscanf(argv[1], "%dx%d", &width, &height) != 2 || width <= 0 ||
      height <= 0) {
    std::fprintf(stderr, "usage: zendrel-preview-host WxH [unmapped]\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "zendrel-preview-host: cannot open the display\n");
    return 1;
  }
  const int screen = DefaultScreen(display);
  // Away from the corner, so that a screenshot tells the window from the root.
  const Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 40, 30,
                                            static_cast<unsigned>(width),
                                            static_cast<unsigned>(height), 0, 0,
                                            BlackPixel(display, screen));
  XStoreName(display, window, "zendrel-preview-host");
  if (argc < 3 || std::strcmp(argv[2], "unmapped") != 0) XMapWindow(display, window);
  XSync(display, False);
  std::printf("%lu\n", window);
  std::fflush(stdout);

  bool exists = true;
  for (std::string command; std::getline(std::cin, command);) {
    if (command == "quit") break;
    if (!exists) continue;
    if (command == "map") XMapWindow(display, window);
    if (command == "unmap") XUnmapWindow(display, window);
    int new_width = 0, new_height = 0;
    if (std::sscanf(command.c_str(), "resize %dx%d", &new_width, &new_height) == 2 &&
        new_width > 0 && new_height > 0) {
      XResizeWindow(display, window, static_cast<unsigned>(new_width),
                    static_cast<unsigned>(new_height));
    }
    int x = 0, y = 0;
    if (std::sscanf(command.c_str(), "move %d %d", &x, &y) == 2) XMoveWindow(display, window, x, y);
    if (command == "destroy") {
      XDestroyWindow(display, window);
      exists = false;
    }
    XSync(display, False);
    std::printf("ok\n");
    std::fflush(stdout);
  }
  XCloseDisplay(display);
  return 0;
}
