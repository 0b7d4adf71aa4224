// zendrel-input-latency SAVER [--runs N] [--p95 MS] [--max MS]
//                       [--stop-server PID SECONDS | --stop-saver] [--password]
//
// Starts "SAVER /s" N times (40 unless given), one run after the other, and sends each run
// one input once its full-screen window has shown for a while: a key, a left click and a
// move of 6 pixels in turn. It measures the time from the moment the server has the input
// to the moment the saver's window is unmapped, which is what the user sees of the answer.
// Prints the median, the 95th percentile and the largest time in ms, and ends with 1 when
// the 95th percentile is over --p95 (10 ms) or the largest over --max (20 ms).
//
//   --stop-server PID SECONDS  the X server (process PID) is stopped for that long before
//                              each input, which is sent as soon as it goes on: what the
//                              saver queued meanwhile must not stand before its answer
//   --stop-saver               the saver is stopped for 2 s before each input, and goes
//                              on just before it: it has ticks to catch up on
//   --password                 the saver asks for the password (the settings say so):
//                              the time runs to the map of the prompt's window instead,
//                              and each run ends with SIGTERM
//
// Every run must end with the saver's exit code 0; an info screen after the run is ended
// with SIGTERM. Every wait has its limit: a saver that does not answer fails the run.
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <X11/extensions/XTest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr double kMapLimitMs = 10000;
constexpr double kAnswerLimitMs = 3000;
constexpr double kExitLimitMs = 5000;
constexpr int kSaverStopSeconds = 2;
constexpr int kMoveStep = 6;

// Kept where a signal handler sees them: a stopped process must never be left stopped,
// not even when this program is told to end, and no saver outlives it.
volatile pid_t g_saver = 0;
volatile pid_t g_stopped = 0;

int g_run = 0;
const char* g_kind = "";

double NowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

void SleepMs(double ms) {
  timespec rest{static_cast<time_t>(ms / 1e3), static_cast<long>(std::fmod(ms, 1e3) * 1e6)};
  while (nanosleep(&rest, &rest) != 0 && errno == EINTR) {
  }
}

void LetGo() {
  if (g_stopped > 0) kill(g_stopped, SIGCONT);
  g_stopped = 0;
  if (g_saver > 0) {
    kill(g_saver, SIGCONT);
    kill(g_saver, SIGKILL);
    waitpid(g_saver, nullptr, 0);
  }
  g_saver = 0;
}

void OnEndSignal(int) {
  if (g_stopped > 0) kill(g_stopped, SIGCONT);
  if (g_saver > 0) kill(g_saver, SIGKILL);
  _exit(1);
}

[[noreturn]] void Fail(const char* format, ...) {
  LetGo();
  std::fprintf(stderr, "zendrel-input-latency: run %d (%s): ", g_run, g_kind);
  va_list arguments;
  va_start(arguments, format);
  std::vfprintf(stderr, format, arguments);
  va_end(arguments);
  std::fprintf(stderr, "\n");
  std::exit(1);
}

// A window that goes between its map and the look at it is no failure of ours.
int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

std::string Described(int status) {
  char text[64];
  if (WIFEXITED(status)) {
    std::snprintf(text, sizeof text, "exit code %d", WEXITSTATUS(status));
  } else if (WIFSIGNALED(status)) {
    std::snprintf(text, sizeof text, "killed by signal %d", WTERMSIG(status));
  } else {
    std::snprintf(text, sizeof text, "status %d", status);
  }
  return text;
}

// A saver that ended while it should still run fails the run.
void ExpectSaverRunning(const char* when) {
  int status = 0;
  if (waitpid(g_saver, &status, WNOHANG) == g_saver) {
    g_saver = 0;
    Fail("the saver ended %s: %s", when, Described(status).c_str());
  }
}

// The next event until DEADLINE; false when there was none by then. Without a deadline
// (0) it only takes what has come already.
bool NextEvent(Display* display, XEvent& event, double deadline) {
  while (!XPending(display)) {
    const double left = deadline - NowMs();
    if (left <= 0) return false;
    // Short steps, so that the caller can look after the saver between them.
    pollfd connection{ConnectionNumber(display), POLLIN, 0};
    poll(&connection, 1, static_cast<int>(std::min(left, 20.0)) + 1);
    if (!XPending(display)) return false;
  }
  XNextEvent(display, &event);
  return true;
}

struct Options {
  const char* saver = nullptr;
  int runs = 40;
  double p95_bound = 10;
  double max_bound = 20;
  pid_t server = 0;
  int server_seconds = 0;
  bool stop_saver = false;
  bool password = false;
};

bool ParseOptions(int argc, char** argv, Options& options) {
  if (argc < 2) return false;
  options.saver = argv[1];
  for (int i = 2; i < argc; ++i) {
    const std::string option = argv[i];
    const bool one = i + 1 < argc, two = i + 2 < argc;
    if (option == "--runs" && one) {
      options.runs = std::atoi(argv[++i]);
    } else if (option == "--p95" && one) {
      options.p95_bound = std::atof(argv[++i]);
    } else if (option == "--max" && one) {
      options.max_bound = std::atof(argv[++i]);
    } else if (option == "--stop-server" && two) {
      options.server = static_cast<pid_t>(std::atol(argv[++i]));
      options.server_seconds = std::atoi(argv[++i]);
    } else if (option == "--stop-saver") {
      options.stop_saver = true;
    } else if (option == "--password") {
      options.password = true;
    } else {
      return false;
    }
  }
  return options.runs > 0 && (options.server == 0 || options.server_seconds > 0);
}

void StartSaver(const char* saver) {
  char* const arguments[] = {const_cast<char*>(saver), const_cast<char*>("/s"), nullptr};
  pid_t pid = 0;
  const int error = posix_spawn(&pid, saver, nullptr, nullptr, arguments, environ);
  if (error != 0) Fail("cannot start %s: %s", saver, std::strerror(error));
  g_saver = pid;
}

// The saver's own window: override-redirect, over the whole screen.
bool IsFullScreen(Display* display, Window window) {
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(display, window, &attributes)) return false;
  const Screen* screen = DefaultScreenOfDisplay(display);
  return attributes.override_redirect && attributes.x == 0 && attributes.y == 0 &&
         attributes.width == WidthOfScreen(screen) && attributes.height == HeightOfScreen(screen);
}

Window WaitForSaverWindow(Display* display) {
  const double deadline = NowMs() + kMapLimitMs;
  for (;;) {
    ExpectSaverRunning("before its window showed");
    if (NowMs() >= deadline) Fail("the saver's window did not show within %.0f s", kMapLimitMs / 1e3);
    XEvent event;
    if (!NextEvent(display, event, deadline)) continue;
    if (event.type == MapNotify && IsFullScreen(display, event.xmap.window)) return event.xmap.window;
  }
}

// Lets the saver run for that long, its window staying up.
void LetRun(Display* display, Window window, double ms) {
  const double until = NowMs() + ms;
  while (NowMs() < until) {
    ExpectSaverRunning("before the input");
    XEvent event;
    if (NextEvent(display, event, until) && event.type == UnmapNotify &&
        event.xunmap.window == window) {
      Fail("the saver's window went before the input");
    }
  }
}

void StopFor(pid_t pid, int seconds) {
  g_stopped = pid;
  if (kill(pid, SIGSTOP) != 0) Fail("cannot stop process %d: %s", pid, std::strerror(errno));
  SleepMs(seconds * 1e3);
  kill(pid, SIGCONT);
  g_stopped = 0;
}

void SendInput(Display* display, int kind, int move) {
  switch (kind) {
    case 0: {
      const KeyCode key = XKeysymToKeycode(display, XK_a);
      XTestFakeKeyEvent(display, key, True, CurrentTime);
      XTestFakeKeyEvent(display, key, False, CurrentTime);
      break;
    }
    case 1:
      XTestFakeButtonEvent(display, 1, True, CurrentTime);
      XTestFakeButtonEvent(display, 1, False, CurrentTime);
      break;
    default:
      XTestFakeRelativeMotionEvent(display, move, 0, CurrentTime);
      break;
  }
}

// Waits for the answer to the input: the saver's window unmapped, or with the password
// on, another window mapped over it while it stays. Returns the time of its arrival.
double WaitForAnswer(Display* display, Window window, bool password, double since) {
  const double deadline = since + kAnswerLimitMs;
  for (;;) {
    XEvent event;
    const bool got = NextEvent(display, event, deadline);
    const double now = NowMs();
    if (got && event.type == UnmapNotify && event.xunmap.window == window) {
      if (password) Fail("the saver closed although the password is asked for");
      return now;
    }
    if (got && password && event.type == MapNotify && event.xmap.window != window) return now;
    if (!got && now >= deadline) {
      Fail(password ? "no prompt showed within %.0f s of the input"
                    : "the saver's window stayed up for %.0f s after the input",
           kAnswerLimitMs / 1e3);
    }
  }
}

// Waits for the saver to end with 0: at once, or once told to; after a run it may show
// the info screen, which waits for a click that never comes, so that is ended the same way.
void WaitForExit(Display* display, Window window, bool terminate) {
  if (terminate) kill(g_saver, SIGTERM);
  const double deadline = NowMs() + kExitLimitMs;
  for (;;) {
    int status = 0;
    if (waitpid(g_saver, &status, WNOHANG) == g_saver) {
      g_saver = 0;
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        Fail("the saver ended with %s, not exit code 0", Described(status).c_str());
      }
      return;
    }
    if (NowMs() >= deadline) Fail("the saver still runs %.0f s after its end", kExitLimitMs / 1e3);
    XEvent event;
    if (NextEvent(display, event, NowMs() + 20) && event.type == MapNotify &&
        event.xmap.window != window && !terminate) {
      terminate = true;
      kill(g_saver, SIGTERM);
    }
  }
}

double Percentile(std::vector<double> values, double fraction) {
  std::sort(values.begin(), values.end());
  const std::size_t rank = static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(values.size())));
  return values[std::max<std::size_t>(rank, 1) - 1];
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) {
    std::fprintf(stderr,
                 "usage: zendrel-input-latency SAVER [--runs N] [--p95 MS] [--max MS]\n"
                 "         [--stop-server PID SECONDS | --stop-saver] [--password]\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "zendrel-input-latency: cannot open the display\n");
    return 2;
  }
  int event_base = 0, error_base = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(display, &event_base, &error_base, &major, &minor)) {
    std::fprintf(stderr, "zendrel-input-latency: the server has no XTEST\n");
    return 2;
  }
  XSetErrorHandler(IgnoreErrors);
  for (const int signal_number : {SIGTERM, SIGINT, SIGHUP}) std::signal(signal_number, OnEndSignal);
  // Input and map are ours to watch whichever client makes them.
  const Window root = DefaultRootWindow(display);
  XSelectInput(display, root, SubstructureNotifyMask);
  XSync(display, False);

  static const char* const kKinds[] = {"key", "click", "move"};
  std::mt19937 random(std::random_device{}());
  std::uniform_real_distribution<double> settle(200, 600);
  std::vector<double> times, kind_times[3];
  int move = kMoveStep;
  for (g_run = 1; g_run <= options.runs; ++g_run) {
    const int kind = (g_run - 1) % 3;
    g_kind = kKinds[kind];
    // What came before this run says nothing about it.
    XEvent stale;
    while (NextEvent(display, stale, 0)) {
    }
    StartSaver(options.saver);
    const Window window = WaitForSaverWindow(display);
    // A random wait: the input falls anywhere in a tick, and the first frames are drawn.
    LetRun(display, window, settle(random));
    if (options.server != 0) {
      // Nothing of ours stands in the server while it is stopped: after it, only the
      // saver's own backlog is there before the input.
      XSync(display, False);
      StopFor(options.server, options.server_seconds);
    } else if (options.stop_saver) {
      StopFor(g_saver, kSaverStopSeconds);
    }
    SendInput(display, kind, move);
    if (kind == 2) move = -move;  // back and forth, so that the pointer keeps its place
    XSync(display, False);
    const double sent = NowMs();
    const double answered = WaitForAnswer(display, window, options.password, sent);
    times.push_back(answered - sent);
    kind_times[kind].push_back(answered - sent);
    WaitForExit(display, window, options.password);
  }

  const double median = Percentile(times, 0.5), p95 = Percentile(times, 0.95),
               largest = Percentile(times, 1.0);
  for (int kind = 0; kind < 3; ++kind) {
    if (kind_times[kind].empty()) continue;
    std::printf("%-5s median %.1f ms, max %.1f ms\n", kKinds[kind],
                Percentile(kind_times[kind], 0.5), Percentile(kind_times[kind], 1.0));
  }
  std::printf("%s over %d runs: median %.1f ms, p95 %.1f ms, max %.1f ms\n",
              options.password ? "prompt shown" : "window gone", options.runs, median, p95,
              largest);
  int status = 0;
  if (p95 > options.p95_bound) {
    std::fprintf(stderr, "zendrel-input-latency: p95 %.1f ms is over %.0f ms: the input waited\n",
                 p95, options.p95_bound);
    status = 1;
  }
  if (largest > options.max_bound) {
    std::fprintf(stderr, "zendrel-input-latency: max %.1f ms is over %.0f ms: the input waited\n",
                 largest, options.max_bound);
    status = 1;
  }
  XCloseDisplay(display);
  return status;
}
