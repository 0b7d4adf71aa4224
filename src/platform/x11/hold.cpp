#include <X11/Xlib.h>
#include <X11/extensions/sync.h>

#include <cstring>

#include "platform/platform.h"
#include "platform/x11/x11_state.h"

namespace zendrel {

namespace {

// Looked for at the first hold rather than at start-up: the dialogs and the preview,
// which never hold, pay no round trips for it.
XSyncCounter ServerTime(Display* display) {
  x11::Connection& x = x11::g_x;
  if (x.server_time_known) return x.server_time;
  x.server_time_known = true;
  int event_base = 0, error_base = 0, major = 0, minor = 0;
  if (!XSyncQueryExtension(display, &event_base, &error_base) ||
      !XSyncInitialize(display, &major, &minor)) {
    return 0;
  }
  int count = 0;
  XSyncSystemCounter* counters = XSyncListSystemCounters(display, &count);
  for (int i = 0; i < count; ++i) {
    if (std::strcmp(counters[i].name, "SERVERTIME") == 0) x.server_time = counters[i].counter;
  }
  if (counters) XSyncFreeSystemCounterList(counters);
  return x.server_time;
}

}  // namespace

// The server suspends this client until its clock has gone on by the milliseconds from
// where it meets the request. Nothing is sent yet: the hold goes out with what it holds.
bool platform::HoldRequests(int milliseconds) {
  Display* display = x11::g_x.display;
  if (!display || milliseconds <= 0) return false;
  const XSyncCounter server_time = ServerTime(display);
  if (server_time == 0) return false;
  XSyncWaitCondition condition{};
  condition.trigger.counter = server_time;
  condition.trigger.value_type = XSyncRelative;
  XSyncIntToValue(&condition.trigger.wait_value, milliseconds);
  condition.trigger.test_type = XSyncPositiveComparison;
  // A threshold no difference reaches: the server sends no event when the hold ends,
  // which would only wake the loop for nothing.
  XSyncMaxValue(&condition.event_threshold);
  XSyncAwait(display, &condition, 1);
  return true;
}

}  // namespace zendrel
