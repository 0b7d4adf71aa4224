// zendrel-input-while-drawing: input that arrives while the loop sends a drawing is not
// left waiting for more input.
//
// Another connection sends a close request (WM_DELETE_WINDOW, which comes as WM_CLOSE)
// to a window of ours and waits until it is on our connection: keys that a client sends
// count for nothing. Then the window is drawn on: as xcb writes the drawing it finds the
// request waiting and reads it in, so the connection is not readable any more when the
// loop waits. The request must still come out of GetMessage, which would otherwise wait
// for the next input. Ends with 0 when it does, with 1 and a line on standard error when
// not.
#include <X11/Xlib.h>
#include <poll.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/x11/x11_state.h"

namespace {

using namespace zendrel;

int Fail(const char* what) {
  std::fprintf(stderr, "zendrel-input-while-drawing: %s\n", what);
  return 1;
}

// Takes every message there is until none comes for a while.
void TakeMessagesUntilQuiet() {
  platform::Message message;
  while (platform::GetMessage(message, 300)) {
  }
}

}  // namespace

int main() {
  std::string reason;
  if (!platform::OpenDisplay(reason)) return Fail(reason.c_str());
  const platform::WindowHandle window =
      platform::CreateWindow({platform::WindowStyle::kDialog, {100, 100, 164, 148}, "input"});
  platform::SetWindowVisible(window, true);
  // The first drawings make what later ones reuse, with round trips that read anyway.
  std::vector<std::uint8_t> rows(3 * 16 * 16, 0x80);
  for (int i = 0; i < 4; ++i) platform::DrawBitmap(window, 0, 0, {rows.data(), 3 * 16, 16, 16});
  TakeMessagesUntilQuiet();

  Display* other = XOpenDisplay(nullptr);
  if (!other) return Fail("no second connection");
  XEvent close{};
  close.xclient.type = ClientMessage;
  close.xclient.window = static_cast<Window>(window);
  close.xclient.message_type = XInternAtom(other, "WM_PROTOCOLS", False);
  close.xclient.format = 32;
  close.xclient.data.l[0] = static_cast<long>(XInternAtom(other, "WM_DELETE_WINDOW", False));
  close.xclient.data.l[1] = CurrentTime;
  // No mask: the event goes to the window's creator, whatever it selected.
  XSendEvent(other, static_cast<Window>(window), False, 0, &close);
  XSync(other, False);
  pollfd ours{ConnectionNumber(x11::State().x.display), POLLIN, 0};
  if (poll(&ours, 1, 2000) != 1) return Fail("the request did not reach our connection");

  platform::DrawBitmap(window, 0, 0, {rows.data(), 3 * 16, 16, 16});
  ours.revents = 0;
  if (poll(&ours, 1, 0) != 0) return Fail("the drawing's write did not read the request in");

  platform::Message message;
  while (platform::GetMessage(message, 1000)) {
    if (message.message == platform::WM_CLOSE) {
      XCloseDisplay(other);
      platform::DestroyWindow(window);
      platform::CloseDisplay();
      return 0;
    }
  }
  return Fail("the request never came out of the queue");
}
