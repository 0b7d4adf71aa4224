// zendrel-tick-times PID SECONDS: watches the screen for that long, noting each moment its
// picture changes, and counts the times process PID woke up meanwhile. Prints
// "changes N median-gap-ms M wakes W". The gaps count only while the picture moves: one
// longer than 150 ms is the sprite between two laps.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

double NowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The times the process gave up the processor of its own accord: once each wait.
long Wakes(const char* pid) {
  std::ifstream status(std::string("/proc/") + pid + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::atol(line.c_str() + 24);
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: zendrel-tick-times PID SECONDS\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "zendrel-tick-times: cannot open the display\n");
    return 2;
  }
  const Window root = DefaultRootWindow(display);
  XWindowAttributes root_size{};
  XGetWindowAttributes(display, root, &root_size);
  const long first_wakes = Wakes(argv[1]);
  const double end = NowMs() + 1e3 * std::atof(argv[2]);
  std::vector<char> before;
  std::vector<double> gaps;
  double last_change = 0;
  int changes = 0;
  while (NowMs() < end) {
    XImage* image = XGetImage(display, root, 0, 0, static_cast<unsigned>(root_size.width),
                              static_cast<unsigned>(root_size.height), AllPlanes, ZPixmap);
    const double now = NowMs();
    if (!image) break;
    const std::size_t bytes = static_cast<std::size_t>(image->bytes_per_line) * image->height;
    if (!before.empty() && std::memcmp(before.data(), image->data, bytes) != 0) {
      if (last_change > 0 && now - last_change <= 150) gaps.push_back(now - last_change);
      last_change = now;
      ++changes;
    }
    before.assign(image->data, image->data + bytes);
    XDestroyImage(image);
  }
  const long wakes = Wakes(argv[1]) - first_wakes;
  double median = 0;
  if (!gaps.empty()) {
    std::nth_element(gaps.begin(), gaps.begin() + gaps.size() / 2, gaps.end());
    median = gaps[gaps.size() / 2];
  }
  std::printf("changes %d median-gap-ms %.0f wakes %ld\n", changes, median, first_wakes < 0 ? -1 : wakes);
  XCloseDisplay(display);
  return 0;
}
